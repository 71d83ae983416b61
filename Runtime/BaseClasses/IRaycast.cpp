/*
 * Narrows a raycast batch with axis-aligned boxes, first one around the whole list and then one
 * per segment against candidate boxes.
 */
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"

MinMaxBounds CalculateSegmentListBounds(const dynamic_array<RaycastSegment>& segments)
{
    MinMaxBounds bounds;
    const RaycastSegment* s = segments.data();
    for (size_t i = 0, n = segments.size(); i < n; ++i)
    {
        bounds.Encapsulate(s[i].from);
        bounds.Encapsulate(s[i].to);
    }
    return bounds;
}

bool IntersectSegmentBoundsAny(const RaycastSegment& segment, const AABB* boxes, UInt32 count)
{
    const Vector3f half = (segment.to - segment.from) * 0.5f;
    // Centre and half size: (0,0,0) to (4,-2,0) gives (2,-1,0) and (2,1,0). Abs keeps the size
    // positive.
    const AABB segmentBox(segment.from + half, Abs(half));
    for (UInt32 i = 0; i < count; ++i)
        if (IntersectAABBAABB(segmentBox, boxes[i]))
            return true;
    return false;
}
