/*
 * Turns the scene's wind zones into velocity changes on particles, in three steps that share
 * state.windZones. PrepareWindZones asks the installed callback for the zones and stores a compact
 * record of each, with its pulse already folded into the strength. Update then reads those records
 * and adds to ps.velocity, so it has to run after the preparation and before FreeWindZones
 * releases the array. The records stay in world space, and Update converts them when the system
 * simulates in local space.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

namespace
{
ParticleSystemWindZoneFunction s_WindZoneFunction = nullptr;
}

void SetParticleSystemWindZoneFunction(ParticleSystemWindZoneFunction function) { s_WindZoneFunction = function; }

void ExternalForcesModule::PrepareWindZones(ParticleSystemState& state, double time)
{
    // Emptied before the callback test, so records of an earlier preparation cannot survive when
    // no callback is installed; Update then returns at once.
    state.windZones.resize_uninitialized(0);
    if (s_WindZoneFunction == nullptr)
        return;
    dynamic_array<ParticleSystemWindZone> zones(kMemParticlesTemp);
    s_WindZoneFunction(zones);
    state.windZones.reserve(zones.size());
    const float phase0 = float(time) * 3.1415927f;
    for (const ParticleSystemWindZone& zone : zones)
    {
        // At frequency 1 the phase grows by pi per second, so the middle cosine below repeats
        // every 2 seconds.
        const float phase = zone.windPulseFrequency * phase0;
        // The three cosines keep the pulse within about -1 to 1. At time 0 it is 0.999, so
        // windMain 2 with magnitude 0.5 gives a strength of 2 * 1.4995 = 2.999.
        const float pulse = (std::cos(0.375f * phase) + std::cos(phase) + std::cos(0.05f * phase)) * 0.333f;
        WindZoneRecord record;
        record.position = zone.position;
        record.direction = zone.direction;
        record.mode = zone.mode;
        record.radius = zone.radius;
        record.strength = zone.windMain * (1.0f + zone.windPulseMagnitude * pulse);
        state.windZones.push_back(record);
    }
}

void ExternalForcesModule::FreeWindZones(ParticleSystemState& state) { state.windZones.clear_dealloc(); }

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                  ParticleSystemParticles& ps, size_t from, size_t to, float dt) const
{
    if (state.windZones.empty())
        return;
    Matrix4x4f m;
    if (roState.moveWithTransform)
        InvertAffineMatrix4x4(state.localToWorld.GetPtr(), m.GetPtr());
    const AABB bounds(state.minMaxAABB.GetCenter(), state.minMaxAABB.GetExtent());
    for (const WindZoneRecord& zone : state.windZones)
    {
        const Vector3f p = m.MultiplyPoint3(zone.position);
        const Vector3f d = m.MultiplyVector3(zone.direction);
        // The multiplier belongs to the module instance, so it is applied here and not in the
        // static preparation.
        const float s = zone.strength * multiplier;
        if (zone.mode == 1)
        {
            // One test per zone against the particle bounds spares the whole loop when the sphere
            // cannot reach them.
            if (!IntersectAABBSphere(bounds, Sphere(p, zone.radius)))
                continue;
            for (size_t i = from; i < to; ++i)
            {
                const Vector3f v = p - ps.position[i];
                // k is the distance as a fraction of the radius, and the push fades with 1 - k *
                // k: at distance 5 in radius 10, k is 0.5 and 0.75 of the strength is left. From
                // the radius outwards k is 1 and the push is zero, as it is for a radius of 0,
                // which must not be divided by.
                const float k = zone.radius > 0.0f ? std::min(std::max(Magnitude(v) / zone.radius, 0.0f), 1.0f) : 1.0f;
                ps.velocity[i] += NormalizeSafe(v) * (s * (1.0f - k * k) * dt);
            }
        }
        else if (zone.mode == 0)
        {
            const Vector3f push = d * s * dt;
            for (size_t i = from; i < to; ++i)
                ps.velocity[i] += push;
        }
    }
}
