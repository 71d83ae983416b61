/*
 * Casts a batch of segments against the physics scene with as few kit calls as possible. One box
 * query around the whole batch collects candidate shapes, and their bounds are copied out. Each
 * segment is then compared with those boxes, and only the shapes that remain get a real raycast,
 * under the lock. The nearest hit of each segment is appended with the segment's index, so results
 * can be matched to the input.
 */
#include "Runtime/Dynamics/RaycastInterface.h"
#include <cmath>
#include <limits>
#include "Platform/PhysX/NxScene.h"
#include "Platform/PhysX/NxShape.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Geometry/AABB.h"

namespace
{
NxVec3 ToKitVector(const Vector3f& v) { return NxVec3(v.x, v.y, v.z); }

// Boxes overlap when their centres are no further apart on each axis than the summed extents;
// boxes that just touch count too.
bool RaycastBoxesOverlap(const AABB& a, const AABB& b)
{
    const Vector3f d = a.GetCenter() - b.GetCenter();
    const Vector3f e = a.GetExtent() + b.GetExtent();
    return std::fabs(d.x) <= e.x && std::fabs(d.y) <= e.y && std::fabs(d.z) <= e.z;
}
}  // namespace

void RaycastInterface::Lock()
{
    // The old count tells whether the lock was free: 0 enters without touching the semaphore,
    // anything else waits. A thread that already holds the lock must not take it again, as it
    // would wait for itself.
    if (m_LockCount.fetch_add(1) != 0)
        m_Semaphore.WaitForSignal();
}

void RaycastInterface::Unlock()
{
    // An old count of 1 means nobody else is waiting. Otherwise one signal hands the lock to one
    // waiter.
    if (m_LockCount.fetch_sub(1) != 1)
        m_Semaphore.Signal();
}

size_t RaycastInterface::Intersect(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits,
                                   UInt32 layerMask, bool staticOnly)
{
    NxScene* scene = m_Scene != nullptr ? m_Scene : GetDynamicsScene();
    if (segments.empty() || scene == nullptr)
        return 0;
    MinMaxBounds box = CalculateSegmentListBounds(segments);
    // A small margin gives flat boxes, such as those of axis-aligned segments, some thickness and
    // absorbs rounding.
    const Vector3f grow(0.00001f, 0.00001f, 0.00001f);
    NxBounds3 bounds;
    bounds.min = ToKitVector(box.GetMin() - grow);
    bounds.max = ToKitVector(box.GetMax() + grow);
    dynamic_array<NxShape*> shapes(kMemParticlesTemp);
    shapes.resize_uninitialized(kMaxCandidates);
    const NxU32 found = scene->overlapAABBShapes(bounds, staticOnly ? NX_STATIC_SHAPES : NX_ALL_SHAPES, kMaxCandidates,
                                                 shapes.data(), nullptr, layerMask);
    // The array was left uninitialized, so only entries the query filled may be read.
    const UInt32 candidates = std::min<UInt32>(found, kMaxCandidates);
    if (candidates == 0)
        return 0;
    dynamic_array<AABB> candidateBounds(kMemParticlesTemp);
    candidateBounds.resize_uninitialized(candidates);
    for (UInt32 c = 0; c < candidates; ++c)
    {
        NxBounds3 b;
        shapes[c]->getWorldBounds(b);
        const Vector3f mn(b.min.x, b.min.y, b.min.z), mx(b.max.x, b.max.y, b.max.z);
        // Turns corners into centre and half size: 0 to 4 on an axis becomes centre 2, extent 2
        // plus the margin.
        candidateBounds[c] = AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f + grow);
    }
    const size_t before = hits.size();
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const RaycastSegment& segment = segments[i];
        if (!IntersectSegmentBoundsAny(segment, candidateBounds.data(), candidates))
            continue;
        const Vector3f d = segment.to - segment.from;
        const float length = Magnitude(d);
        // Guards the division below; the negated form also skips a NaN length.
        if (!(length > 0.000001f))
            continue;
        const Vector3f direction = d / length;
        const Vector3f half = direction * (length * 0.5f);
        // Extents must be positive whatever the direction: from x 0 to x -4 the centre is -2 and
        // the extent 2.
        const AABB rayBox(segment.from + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) + grow);
        NxRay ray;
        ray.orig = ToKitVector(segment.from);
        ray.dir = ToKitVector(direction);
        float best = std::numeric_limits<float>::infinity();
        RaycastSegmentHit result;
        for (UInt32 c = 0; c < candidates; ++c)
        {
            if (!RaycastBoxesOverlap(candidateBounds[c], rayBox))
                continue;
            Lock();
            NxRaycastHit hit;
            const bool touched = shapes[c]->raycast(ray, length, NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL, hit, false);
            Unlock();
            if (!touched)
                continue;
            const Vector3f point(hit.worldImpact.x, hit.worldImpact.y, hit.worldImpact.z);
            const float distanceSquared = SqrMagnitude(point - segment.from);
            // Squared distances give the same order without a square root.
            if (distanceSquared < best)
            {
                best = distanceSquared;
                result.index = SInt32(i);
                result.point = point;
                result.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
            }
        }
        if (best < std::numeric_limits<float>::infinity())
            hits.push_back(result);
    }
    // The array may already hold hits from before the call, so only the added ones are counted.
    return hits.size() - before;
}

void CreateRaycastInterface() { SetRaycastInterface(VORNA_NEW(RaycastInterface, MemLabelId(kMemPhysicsId))()); }

void DestroyRaycastInterface()
{
    IRaycast* raycast = GetRaycastInterface();
    // Unregistered before the delete, so that GetRaycastInterface no longer returns the object
    // being destroyed.
    SetRaycastInterface(nullptr);
    if (raycast != nullptr)
        VORNA_DELETE(raycast, MemLabelId(kMemPhysicsId));
}
