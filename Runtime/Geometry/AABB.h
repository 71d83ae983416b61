#pragma once
// Axis-aligned box as centre and extent (half size per axis, not negative for a valid box),
// with conversions, growth, transformation and point distance queries.
#include "Runtime/Math/Vector3.h"

class MinMaxBounds;
class Matrix3x3f;
class Matrix4x4f;
struct Quaternionf;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxBounds& b) { FromMinMaxAABB(b); }

    // Serialized as "AABB": "m_Center", "m_Extent" (both "Vector3f"), in this order. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // centre = (min + max) / 2, extent = (max - min) / 2.
    void FromMinMaxAABB(const MinMaxBounds& b);
    // Grows the box to contain p.
    void Encapsulate(const Vector3f& p);
    // Inclusive containment test.
    bool IsInside(const Vector3f& p) const;
    // Corner i takes +extent on x for bit 0 of i, on y for bit 1 and on z for bit 2.
    void GetVertices(Vector3f* out) const;

    // Centre and extent both zero; constant-initialised.
    static const AABB zero;
};

constexpr AABB AABB::zero(Vector3f::zero, Vector3f::zero);

// Per output axis r: |m(r,0) e.x| + |m(r,1) e.y| + |m(r,2) e.z|.
Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& m);
Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& m);

void TransformAABB(const AABB& aabb, const Matrix4x4f& m, AABB& out);
void TransformAABBByPositionRotation(const AABB& aabb, const Vector3f& position, const Quaternionf& q, AABB& out);
void InverseTransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& q, AABB& out);
// Bounds of the eight transformed corners (exact for projective m).
void TransformAABBByCorners(const AABB& aabb, const Matrix4x4f& m, AABB& out);

// Squared distance from p to the box; 0 inside.
float CalculateSqrDistance(const Vector3f& p, const AABB& aabb);
// Closest point of the box to p and its squared distance; p itself and 0 inside.
void CalculateClosestPoint(const Vector3f& p, const AABB& aabb, Vector3f& closest, float& sqrDistance);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);
