#pragma once
// Axis-aligned box as minimum and maximum corners. The empty box has min = +infinity and
// max = -infinity on every axis, so growing it by a point gives that point.
#include "Runtime/Math/Vector3.h"

class AABB;

class MinMaxBounds
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxBounds() { Init(); }
    MinMaxBounds(const Vector3f& inMin, const Vector3f& inMax) : m_Min(inMin), m_Max(inMax) {}
    // min = centre - extent, max = centre + extent.
    explicit MinMaxBounds(const AABB& aabb);

    // The empty box.
    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    // False while min or max is still the empty box's infinity in all three components.
    bool IsValid() const { return !(m_Min == Vector3f::infinityVec || m_Max == -Vector3f::infinityVec); }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

    void Encapsulate(const Vector3f& p)
    {
        m_Min = min(m_Min, p);
        m_Max = max(m_Max, p);
    }
    // Grows by centre + extent and by centre - extent.
    void Encapsulate(const AABB& aabb);

    // Corners 0 (-,-,-), 1 (+,-,-), 2 (+,+,-), 3 (-,+,-), 4 (-,-,+), 5 (+,-,+), 6 (+,+,+), 7 (-,+,+).
    void GetVertices(Vector3f* out) const;
};

// out = a when a is valid, then grown by b when b is valid; empty when neither is.
void CombineMinMaxBounds(MinMaxBounds& out, const MinMaxBounds& a, const MinMaxBounds& b);
