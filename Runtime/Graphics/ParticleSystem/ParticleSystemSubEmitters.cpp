// Sub-emitters: the birth, collision and death triggers of a parent's particles, the deferred
// queue of job updates and the spawning of a command's particles into the sub-emitter.
#include <algorithm>
#include <climits>
#include <cmath>
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"

// Turns events in a parent particle's life into particles of another system. The birth, collision
// and death triggers all go through EmitFromParticle, which counts the particles due and packs a
// world-space position, velocity and emission state into a command. With deferSubEmits set the
// command is queued, and PlaybackDeferredSubEmits later spawns it into the target's main list;
// otherwise EmitFromCommand runs at once and fills the target's staging list. Birth triggers carry
// a fraction per particle and slot from step to step, while collisions and deaths start from a
// fresh state.
void ParticleSystem::EmitFromParticle(ParticleSystemEmissionState& emission, const ParticleSystemSubEmitterData& entry,
                                      int kind, int k, const ParticleSystemParticles& ps, size_t i, float t0, float dt,
                                      float duration)
{
    Vector3f position = ps.position[i];
    Vector3f velocity = ps.velocity[i] + ps.animatedVelocity[i];
    // A system that moves with its transform keeps its particles in local space, while the command
    // must be in world space because the target may have a different transform.
    if (m_ReadOnlyState.moveWithTransform)
    {
        position = m_State.localToWorld.MultiplyPoint3(position);
        velocity = m_State.localToWorld.MultiplyVector3(velocity);
    }
    const float t1 = std::min(t0 + dt, duration);
    size_t rateCount = 0;
    const size_t count =
        EmissionModule::CalculateEmitCount(emission, rateCount, entry.emission, velocity, t0, t1, dt, duration);
    if (count == 0)
        return;
    SubEmitterEmitCommand command;
    command.emissionGap = emission.m_ParticleSpacing;
    command.emissionRemainder = emission.m_ToEmitAccumulator;
    command.position = position;
    command.velocity = velocity;
    command.kind = kind;
    command.subEmitterIndex = k;
    command.particleCount = int(std::min<size_t>(count, size_t(INT_MAX)));
    command.rateCount = int(std::min<size_t>(rateCount, size_t(INT_MAX)));
    command.stepLength = dt;
    command.emissionTime = t0;
    command.timeSinceEvent = 0.0f;
    if (m_State.deferSubEmits)
        PushDeferredSubEmit(command);  // dropped when the queue is full
    else if (entry.system != nullptr)
        EmitFromCommand(*entry.system, command, true);
}

void ParticleSystem::UpdateSubEmittersBirth(ParticleSystemParticles& ps, size_t from, size_t to, float dt)
{
    const std::vector<ParticleSystemSubEmitterData>& births = m_SubEmitterData[SubModule::kSubEmitterBirth];
    // Each birth slot needs its own accumulator array in the particles. PrepareUpdate caps how
    // many are enabled, and slots past that number emit nothing.
    const int accumulators = std::min<int>(int(births.size()), ps.numEmitAccumulators);
    for (int k = 0; k < accumulators; ++k)
    {
        const ParticleSystemSubEmitterData& entry = births[size_t(k)];
        for (size_t i = from; i < std::min(to, ps.array_size()); ++i)
        {
            // Lifetime was already reduced for this step, so dt is taken off again to get the age
            // at the step's start. With startLifetime 5, lifetime 4.9, dt 0.02 and startDelay
            // 0.05, a is 0.1 - 0.02 - 0.05 = 0.03. A particle born within the step is younger than
            // dt and is clamped to age 0 before the delay is subtracted.
            const float a = std::max(ps.startLifetime[i] - ps.lifetime[i] - dt, 0.0f) - entry.startDelay;
            if (!(a >= 0.0f && a < entry.lengthInSec))
                continue;
            ParticleSystemEmissionState emission;
            emission.m_ToEmitAccumulator = ps.emitAccumulator[k][i];
            EmitFromParticle(emission, entry, SubModule::kSubEmitterBirth, k, ps, i, a, dt, entry.lengthInSec);
            // Written back even when nothing was emitted, so that fractions of a particle can add
            // up over several steps.
            ps.emitAccumulator[k][i] = emission.m_ToEmitAccumulator;
        }
    }
}

void ParticleSystem::EmitCollisionSubEmitters(const ParticleSystemParticles& ps, size_t i)
{
    const std::vector<ParticleSystemSubEmitterData>& collisions = m_SubEmitterData[SubModule::kSubEmitterCollision];
    for (size_t k = 0; k < collisions.size(); ++k)
    {
        // A new state for every hit: no fraction carries over from one collision to the next.
        ParticleSystemEmissionState emission;
        EmitFromParticle(emission, collisions[k], SubModule::kSubEmitterCollision, int(k), ps, i, 0.0f, 0.0001f, 1.0f);
    }
}

void ParticleSystem::KillParticleWithSubEmitters(ParticleSystemParticles& ps, size_t i)
{
    const std::vector<ParticleSystemSubEmitterData>& deaths = m_SubEmitterData[SubModule::kSubEmitterDeath];
    for (size_t k = 0; k < deaths.size(); ++k)
    {
        // A window of 0.0001 s at the start of the sub-emitter's timeline: its bursts at time 0 fire.
        ParticleSystemEmissionState emission;
        EmitFromParticle(emission, deaths[k], SubModule::kSubEmitterDeath, int(k), ps, i, 0.0f, 0.0001f, 1.0f);
    }
    // Must come last, since the sub-emitters above read the particle's position and velocity at
    // index i, and the kill puts another particle there.
    ps.KillParticle(i);
}

void ParticleSystem::EmitFromCommand(ParticleSystem& target, const SubEmitterEmitCommand& command, bool intoStaging)
{
    const int n = command.particleCount;
    if (n <= 0)
        return;
    const Vector3f d = NormalizeSafe(command.velocity);
    const float c = std::fabs(Dot(d, Vector3f(0.0f, 0.0f, 1.0f)));
    // Blends the up vector away from the direction of travel so that the two never become
    // parallel. Travel along z gives c = 1 and up = y; travel along x gives c = 0 and up = z.
    const Vector3f up = Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - c) + Vector3f(0.0f, 1.0f, 0.0f) * c;
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    if (!LookRotationToQuaternion(d, up, &q))
        q = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix4x4f m;
    m.SetTRS(command.position, q, Vector3f(1.0f, 1.0f, 1.0f));
    Vector3f velocity = command.velocity;
    // A target that moves with its transform stores local particles, so both the spawn matrix and
    // the inherited velocity are brought into its space.
    if (target.m_ReadOnlyState.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices4x4(&target.m_State.worldToLocal, &m, &local);
        m = local;
        velocity = target.m_State.worldToLocal.MultiplyVector3(velocity);
    }
    float t = command.emissionTime;
    if (target.m_ReadOnlyState.looping)
        t = std::fmod(t, target.m_ReadOnlyState.lengthInSec);
    ParticleSystemParticles& ps = intoStaging ? target.m_ParticlesStaging : target.m_Particles;
    const size_t cap = target.GetParticleCapacity();
    size_t first = ps.array_size();
    const size_t count = std::min(first + size_t(n), cap);
    first = std::min(first, count);
    if (count > ps.array_size())
        ps.ArrayResize(count);
    // Leaves when the growth failed, and also when the target already held more than its cap: with
    // 10 particles and a cap of 8, count and first are both 8, the size is still 10 and nothing is
    // spawned.
    if (ps.array_size() != std::max(count, first) || ps.lifetime.size() != ps.array_size())
        return;
    // Rebuilds the spacing and remainder captured at the event, from which InitializeParticles
    // spreads the rate-based particles over the step.
    ParticleSystemEmissionState emission;
    emission.m_ParticleSpacing = command.emissionGap;
    emission.m_ToEmitAccumulator = command.emissionRemainder;
    target.InitializeParticles(ps, first, command.stepLength, t, size_t(std::max(command.rateCount, 0)), 0, m, emission,
                               velocity);
    if (first == 0)
        target.StartPlayingForEmit();
    // Catch up by whole fixed steps for the time the event waited in the queue.
    TimeManager* time = GetTimeManagerPtr();
    const float fixed = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    // Bounded like a frame's steps: a huge wait would never count down.
    size_t steps = 0;
    // With a wait of 0.05 s and a fixed step of 0.02 s two steps run and the last 0.01 s is
    // ignored. Commands that were not queued have a wait of 0 and skip the loop.
    if (fixed > 0.0001f)
        for (float remaining = command.timeSinceEvent;
             remaining >= fixed && steps < size_t(kMaxUpdateWork / kStepWorkOverhead); remaining -= fixed, ++steps)
        {
            // Read again for every step because particles may die in SimulateParticles; the loop
            // ends once none of the new ones are left.
            const size_t end = ps.array_size();
            if (first >= end)
                break;
            target.UpdateModules(ps, first, end, fixed);
            target.SimulateParticles(ps, first, fixed);
            if (target.m_SubModule->GetEnabled())
                target.UpdateSubEmittersBirth(ps, first, ps.array_size(), fixed);
            if (target.m_CollisionModule->GetEnabled())
                target.m_CollisionModule->Update(target.m_ReadOnlyState, target.m_State, ps, first, fixed, target);
        }
}

void ParticleSystem::PlaybackDeferredSubEmits()
{
    for (const SubEmitterEmitCommand& command : m_State.deferredSubEmits)
    {
        // The target is looked up again by kind and slot instead of through a stored pointer, so a
        // slot that is now empty or out of range drops its command.
        ParticleSystem* systems[SubModule::kSlotsPerKind] = {};
        const int count = m_SubModule->GetSubEmitters(command.kind, systems);
        if (command.subEmitterIndex >= 0 && command.subEmitterIndex < count && systems[command.subEmitterIndex] != nullptr)
            EmitFromCommand(*systems[command.subEmitterIndex], command, false);
    }
    m_State.deferredSubEmits.resize_uninitialized(0);
}
