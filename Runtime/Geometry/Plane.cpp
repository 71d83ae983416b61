/*
 * Builds a plane from three points, measuring the cross product against the edge lengths so that
 * the collinearity test does not depend on scale.
 */
#include "Runtime/Geometry/Plane.h"
#include <cmath>

bool Plane::SetFromPoints(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f ab = b - a, ac = c - a;
    const Vector3f n = Cross(ab, ac);
    const float length = Magnitude(n);
    const float scale = Magnitude(ab) * Magnitude(ac);
    // |cross| = |ab| |ac| sin(angle); also false for NaN input.
    if (!(length >= 0.001f * scale) || !(length > 0.0f))
        return false;
    normal = n / length;
    distance = -Dot(normal, a);
    return true;
}
