#pragma once
// Plane: normal and distance d, four consecutive floats; the signed distance of p is
// normal.p + d and the positive side counts as inside. A frustum is six planes.
#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() : distance(0.0f) {}
    Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}
    Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    const Vector3f& GetNormal() const { return normal; }
    // The plane through a, b and c, normal = normalize(cross(b - a, c - a)), distance = -dot(normal, a).
    // Three points on one line (the sine of the angle at a below 0.001) or coincident points make no
    // plane: false, and the plane is left as it was.
    bool SetFromPoints(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
static_assert(sizeof(Plane) == 16, "Plane is four consecutive floats");
