/*
 * Finds at most one collision plane per particle for a step, then bounces, slows, ages or kills
 * the particles that hit. PreparePlanes must fill state.collisionPlanes before Update runs in
 * plane mode; world mode casts rays instead and, with quality 1 or more, spreads them over several
 * steps and fills the gaps from the plane cache. Detection writes into a temporary array that runs
 * parallel to the particles, and the response loop reads it. nextRaycastIndex and rayBudget in the
 * state carry the ray window from call to call.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"
#include <algorithm>
#include <cfloat>
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Geometry/CollisionPlaneCache.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
// One particle's collision plane of a step; distance FLT_MAX means none.
struct ParticleCollisionHit
{
    Vector3f normal;
    float distance;
    // True when the ray covered just the particle's own step, so the response accepts the hit; a
    // world hit with false must first pass a crossing test.
    bool exact;
};

Vector3f NormalizeOrZeroForCollision(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
}  // namespace

void CollisionModule::PreparePlanes(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const
{
    state.collisionPlanes.resize_uninitialized(0);
    const Matrix4x4f m = roState.moveWithTransform ? state.worldToLocal : Matrix4x4f();
    for (const PPtr<Transform>& slot : planes)
    {
        // A destroyed or missing plane Transform is skipped.
        Transform* transform = slot;
        if (transform == nullptr)
            continue;
        const Vector3f p = m.MultiplyPoint3(transform->GetPosition());
        Vector3f n = m.MultiplyVector3(RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f)));
        // d comes from the unnormalized n, so both are divided by the same length below: n = (0,
        // 2, 0) and p = (0, 3, 0) give d = -6, which ends as (0, 1, 0) and -3.
        float d = -Dot(n, p);
        const float length = Magnitude(n);
        // A transform that flattens the normal to zero leaves no usable plane; the negated test
        // also drops a NaN length.
        if (!(length > 0.0f))
            continue;
        n /= length;
        d /= length;
        state.collisionPlanes.push_back(Plane(n, d));
    }
}

void CollisionModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                             ParticleSystemParticles& ps, size_t from, float dt, ParticleSystem& owner)
{
    const size_t count = ps.array_size();
    if (from >= count)
        return;
    const bool cached = quality >= 1;
    const size_t s = state.nextRaycastIndex >= from && state.nextRaycastIndex < count ? state.nextRaycastIndex : from;
    const size_t budget = size_t(std::max(state.rayBudget, 0));

    dynamic_array<ParticleCollisionHit> hits(kMemParticlesTemp);
    hits.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        hits[i] = ParticleCollisionHit{ Vector3f(0.0f, 0.0f, 0.0f), FLT_MAX, false };
    bool anyHit = false;
    size_t raysCast = 0;
    const bool local = roState.moveWithTransform;

    if (type == kPlaneCollision)
    {
        for (size_t i = from; i < count; ++i)
            for (const Plane& plane : state.collisionPlanes)
                if (Dot(plane.normal, ps.position[i]) + plane.distance <= particleRadius)
                {
                    // The first plane in list order within reach wins, even if a later one is
                    // closer.
                    hits[i] = ParticleCollisionHit{ plane.normal, plane.distance, false };
                    anyHit = true;
                    break;
                }
    }
    else if (type == kWorldCollision)
    {
        IRaycast* raycast = GetRaycastInterface();
        if (raycast != nullptr)
        {
            // With 1000 particles, s = 900 and a budget of 300, 100 rays are cast, 200 stay in
            // rayBudget and nextRaycastIndex becomes 1200; if that is still out of range at the
            // next call, the window restarts at from. Uncached quality casts for all particles
            // from there on, whatever the budget.
            const size_t windowStart = cached ? s : from;
            const size_t windowEnd = cached ? std::min(count, s + budget) : count;
            dynamic_array<RaycastSegment> segments(kMemParticlesTemp);
            segments.reserve(windowEnd > windowStart ? windowEnd - windowStart : 0);
            for (size_t i = windowStart; i < windowEnd; ++i)
            {
                const Vector3f start = ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
                // The cached ray runs 4 * voxelSize along the motion, 2 units at 0.5, whatever the
                // step's length, so it may find a plane the particle has not reached yet.
                const Vector3f end = cached ? start + NormalizeOrZeroForCollision(ps.position[i] - start) * (4.0f * voxelSize)
                                            : ps.position[i];
                hits[i].exact = !cached;
                RaycastSegment segment;
                segment.index = SInt32(i);
                segment.from = local ? state.localToWorld.MultiplyPoint3(start) : start;
                segment.to = local ? state.localToWorld.MultiplyPoint3(end) : end;
                segments.push_back(segment);
            }
            raysCast = segments.size();
            dynamic_array<RaycastSegmentHit> rayHits(kMemParticlesTemp);
            rayHits.reserve(segments.size());
            if (!segments.empty())
                raycast->Intersect(segments, rayHits, collidesWith.m_Bits, cached);
            if (cached && cache == nullptr)
                cache = std::make_shared<CollisionPlaneCache>();
            for (const RaycastSegmentHit& hit : rayHits)
            {
                // Hits name their segment by position; anything outside the batch is ignored.
                if (hit.index < 0 || size_t(hit.index) >= segments.size())
                    continue;
                const RaycastSegment& segment = segments[size_t(hit.index)];
                // hit.index counts within the batch, segment.index within the particles: with
                // windowStart = 900, hit 5 belongs to particle 905.
                const size_t i = size_t(segment.index);
                Vector3f point = hit.point, normal = hit.normal;
                if (local)
                {
                    point = state.worldToLocal.MultiplyPoint3(point);
                    normal = state.worldToLocal.MultiplyVector3(normal);
                }
                hits[i].normal = normal;
                hits[i].distance = -Dot(normal, point);
                anyHit = true;
                if (cached)
                    cache->Store(segment.from, segment.to - segment.from, Plane(normal, hits[i].distance), voxelSize);
            }
            if (cached)
                for (size_t i = from; i < count; ++i)
                {
                    if (i >= windowStart && i < windowEnd)
                        continue;
                    Vector3f start = ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
                    Vector3f direction = ps.position[i] - start;
                    if (local)
                    {
                        // Planes were stored under world-space rays, so the lookup has to use
                        // world space as well.
                        start = state.localToWorld.MultiplyPoint3(start);
                        direction = state.localToWorld.MultiplyVector3(direction);
                    }
                    Plane plane;
                    if (cache->Find(start, direction, plane, voxelSize))
                    {
                        hits[i] = ParticleCollisionHit{ plane.normal, plane.distance, false };
                        anyHit = true;
                    }
                }
        }
    }
    // Written before the early return, so the window moves on even when nothing was hit.
    state.nextRaycastIndex = s + budget;
    state.rayBudget = int(budget > raysCast ? budget - raysCast : 0);
    if (!anyHit)
        return;

    const float bounceFactor = 1.0f - bounce;
    const float dampFactor = 1.0f - dampen;
    const float minKillSpeedSquared = minKillSpeed * minKillSpeed;
    for (size_t i = from; i < ps.array_size();)
    {
        const ParticleCollisionHit hit = hits[i];
        if (hit.distance == FLT_MAX)
        {
            ++i;
            continue;
        }
        const Vector3f n = hit.normal;
        const Vector3f w = ps.velocity[i] + ps.animatedVelocity[i];
        Vector3f q;
        if (type == kWorldCollision)
        {
            const Vector3f prev = ps.position[i] - w * dt;
            const float W = Dot(n, w * dt);
            if (!hit.exact)
            {
                if (!(W < 0.0f))
                {
                    ++i;
                    continue;
                }
                // The fraction of the step at which the plane is reached: n = (0, 1, 0), distance
                // 0, prev at height 1 and w * dt of -4 along n give u = 0.25. Outside 0..1 this
                // step does not cross the plane.
                const float u = -(hit.distance + Dot(n, prev)) / W;
                if (!(u >= 0.0f && u <= 1.0f))
                {
                    ++i;
                    continue;
                }
                q = prev + w * (u * dt) + n * 0.00001f;
            }
            else
            {
                // The ray's hit stands, so u is clamped rather than rejected; motion parallel to
                // the plane takes u = 0 instead of dividing by zero.
                const float u = W != 0.0f ? -(hit.distance + Dot(n, prev)) / W : 0.0f;
                q = prev + w * (std::min(std::max(u, 0.0f), 1.0f) * dt) + n * 0.00001f;
            }
        }
        else
        {
            const float e = Dot(n, ps.position[i]) + hit.distance;
            const float S = Dot(n, w);
            if (e > particleRadius || S == 0.0f)
            {
                ++i;
                continue;
            }
            // Shifts along w to where the particle is particleRadius from the plane: radius 0.5, e
            // = 0.2 and S = -2 give -0.15 seconds, back to distance 0.5.
            q = ps.position[i] + w * (-(e - particleRadius) / S);
        }
        // Reflect both the part past the plane and the velocity, damp them, scale the normal parts.
        Vector3f f = ps.position[i] - q;
        f = (f - n * (2.0f * Dot(n, f))) * dampFactor;
        Vector3f r = (w - n * (2.0f * Dot(n, w))) * dampFactor;
        // bounce scales the reflected normal part: of 4 units, a bounce of 0.5 keeps 2, 0 keeps
        // none and 2 makes 8. The tangential part is only damped.
        f = f - n * (Dot(n, f) * bounceFactor);
        r = r - n * (Dot(n, r) * bounceFactor);
        ps.position[i] = q + f;
        ps.velocity[i] = r - ps.animatedVelocity[i];
        // Runs after the bounce is written and before a possible kill, while slot i still holds
        // this particle.
        owner.EmitCollisionSubEmitters(ps, i);
        // With startLifetime 4 and energyLossOnCollision 0.25, each answered collision costs 1
        // second.
        ps.lifetime[i] -= ps.startLifetime[i] * energyLossOnCollision;
        if (ps.lifetime[i] < 0.0f || SqrMagnitude(ps.velocity[i] + ps.animatedVelocity[i]) < minKillSpeedSquared)
        {
            // Removal moves the last particle here: its hit record comes along.
            hits[i] = hits[ps.array_size() - 1];
            owner.KillParticleWithSubEmitters(ps, i);
            // i stays put so that the particle moved into this slot is handled too; the loop
            // condition rereads the shrunken size.
            continue;
        }
        ++i;
    }
}
