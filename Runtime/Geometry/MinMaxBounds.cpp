/*
 * Builds, grows and merges boxes stored as two opposite corners.
 */
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/AABB.h"

MinMaxBounds::MinMaxBounds(const AABB& aabb)
    : m_Min(aabb.m_Center - aabb.m_Extent), m_Max(aabb.m_Center + aabb.m_Extent)
{
}

void MinMaxBounds::Encapsulate(const AABB& aabb)
{
    // Two opposite corners are enough, as minimum and maximum are taken per axis.
    Encapsulate(aabb.m_Center + aabb.m_Extent);
    Encapsulate(aabb.m_Center - aabb.m_Extent);
}

void MinMaxBounds::GetVertices(Vector3f* out) const
{
    const Vector3f& a = m_Min;
    const Vector3f& b = m_Max;
    out[0] = Vector3f(a.x, a.y, a.z);
    out[1] = Vector3f(b.x, a.y, a.z);
    out[2] = Vector3f(b.x, b.y, a.z);
    out[3] = Vector3f(a.x, b.y, a.z);
    out[4] = Vector3f(a.x, a.y, b.z);
    out[5] = Vector3f(b.x, a.y, b.z);
    out[6] = Vector3f(b.x, b.y, b.z);
    out[7] = Vector3f(a.x, b.y, b.z);
}

void CombineMinMaxBounds(MinMaxBounds& out, const MinMaxBounds& a, const MinMaxBounds& b)
{
    // out is reset before a and b are read, so it must be neither of them.
    out.Init();
    if (a.IsValid())
        out = a;
    // Growing by an empty box would stretch out to infinity both ways.
    if (b.IsValid())
    {
        out.Encapsulate(b.m_Max);
        out.Encapsulate(b.m_Min);
    }
}
