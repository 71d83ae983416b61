#pragma once
// The physics module's batched raycast, used by particle world collision; null
// while physics is absent. The two helpers below cut down the work of a batch
// before any real ray cast.
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class AABB;

// One segment of a batch. index is the caller's number for it; hit records carry the
// segment's position in the list instead.
struct RaycastSegment
{
    SInt32 index;
    Vector3f from;
    Vector3f to;
};

// The closest hit of one segment: the segment's position in the batch, point and normal.
struct RaycastSegmentHit
{
    SInt32 index;
    Vector3f point;
    Vector3f normal;
};

class IRaycast
{
public:
    virtual ~IRaycast() {}
    // Casts every segment (world space) against the colliders of layerMask (static ones only with
    // staticOnly) and appends the closest hit of each segment that hits; the number appended. May
    // be called from several particle jobs at once.
    virtual size_t Intersect(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits,
                             UInt32 layerMask, bool staticOnly) = 0;
};

IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);

// The smallest box holding both end points of every segment; the empty box for no segments.
MinMaxBounds CalculateSegmentListBounds(const dynamic_array<RaycastSegment>& segments);
// True when the segment's own box overlaps (touching counts) one of the first count boxes.
bool IntersectSegmentBoundsAny(const RaycastSegment& segment, const AABB* boxes, UInt32 count);
