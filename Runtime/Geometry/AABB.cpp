/*
 * Converts, grows, transforms and measures boxes held as centre and extent. Growth goes through
 * MinMaxBounds and back, since a new point can move one face and so change both centre and extent.
 * The transforms treat centre and extent apart, taking the extent through absolute matrix terms;
 * the corner variant maps all eight corners instead and so also copes with a division by w. Both
 * distance queries share one helper that works relative to the box centre.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

void AABB::FromMinMaxAABB(const MinMaxBounds& b)
{
    // The empty MinMaxBounds must not be converted: infinity plus -infinity makes the centre NaN.
    m_Center = (b.m_Min + b.m_Max) * 0.5f;
    m_Extent = (b.m_Max - b.m_Min) * 0.5f;
}

void AABB::Encapsulate(const Vector3f& p)
{
    MinMaxBounds b(*this);
    b.Encapsulate(p);
    FromMinMaxAABB(b);
}

bool AABB::IsInside(const Vector3f& p) const
{
    Vector3f lo = GetMin();
    Vector3f hi = GetMax();
    // The negated comparison makes a NaN coordinate count as outside.
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= lo[i] && p[i] <= hi[i]))
            return false;
    return true;
}

void AABB::GetVertices(Vector3f* out) const
{
    // This order differs from MinMaxBounds::GetVertices: corner 2 is (-,+,-) here but (+,+,-)
    // there.
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(i & 1 ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
                          i & 2 ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
                          i & 4 ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
}

namespace
{
template<class M>
Vector3f RotateExtentsImpl(const Vector3f& e, const M& m)
{
    Vector3f out;
    // Absolute values pick, per output axis, the corner that reaches furthest. A row (0.6, -0.8,
    // 0) with extent (1, 2, 3) gives 0.6 + 1.6 = 2.2. A translation in column 3 is not read.
    for (int r = 0; r < 3; ++r)
        out[r] = Abs(m.Get(r, 0) * e.x) + Abs(m.Get(r, 1) * e.y) + Abs(m.Get(r, 2) * e.z);
    return out;
}
} // namespace

Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& m) { return RotateExtentsImpl(extent, m); }
Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& m) { return RotateExtentsImpl(extent, m); }

void TransformAABB(const AABB& aabb, const Matrix4x4f& m, AABB& out)
{
    Vector3f extent = RotateExtents(aabb.m_Extent, m);
    out.m_Center = m.MultiplyPoint3(aabb.m_Center);
    out.m_Extent = extent;
}

void TransformAABBByPositionRotation(const AABB& aabb, const Vector3f& position, const Quaternionf& q, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(q, r);
    Vector3f extent = RotateExtents(aabb.m_Extent, r);
    out.m_Center = position + r.MultiplyPoint3(aabb.m_Center);
    out.m_Extent = extent;
}

void InverseTransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& q, AABB& out)
{
    Matrix3x3f r;
    // The conjugate is the inverse rotation only for a unit quaternion.
    QuaternionToMatrix3x3(Conjugate(q), r);
    Vector3f extent = RotateExtents(aabb.m_Extent, r);
    // The position is subtracted before rotating, the reverse of the forward transform's order.
    out.m_Center = r.MultiplyPoint3(aabb.m_Center - position);
    out.m_Extent = extent;
}

void TransformAABBByCorners(const AABB& aabb, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    aabb.GetVertices(corners);
    MinMaxBounds bounds;
    for (const Vector3f& c : corners)
        bounds.Encapsulate(m.MultiplyPoint3(c));
    out.FromMinMaxAABB(bounds);
}

namespace
{
// Sum over the axes of the squared distance outside the slab; clamps d into [-e, e].
float OutsideSqrDistance(Vector3f& d, const Vector3f& e)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // With d = (3, 0, -5) and e = (1, 1, 1) the overshoots are 2 and -4, so the sum is 4 + 16
        // = 20 and d ends as (1, 0, -1).
        if (d[i] < -e[i])
        {
            float delta = d[i] + e[i];
            sum += delta * delta;
            d[i] = -e[i];
        }
        else if (d[i] > e[i])
        {
            float delta = d[i] - e[i];
            sum += delta * delta;
            d[i] = e[i];
        }
    }
    return sum;
}
} // namespace

float CalculateSqrDistance(const Vector3f& p, const AABB& aabb)
{
    Vector3f d = p - aabb.m_Center;
    return OutsideSqrDistance(d, aabb.m_Extent);
}

void CalculateClosestPoint(const Vector3f& p, const AABB& aabb, Vector3f& closest, float& sqrDistance)
{
    Vector3f d = p - aabb.m_Center;
    float sum = OutsideSqrDistance(d, aabb.m_Extent);
    // An inside point is returned as given, because rebuilding it from centre plus offset could
    // change it by rounding.
    if (sum != 0.0f)
    {
        closest = aabb.m_Center + d;
        sqrDistance = sum;
    }
    else
    {
        closest = p;
        sqrDistance = 0.0f;
    }
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
