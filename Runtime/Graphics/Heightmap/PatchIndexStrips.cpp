// Patch triangle lists per edge mask (inner cells, stitched edge pairs, corner fans) and their
// strips.
#include "Runtime/Graphics/Heightmap/PatchIndexStrips.h"
#include "Runtime/Filters/Mesh/TriangleStripBuilder.h"

namespace
{
const int kPatchStripSide = 16;

UInt32 PatchVertex(int i, int j) { return UInt32(i * (kPatchStripSide + 1) + j); }

// Appends the triangle wound so that its signed area in (i, j) is negative, as the inner
// triangles (i, j), (i, j + 1), (i + 1, j + 1) are.
void AddPatchTriangle(dynamic_array<UInt32>& out, int ai, int aj, int bi, int bj, int ci, int cj)
{
    const int cross = (bi - ai) * (cj - aj) - (bj - aj) * (ci - ai);
    out.push_back(PatchVertex(ai, aj));
    if (cross <= 0)
    {
        out.push_back(PatchVertex(bi, bj));
        out.push_back(PatchVertex(ci, cj));
    }
    else
    {
        out.push_back(PatchVertex(ci, cj));
        out.push_back(PatchVertex(bi, bj));
    }
}

// A corner block in corner-local steps (u inward from the i edge, v inward from the j edge).
struct PatchCorner
{
    int ci, cj, di, dj;
    void Add(dynamic_array<UInt32>& out, int u0, int v0, int u1, int v1, int u2, int v2) const
    {
        AddPatchTriangle(out, ci + di * u0, cj + dj * v0, ci + di * u1, cj + dj * v1, ci + di * u2, cj + dj * v2);
    }
};

// Reversed strip triangles keep their faces' winding only from even positions: pads so the
// next triangle starts at one.
void AppendJoinedTriangle(dynamic_array<UInt32>& strip, const UInt32* t)
{
    if (!strip.empty())
    {
        strip.push_back(strip.back());
        strip.push_back(t[0]);
        if (strip.size() % 2 != 0)
            strip.push_back(t[0]);
    }
    strip.push_back(t[0]);
    strip.push_back(t[1]);
    strip.push_back(t[2]);
}

struct PatchStripCacheEntry
{
    dynamic_array<UInt16> indices = dynamic_array<UInt16>(kMemTerrain);
    bool built = false;
};
}  // namespace

void BuildPatchTriangles(int edgeMask, dynamic_array<UInt32>& out)
{
    out.clear();
    const int n = kPatchStripSide;
    // stitched[e]: edge e (0: i = 0, 1: i = 16, 2: j = 16, 3: j = 0) meets a coarser patch.
    bool stitched[4];
    for (int e = 0; e < 4; ++e)
        stitched[e] = (edgeMask & (1 << e)) == 0;

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            if ((stitched[0] && i == 0) || (stitched[1] && i == n - 1) || (stitched[2] && j == n - 1) ||
                (stitched[3] && j == 0))
                continue;
            AddPatchTriangle(out, i, j, i, j + 1, i + 1, j + 1);
            AddPatchTriangle(out, i, j, i + 1, j + 1, i + 1, j);
        }

    // Stitched edges between the corner blocks: six pairs of cells fanned around the inner
    // vertex opposite the odd edge vertex.
    for (int e = 0; e < 4; ++e)
    {
        if (!stitched[e])
            continue;
        const bool alongJ = e < 2;  // the edge i = const runs along j
        const int edge = (e == 0 || e == 3) ? 0 : n;
        const int inner = edge == 0 ? 1 : n - 1;
        for (int k = 1; k <= 6; ++k)
        {
            const int p0 = 2 * k, p1 = 2 * k + 1, p2 = 2 * k + 2;
            if (alongJ)
            {
                AddPatchTriangle(out, inner, p0, edge, p0, inner, p1);
                AddPatchTriangle(out, edge, p0, edge, p2, inner, p1);
                AddPatchTriangle(out, edge, p2, inner, p2, inner, p1);
            }
            else
            {
                AddPatchTriangle(out, p0, inner, p0, edge, p1, inner);
                AddPatchTriangle(out, p0, edge, p2, edge, p1, inner);
                AddPatchTriangle(out, p2, edge, p2, inner, p1, inner);
            }
        }
    }

    // Corners: (i edge, j edge) meeting there.
    const int cornerEdges[4][2] = { { 0, 3 }, { 1, 3 }, { 0, 2 }, { 1, 2 } };
    for (const int* edges : cornerEdges)
    {
        const bool si = stitched[edges[0]], sj = stitched[edges[1]];
        if (!si && !sj)
            continue;
        const int ci = edges[0] == 0 ? 0 : n, cj = edges[1] == 3 ? 0 : n;
        const PatchCorner c = { ci, cj, ci == 0 ? 1 : -1, cj == 0 ? 1 : -1 };
        if (si && sj)
        {
            c.Add(out, 1, 1, 0, 0, 0, 2);
            c.Add(out, 1, 1, 0, 2, 1, 2);
            c.Add(out, 1, 1, 2, 1, 2, 0);
            c.Add(out, 1, 1, 2, 0, 0, 0);
        }
        else if (si)
        {
            c.Add(out, 1, 1, 1, 0, 0, 0);
            c.Add(out, 1, 1, 0, 0, 0, 2);
            c.Add(out, 1, 1, 0, 2, 1, 2);
        }
        else
        {
            c.Add(out, 1, 1, 0, 1, 0, 0);
            c.Add(out, 1, 1, 0, 0, 2, 0);
            c.Add(out, 1, 1, 2, 0, 2, 1);
        }
    }
}

PatchIndexStrip GetPatchIndexStrip(int edgeMask)
{
    static PatchStripCacheEntry cache[16];
    const int mask = edgeMask & 15;
    dynamic_array<UInt16>& strip = cache[mask].indices;
    if (!cache[mask].built)
    {
        dynamic_array<UInt32> triangles(kMemTerrainTemp);
        BuildPatchTriangles(mask, triangles);
        dynamic_array<UInt32> indices(kMemTerrainTemp);
        if (!BuildTriangleStrip(triangles.data(), UInt32(triangles.size()), indices))
        {
            // The builder gave several strips: one per triangle, joined by degenerate triangles.
            indices.clear();
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
                AppendJoinedTriangle(indices, &triangles[t]);
        }
        strip.resize_uninitialized(indices.size());
        for (size_t k = 0; k < indices.size(); ++k)
            strip[k] = UInt16(indices[k]);
        cache[mask].built = true;
    }
    PatchIndexStrip result = { strip.data(), UInt32(strip.size()) };
    return result;
}
