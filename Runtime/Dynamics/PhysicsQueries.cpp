// Scene queries: rays, overlaps and capsule sweeps of the main scene, a body's sweeps and
// one collider's ray, each turning the kit's hits into RaycastHit records. Main thread.
#include <cmath>
#include <limits>
#include "Platform/PhysX/NxScene.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"

namespace
{
// Sets every hint bit, so the kit is asked for all hit fields; NxHitToRaycastHit copies face,
// distance and barycentrics without checking which are valid.
const NxU32 kAllHints = 0xFFFFFFFFu;
// A sweep takes a motion vector, not a length: infinity times a zero direction component would be
// NaN, so an infinite sweep gets this finite length.
const float kInfiniteSweep = 1000000.0f;

NxRay ToNxRay(const Ray& ray) { return NxRay{ ToNx(ray.GetOrigin()), ToNx(ray.GetDirection()) }; }

NxCapsule ToNxCapsule(const Vector3f& start, const Vector3f& end, float radius)
{
    NxCapsule capsule;
    capsule.p0 = ToNx(start);
    capsule.p1 = ToNx(end);
    capsule.radius = radius;
    return capsule;
}

// Sweep hits of one query into the shared vector.
void CollectSweepHits(const NxSweepQueryHit* hits, NxU32 count, float distance, RaycastHits& out)
{
    // Clearing before the resize makes every record start from its default instead of keeping
    // values of the previous query. The distance must be the one the motion vector was built from.
    out.clear();
    out.resize(count);
    for (NxU32 i = 0; i < count; ++i)
        NxSweepHitToRaycastHit(hits[i], distance, out[i]);
}

// Every hit the kit reports along a ray, kept in its order.
class RaycastCollectReport : public NxUserRaycastReport
{
public:
    // Only refers to the vector and appends to it; the caller clears it first and keeps it alive
    // during the query.
    explicit RaycastCollectReport(RaycastHits& hits) : m_Hits(hits) {}
    bool onHit(const NxRaycastHit& hit) override
    {
        m_Hits.emplace_back();
        NxHitToRaycastHit(hit, m_Hits.back());
        // True asks the kit to go on to the next hit; false would end the query early.
        return true;
    }

private:
    RaycastHits& m_Hits;
};

// The candidates of the bounds query, kept when the shape itself overlaps the sphere.
class OverlapSphereReport : public NxUserEntityReportShapes
{
public:
    OverlapSphereReport(const NxSphere& sphere, PhysicsManager::ColliderList& colliders)
        : m_Sphere(sphere), m_Colliders(colliders) {}
    bool onEvent(NxU32 count, NxShape** shapes) override
    {
        // The kit may deliver its candidates in several batches, so room is added to what earlier
        // batches left.
        m_Colliders.reserve(m_Colliders.size() + count);
        for (NxU32 i = 0; i < count; ++i)
            if (shapes[i]->checkOverlapSphere(m_Sphere))
                m_Colliders.push_back(static_cast<Collider*>(shapes[i]->userData));
        return true;
    }

private:
    NxSphere m_Sphere;
    PhysicsManager::ColliderList& m_Colliders;
};
}  // namespace

// Only positive infinity is replaced; any other value, negative or NaN included, passes through.
// The largest float is enough here because the ray's length is a plain limit and isn't multiplied
// into a vector.
float FiniteRayDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

// Callers must use the returned value both for the motion vector and for NxSweepHitToRaycastHit,
// otherwise the reported distance won't match the motion.
float FiniteSweepDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? kInfiniteSweep : distance;
}

void NxHitToRaycastHit(const NxRaycastHit& in, RaycastHit& out)
{
    out.point = FromNx(in.worldImpact);
    out.normal = FromNx(in.worldNormal);
    out.faceID = in.faceID;
    out.distance = in.distance;
    out.barycentricCoordinate = Vector2f(in.u, in.v);
    // The shape's user data holds its Collider; a hit without a shape gives a null collider.
    out.collider = in.shape != nullptr ? static_cast<Collider*>(in.shape->userData) : nullptr;
}

// The kit reports a sweep hit as a fraction of the motion, so t 0.25 over a distance of 8 becomes
// 2. This is a world length only when the sweep's direction was a unit vector.
void NxSweepHitToRaycastHit(const NxSweepQueryHit& in, float distance, RaycastHit& out)
{
    out.point = FromNx(in.point);
    out.normal = FromNx(in.normal);
    out.faceID = in.faceID;
    out.distance = in.t * distance;
    out.barycentricCoordinate = Vector2f(0.0f, 0.0f);
    out.collider = in.hitShape != nullptr ? static_cast<Collider*>(in.hitShape->userData) : nullptr;
}

// Asks only whether something is hit, so the kit may stop at the first shape it finds. A layer
// mask of -1 converts to all 32 bits set, which means every layer.
bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int layerMask)
{
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    PROFILER_AUTO(gPhysicsRaycast, nullptr);
    return scene->raycastAnyShape(ToNxRay(ray), NX_ALL_SHAPES, NxU32(layerMask), FiniteRayDistance(distance));
}

// Finds the closest hit. The caller's record is written only on success; after false it holds
// whatever it held before.
bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask)
{
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    PROFILER_AUTO(gPhysicsRaycast, nullptr);
    NxRaycastHit kitHit;
    if (scene->raycastClosestShape(ToNxRay(ray), NX_ALL_SHAPES, kitHit, NxU32(layerMask), FiniteRayDistance(distance),
                                   kAllHints) == nullptr)
        return false;
    NxHitToRaycastHit(kitHit, hit);
    return true;
}

// Returns a reference to the manager's own vector for this kind of query: the next RaycastAll
// overwrites it, so callers that keep hits must copy them. The hits aren't sorted by distance.
const RaycastHits& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask)
{
    RaycastHits& hits = m_QueryHits[kRaycastAllHits];
    // Cleared before the scene check, so that without a scene the caller gets an empty list and
    // not the last query's hits.
    hits.clear();
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return hits;
    PROFILER_AUTO(gPhysicsRaycastAll, nullptr);
    RaycastCollectReport report(hits);
    scene->raycastAllShapes(ToNxRay(ray), report, NX_ALL_SHAPES, NxU32(layerMask), FiniteRayDistance(distance), kAllHints);
    return hits;
}

bool PhysicsManager::SphereTest(const Vector3f& center, float radius, int layerMask)
{
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    PROFILER_AUTO(gPhysicsTestSphere, nullptr);
    // The kit answers yes or no for the whole scene; no list of shapes is built.
    return scene->checkOverlapSphere(NxSphere{ ToNx(center), radius }, NX_ALL_SHAPES, NxU32(layerMask));
}

bool PhysicsManager::CapsuleTest(const Vector3f& start, const Vector3f& end, float radius, int layerMask)
{
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    PROFILER_AUTO(gPhysicsCheckCapsule, nullptr);
    return scene->checkOverlapCapsule(ToNxCapsule(start, end, radius), NX_ALL_SHAPES, NxU32(layerMask));
}

// The result lives in m_OverlapColliders and lasts until the next call. The report works in two
// stages: the scene hands over candidates, and each shape is then tested against the sphere.
const PhysicsManager::ColliderList& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, int layerMask)
{
    m_OverlapColliders.clear();
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return m_OverlapColliders;
    PROFILER_AUTO(gPhysicsOverlapSphere, nullptr);
    const NxSphere sphere{ ToNx(center), radius };
    OverlapSphereReport report(sphere, m_OverlapColliders);
    // No shape buffer is given (0, null), so results arrive through the report. The last argument
    // turns the kit's exact test off, which is why the report must do its own.
    scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 0, nullptr, &report, NxU32(layerMask), false);
    return m_OverlapColliders;
}

// Sweeps the capsule along direction times distance. With direction (0, 0, 1) and distance 5 the
// motion is (0, 0, 5), and a hit at t 0.4 is reported at distance 2.
bool PhysicsManager::CapsuleCast(const Vector3f& start, const Vector3f& end, float radius, const Vector3f& direction,
                                 float distance, RaycastHit& hit, int layerMask)
{
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    PROFILER_AUTO(gPhysicsCapsuleCast, nullptr);
    // Replaced before its first use, so the motion and the hit distance share one finite value.
    distance = FiniteSweepDistance(distance);
    NxSweepQueryHit kitHit;
    // The buffer holds a single hit and NX_SF_ALL_HITS isn't set, so the kit returns the nearest
    // one; a count of 0 means nothing was in the way and leaves the caller's record alone.
    if (scene->linearCapsuleSweep(ToNxCapsule(start, end, radius), ToNx(direction * distance),
                                  NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &kitHit, NxU32(layerMask)) == 0)
        return false;
    NxSweepHitToRaycastHit(kitHit, distance, hit);
    return true;
}

// Like CapsuleCast, but with every hit up to kMaxSweepHits; the shared vector is valid until the
// next CapsuleCastAll.
const RaycastHits& PhysicsManager::CapsuleCastAll(const Vector3f& start, const Vector3f& end, float radius,
                                                  const Vector3f& direction, float distance, int layerMask)
{
    RaycastHits& hits = m_QueryHits[kCapsuleCastAllHits];
    hits.clear();
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return hits;
    PROFILER_AUTO(gPhysicsCapsuleCastAll, nullptr);
    distance = FiniteSweepDistance(distance);
    // A fixed buffer on the stack. Its size is passed to the kit as the limit, so hits beyond it
    // are not returned.
    NxSweepQueryHit kitHits[kMaxSweepHits];
    const NxU32 count = scene->linearCapsuleSweep(ToNxCapsule(start, end, radius), ToNx(direction * distance),
                                                  NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr,
                                                  kMaxSweepHits, kitHits, NxU32(layerMask));
    // Only the first count entries were filled by the kit, so only those are converted.
    CollectSweepHits(kitHits, count, distance, hits);
    return hits;
}

// Sweeps all shapes of the body's actor from their current pose. Unlike the scene sweeps it takes
// no layer mask. Without an actor nothing can be hit.
bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit)
{
    if (m_Actor == nullptr)
        return false;
    PROFILER_AUTO(gRigidbodySweepTest, this);
    distance = FiniteSweepDistance(distance);
    NxSweepQueryHit kitHit;
    if (m_Actor->linearSweep(ToNx(direction * distance), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &kitHit) == 0)
        return false;
    NxSweepHitToRaycastHit(kitHit, distance, hit);
    return true;
}

const RaycastHits& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    // The vector belongs to the manager, not to this body: a SweepTestAll on any other body
    // replaces these hits.
    RaycastHits& hits = GetPhysicsManager().GetQueryHits(PhysicsManager::kSweepTestAllHits);
    hits.clear();
    if (m_Actor == nullptr)
        return hits;
    PROFILER_AUTO(gRigidbodySweepTestAll, this);
    distance = FiniteSweepDistance(distance);
    NxSweepQueryHit kitHits[kMaxSweepHits];
    const NxU32 count = m_Actor->linearSweep(ToNx(direction * distance), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                                             nullptr, kMaxSweepHits, kitHits);
    CollectSweepHits(kitHits, count, distance, hits);
    return hits;
}

// Tests this collider's shape alone, so other shapes in front of it don't block the ray and layers
// play no part.
bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    NxRaycastHit kitHit;
    // The final false asks for the closest hit on the shape instead of any hit, which matters for
    // meshes the ray crosses more than once.
    if (!m_Shape->raycast(ToNxRay(ray), FiniteRayDistance(distance), kAllHints, kitHit, false))
        return false;
    NxHitToRaycastHit(kitHit, hit);
    return true;
}
