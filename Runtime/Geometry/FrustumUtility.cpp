/*
 * Computes frustum corners, cuts slices out of them and fits spheres to them. Throughout, corner i
 * + 4 is the far end of the edge that starts at near corner i. The bounding sphere first tries two
 * spheres spanned by a pair of corners, and only when both fail solves for the sphere through four
 * corners with determinants.
 */
#include "Runtime/Geometry/FrustumUtility.h"
#include "Runtime/Math/Matrix4x4.h"

void ExtractFrustumCorners(const Matrix4x4f& m, Vector3f* out)
{
    static const float kCube[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    };
    for (int i = 0; i < 8; ++i)
        m.PerspectiveMultiplyPoint3(Vector3f(kCube[i]), out[i]);
}

void InterpolateFrustumCorners(const Vector3f* corners, float a, float b, Vector3f* out)
{
    for (int i = 0; i < 4; ++i)
    {
        // An edge from z = 0 to z = 8 with a = 0.25 starts the slice at z = 2. corners[i] is read
        // again after out[i] is written, so out must not be the corners array.
        out[i] = corners[i + 4] * a + corners[i] * (1.0f - a);
        out[i + 4] = corners[i + 4] * b + corners[i] * (1.0f - b);
    }
}

void CalculateTetrahedronCircumsphere(const Vector3f* p, Vector3f& center, float& radius)
{
    Matrix4x4f a, x, y, z, c;
    for (int i = 0; i < 4; ++i)
    {
        // Each point gives one row of |p|^2 = 2 c.p + (r^2 - |c|^2), linear in 2c and the bracket.
        // Cramer's rule solves it, which is why x, y and z each have one column replaced by the
        // squared length.
        float sqr = SqrMagnitude(p[i]);
        const float rowA[4] = {p[i].x, p[i].y, p[i].z, 1.0f};
        const float rowX[4] = {sqr, p[i].y, p[i].z, 1.0f};
        const float rowY[4] = {p[i].x, sqr, p[i].z, 1.0f};
        const float rowZ[4] = {p[i].x, p[i].y, sqr, 1.0f};
        const float rowC[4] = {sqr, p[i].x, p[i].y, p[i].z};
        for (int col = 0; col < 4; ++col)
        {
            a.Get(i, col) = rowA[col];
            x.Get(i, col) = rowX[col];
            y.Get(i, col) = rowY[col];
            z.Get(i, col) = rowZ[col];
            c.Get(i, col) = rowC[col];
        }
    }
    float detA = (float)a.GetDeterminant();
    float detX = (float)x.GetDeterminant();
    float detY = (float)y.GetDeterminant();
    float detZ = (float)z.GetDeterminant();
    float detC = (float)c.GetDeterminant();
    // The points must not lie in one plane, as detA is then zero.
    center = Vector3f(0.5f * detX / detA, 0.5f * detY / detA, 0.5f * detZ / detA);
    radius = Sqrt(SqrMagnitude(center) - detC / detA);
}

namespace
{
// The sphere with segment (d0, d1) as diameter, when it holds both other points.
bool DiameterSphereHolds(const Vector3f& d0, const Vector3f& d1, const Vector3f& o0, const Vector3f& o1,
                         Vector3f& center, float& radius)
{
    Vector3f mid = (d0 + d1) * 0.5f;
    // A quarter of the squared diameter is the squared radius, so the root is taken only for an
    // accepted sphere.
    float sqrRadius = SqrMagnitude(d1 - d0) * 0.25f;
    if (SqrMagnitude(o0 - mid) <= sqrRadius && SqrMagnitude(o1 - mid) <= sqrRadius)
    {
        center = mid;
        radius = Sqrt(sqrRadius);
        return true;
    }
    return false;
}
} // namespace

void CalculateBoundingSphereOfCorners(const Vector3f* corners, Vector3f& center, float& radius)
{
    // No sphere holding two points is smaller than the one with them as diameter, so a success
    // here is the smallest sphere around the four corners.
    if (DiameterSphereHolds(corners[5], corners[7], corners[0], corners[3], center, radius))
        return;
    if (DiameterSphereHolds(corners[0], corners[3], corners[5], corners[7], center, radius))
        return;
    const Vector3f points[4] = {corners[0], corners[3], corners[5], corners[7]};
    CalculateTetrahedronCircumsphere(points, center, radius);
}
