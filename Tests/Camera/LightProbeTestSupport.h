#pragma once
// Baked probe data made in double precision for the probe tests and benchmarks: inner cells with
// the inverse of their edge matrix, neighbours found by shared faces, and outer cells over hull
// triangles whose polynomial rows are fitted numerically to the plane condition of the triangle
// pushed out along the hull rays.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>
#include "Runtime/Camera/LightProbes.h"

namespace probetest
{
struct D3
{
    double x, y, z;
};
inline D3 ToD(const Vector3f& v) { return D3{v.x, v.y, v.z}; }
inline D3 Sub(const D3& a, const D3& b) { return D3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 Add(const D3& a, const D3& b) { return D3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 Mul(const D3& a, double s) { return D3{a.x * s, a.y * s, a.z * s}; }
inline double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 Cross(const D3& a, const D3& b) { return D3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Det(const D3& a, const D3& b, const D3& c) { return Dot(a, Cross(b, c)); }

// The plane condition of an outer cell: zero when p lies in the plane of the hull triangle
// pushed out by s along its rays.
inline double PushedPlane(const D3 q[3], const D3 r[3], const D3& p, double s)
{
    const D3 q0 = Add(q[0], Mul(r[0], s)), q1 = Add(q[1], Mul(r[1], s)), q2 = Add(q[2], Mul(r[2], s));
    return Det(Sub(q1, q0), Sub(q2, q0), Sub(p, q0));
}

struct Baked
{
    LightProbes::Positions positions;
    LightProbes::Coefficients coefficients;
    LightProbes::Tetrahedra tetrahedra;
    LightProbes::Positions hullRays;

    void ApplyTo(LightProbes& probes) const { probes.SetBakedData(positions, coefficients, tetrahedra, hullRays); }
};

// Probe k's coefficient j is 100 k + j: every blend shows which probes took part.
inline void FillDistinctCoefficients(Baked& baked)
{
    baked.coefficients.resize_uninitialized(baked.positions.size());
    for (size_t k = 0; k < baked.positions.size(); ++k)
        for (int j = 0; j < 27; ++j)
            baked.coefficients[k].sh[j] = float(100 * k + size_t(j));
}

// An inner cell: weights of corners 0-2 = inverse([p0 - p3, p1 - p3, p2 - p3]) x (p - p3).
inline Tetrahedron MakeInnerCell(const Baked& baked, const std::array<int, 4>& corners)
{
    Tetrahedron cell{};
    D3 p[4];
    for (int k = 0; k < 4; ++k)
    {
        cell.indices[k] = corners[size_t(k)];
        cell.neighbors[k] = -1;
        p[k] = ToD(baked.positions[size_t(corners[size_t(k)])]);
    }
    const D3 c0 = Sub(p[0], p[3]), c1 = Sub(p[1], p[3]), c2 = Sub(p[2], p[3]);
    const double det = Det(c0, c1, c2);
    // Rows of the inverse: the cross products of the other two columns over the determinant.
    const D3 rows[3] = {Mul(Cross(c1, c2), 1.0 / det), Mul(Cross(c2, c0), 1.0 / det), Mul(Cross(c0, c1), 1.0 / det)};
    for (int r = 0; r < 3; ++r)
    {
        cell.matrix.Get(r, 0) = float(rows[r].x);
        cell.matrix.Get(r, 1) = float(rows[r].y);
        cell.matrix.Get(r, 2) = float(rows[r].z);
        cell.matrix.Get(r, 3) = 0.0f;
    }
    return cell;
}

// Polynomial coefficients c0..c3 (in s) of the plane condition at p, from four samples.
inline std::array<double, 4> FitPlaneCondition(const D3 q[3], const D3 r[3], const D3& p)
{
    // Newton's divided differences through s = 0, 1, 2, 3, expanded to the monomial basis.
    const double f0 = PushedPlane(q, r, p, 0), f1 = PushedPlane(q, r, p, 1), f2 = PushedPlane(q, r, p, 2),
                 f3 = PushedPlane(q, r, p, 3);
    const double d1 = f1 - f0, d2 = (f2 - 2 * f1 + f0) / 2.0, d3 = (f3 - 3 * f2 + 3 * f1 - f0) / 6.0;
    // f0 + d1 s + d2 s (s - 1) + d3 s (s - 1)(s - 2)
    return {f0, d1 - d2 + 2 * d3, d2 - 3 * d3, d3};
}

// An outer cell over the hull triangle (corners in the order whose normal (q2 - q0) x (q1 - q0)
// points away from the hull). Cubic cells (marker -1) hold the plane condition over its cubic
// coefficient; quadratic cells (marker -2, rays linearly dependent) hold its quadratic
// coefficients, signed so that the first root of SolveQuadratic is the one at referencePoint.
inline Tetrahedron MakeOuterCell(const Baked& baked, const std::array<int, 3>& corners, int marker,
                                 const D3& referencePoint = D3{0, 0, 0})
{
    Tetrahedron cell{};
    D3 q[3], r[3];
    for (int k = 0; k < 3; ++k)
    {
        cell.indices[k] = corners[size_t(k)];
        cell.neighbors[k] = -1;
        q[k] = ToD(baked.positions[size_t(corners[size_t(k)])]);
        r[k] = ToD(baked.hullRays[size_t(corners[size_t(k)])]);
    }
    cell.indices[3] = marker;
    cell.neighbors[3] = -1;
    const D3 origin{0, 0, 0};
    const D3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::array<double, 4> at0 = FitPlaneCondition(q, r, origin);
    std::array<double, 4> atAxis[3];
    for (int i = 0; i < 3; ++i)
        atAxis[i] = FitPlaneCondition(q, r, axes[i]);
    // Row r holds the affine form of one coefficient: (d/dx, d/dy, d/dz, value at the origin).
    double scale = 1.0;
    if (marker == -1)
        scale = 1.0 / at0[3];
    else
    {
        // The quadratic's coefficients at the reference point decide the sign.
        const std::array<double, 4> ref = FitPlaneCondition(q, r, referencePoint);
        const double a = ref[2], b = ref[1], c = ref[0];
        const double disc = std::sqrt(std::max(0.0, b * b - 4 * a * c));
        const double root1 = (disc - b) * 0.5 / a, root2 = (-b - disc) * 0.5 / a;
        // The wanted root is the smallest non-negative one.
        const double wanted = root2 >= 0 && (root1 < 0 || root2 < root1) ? root2 : root1;
        scale = wanted == root1 ? 1.0 : -1.0;
    }
    for (int row = 0; row < 3; ++row)
    {
        const int power = 2 - row;
        const double value = at0[size_t(power)] * scale;
        cell.matrix.Get(row, 3) = float(value);
        for (int i = 0; i < 3; ++i)
            cell.matrix.Get(row, i) = float(atAxis[i][size_t(power)] * scale - value);
    }
    return cell;
}

// Links every pair of cells that share a face: inner cells by their corner triples, outer cells
// to the inner cell behind their hull triangle (neighbors[3]) and to each other across the side
// faces over their hull edges.
inline void LinkNeighbors(Baked& baked)
{
    std::map<std::array<int, 3>, std::vector<std::pair<int, int> > > faces;
    std::map<std::array<int, 2>, std::vector<std::pair<int, int> > > edges;
    for (size_t c = 0; c < baked.tetrahedra.size(); ++c)
    {
        const Tetrahedron& cell = baked.tetrahedra[c];
        if (cell.indices[3] >= 0)
        {
            for (int k = 0; k < 4; ++k)
            {
                std::array<int, 3> face;
                for (int i = 0, n = 0; i < 4; ++i)
                    if (i != k)
                        face[size_t(n++)] = cell.indices[i];
                std::sort(face.begin(), face.end());
                faces[face].push_back({int(c), k});
            }
        }
        else
        {
            std::array<int, 3> face = {cell.indices[0], cell.indices[1], cell.indices[2]};
            std::sort(face.begin(), face.end());
            faces[face].push_back({int(c), 3});
            for (int k = 0; k < 3; ++k)
            {
                std::array<int, 2> edge = {cell.indices[(k + 1) % 3], cell.indices[(k + 2) % 3]};
                std::sort(edge.begin(), edge.end());
                edges[edge].push_back({int(c), k});
            }
        }
    }
    for (auto& entry : faces)
        if (entry.second.size() == 2)
        {
            const auto a = entry.second[0], b = entry.second[1];
            baked.tetrahedra[size_t(a.first)].neighbors[a.second] = b.first;
            baked.tetrahedra[size_t(b.first)].neighbors[b.second] = a.first;
        }
    for (auto& entry : edges)
        if (entry.second.size() == 2)
        {
            const auto a = entry.second[0], b = entry.second[1];
            baked.tetrahedra[size_t(a.first)].neighbors[a.second] = b.first;
            baked.tetrahedra[size_t(b.first)].neighbors[b.second] = a.first;
        }
}

// One tetrahedron (cell 0) with an outer cell over each face (cells 1-4; cell 1 over the face of
// corners 0, 1, 2). Hull rays point away from the centroid, bent so that each outer cell's
// plane condition is a proper cubic; with quadraticFace the rays of corners 0-2 are made
// linearly dependent and cell 1 becomes a quadratic cell. The corners are given from origin.
inline Baked MakeSingleTetrahedronWithHull(bool quadraticFace, const D3& quadraticReference = D3{0, 0, 0},
                                           const Vector3f& origin = Vector3f(0, 0, 0))
{
    Baked baked;
    const Vector3f corners[4] = {origin + Vector3f(0, 0, 0), origin + Vector3f(2, 0, 0), origin + Vector3f(0.5f, 2, 0),
                                 origin + Vector3f(0.7f, 0.6f, 2)};
    for (const Vector3f& c : corners)
        baked.positions.push_back(c);
    D3 centroid{0, 0, 0};
    for (const Vector3f& c : corners)
        centroid = Add(centroid, Mul(ToD(c), 0.25));
    const D3 bend[4] = {{0.1, -0.2, 0.05}, {-0.15, 0.1, 0.2}, {0.2, 0.05, -0.1}, {-0.05, 0.15, 0.1}};
    D3 rays[4];
    for (int k = 0; k < 4; ++k)
    {
        D3 r = Add(Sub(ToD(corners[k]), centroid), bend[k]);
        rays[k] = Mul(r, 1.0 / std::sqrt(Dot(r, r)));
    }
    if (quadraticFace)
    {
        // Rays of corners 0-2 in one plane through the origin: r2 along r0 + r1.
        const D3 sum = Add(rays[0], rays[1]);
        rays[2] = Mul(sum, 1.0 / std::sqrt(Dot(sum, sum)));
    }
    for (const D3& r : rays)
        baked.hullRays.push_back(Vector3f(float(r.x), float(r.y), float(r.z)));
    FillDistinctCoefficients(baked);
    baked.tetrahedra.push_back(MakeInnerCell(baked, {0, 1, 2, 3}));
    const std::array<int, 3> faces[4] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
    for (int f = 0; f < 4; ++f)
    {
        std::array<int, 3> face = faces[f];
        const D3 a = ToD(corners[face[0]]), b = ToD(corners[face[1]]), c = ToD(corners[face[2]]);
        // Outward normal: away from the centroid.
        if (Dot(Cross(Sub(c, a), Sub(b, a)), Sub(centroid, a)) > 0)
            std::swap(face[1], face[2]);
        const bool quadratic = quadraticFace && f == 0;
        baked.tetrahedra.push_back(MakeOuterCell(baked, face, quadratic ? -2 : -1, quadraticReference));
    }
    LinkNeighbors(baked);
    return baked;
}

// A lattice of n x n x n unit cubes, each split into six tetrahedra around its main diagonal
// (the same split in every cube, so faces match), without outer cells.
inline Baked MakeLattice(int n)
{
    Baked baked;
    const int m = n + 1;
    auto id = [m](int x, int y, int z) { return (z * m + y) * m + x; };
    for (int z = 0; z < m; ++z)
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x)
                baked.positions.push_back(Vector3f(float(x), float(y), float(z)));
    FillDistinctCoefficients(baked);
    // The six paths from corner (0,0,0) to (1,1,1) along the axes.
    const int paths[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (const auto& path : paths)
                {
                    int c[3] = {x, y, z};
                    std::array<int, 4> corners;
                    corners[0] = id(c[0], c[1], c[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        ++c[path[step]];
                        corners[size_t(step + 1)] = id(c[0], c[1], c[2]);
                    }
                    baked.tetrahedra.push_back(MakeInnerCell(baked, corners));
                }
    LinkNeighbors(baked);
    return baked;
}
}  // namespace probetest
