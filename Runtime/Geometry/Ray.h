/*
 * Pairs an origin with a direction; GetPoint uses the direction as given, so t counts in multiples
 * of its length.
 */
#pragma once
// Ray: origin and direction.
#include "Runtime/Math/Vector3.h"

struct Ray
{
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() {}
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }
};
