#include "Runtime/Camera/CameraUtil.h"
#include <cmath>
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

void RectfToRectInt(const Rectf& rect, int out[4])
{
    out[0] = int(std::floor(rect.x + 0.5f));
    out[1] = int(std::floor(rect.y + 0.5f));
    out[2] = int(std::floor(rect.width + 0.5f));
    out[3] = int(std::floor(rect.height + 0.5f));
}

namespace
{
// Row 3 of m plus sign times row `row`, normalised.
Plane CombineRows(const Matrix4x4f& m, int row, float sign)
{
    const Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                          m.Get(3, 2) + sign * m.Get(row, 2));
    const float distance = m.Get(3, 3) + sign * m.Get(row, 3);
    const float inverseLength = 1.0f / Magnitude(normal);
    return Plane(normal * inverseLength, distance * inverseLength);
}
}  // namespace

void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6])
{
    planes[0] = CombineRows(worldToClip, 0, 1.0f);
    planes[1] = CombineRows(worldToClip, 0, -1.0f);
    planes[2] = CombineRows(worldToClip, 1, 1.0f);
    planes[3] = CombineRows(worldToClip, 1, -1.0f);
    planes[4] = CombineRows(worldToClip, 2, 1.0f);
    planes[5] = CombineRows(worldToClip, 2, -1.0f);
}

void ExtractNearPlane(const Matrix4x4f& worldToClip, Plane& plane) { plane = CombineRows(worldToClip, 2, 1.0f); }
