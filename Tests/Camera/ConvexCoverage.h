#pragma once
// Where a pixel centre (cx, cy) lies against a convex polygon given counter-clockwise: 1 inside,
// 0 outside, -1 within margin of an edge's line near the polygon (not judged). Header-only: the
// window tests use it without the engine's libraries.
#include <cmath>
#include <vector>
#include "Runtime/Math/Vector2.h"

inline int ClassifyAgainstConvex(const std::vector<Vector2f>& polygon, float cx, float cy, float margin)
{
    bool inside = true, near = false;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Vector2f& a = polygon[i];
        const Vector2f& b = polygon[(i + 1) % polygon.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        // Signed distance to the edge's line, positive on the inner (left) side.
        const float distance = (ex * (cy - a.y) - ey * (cx - a.x)) / std::sqrt(ex * ex + ey * ey);
        inside &= distance > 0.0f;
        near |= std::fabs(distance) < margin;
    }
    if (!near)
        return inside ? 1 : 0;
    // Near a line but far outside another edge: plainly outside.
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Vector2f& a = polygon[i];
        const Vector2f& b = polygon[(i + 1) % polygon.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        if ((ex * (cy - a.y) - ey * (cx - a.x)) / std::sqrt(ex * ex + ey * ey) < -margin)
            return 0;
    }
    return -1;
}
