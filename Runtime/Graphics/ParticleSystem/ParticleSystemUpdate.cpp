// The particle simulation step: the Transform sample on the main thread, then sub-steps of
// at most 0.03 s that run the modules, age and move the particles and spawn new ones, the
// procedural replay and the bounds.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// Advances a particle system by a frame's time and derives its bounds and render data.
// PrepareUpdate must run first: it samples the transform, merges staged particles, enables
// optional arrays and caches the sub-emitters. Update then scales the time and hands it to
// UpdateSteps, which ages and moves existing particles before it spawns new ones; time shorter
// than a step stays in accumulatedDt for the next update. In replay mode the steps only record
// emissions, and ReplayEmits rebuilds the particles from those records in closed form.
const float kParticleSystemMaxStep = 0.03f;
// Steps shorter than this make Update return before it changes any particle.
const float kParticleSystemMinStep = 0.00001f;
// Deferred sub-emitter events kept per system and frame.
const size_t kParticleSystemMaxDeferredSubEmits = 1024;

Matrix4x4f ParticleSystemUpdateInverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    // A matrix that can't be inverted gives a default-constructed one instead of a partly written
    // result.
    if (!InvertAffineMatrix4x4(m.GetPtr(), out.GetPtr()))
        out = Matrix4x4f();
    return out;
}
}  // namespace

// Splits dt into equal steps no longer than the maximum, so that no short remainder is left over.
// For dt = 0.1, 0.1 / 0.03 rounds up to 4 and the step is 0.025. In fixed mode dt is ignored and
// the leftover time is carried by accumulatedDt.
float ParticleSystem::CalculateStepSize(float dt, bool fixedTimeStep)
{
    if (fixedTimeStep)
        return GetTimeManager().GetFixedDeltaTime();
    if (dt <= kParticleSystemMaxStep)
        return dt;
    return dt / std::ceil(dt / kParticleSystemMaxStep);
}

void ParticleSystem::PrepareUpdate(ParticleSystem& system, float dt, bool fixedTimeStep)
{
    ParticleSystemState& state = system.m_State;
    // Has to be read before localToWorld is overwritten below, as the emitter's velocity is the
    // difference between the two positions.
    const Vector3f previous = state.localToWorld.GetPosition();
    Vorna::GameObject* go = system.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
    if (transform != nullptr)
    {
        state.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        state.worldToLocal = ParticleSystemUpdateInverse(state.localToWorld);
        state.emitterScale = transform->GetWorldScaleLossy();
        // A move of 0.5 units in 0.02 s gives 25 units per second. Local-space particles already
        // follow the transform, so their emitter velocity is zero. While not playing, or with a
        // tiny dt, the last velocity is kept and the division avoided.
        if (state.playing && dt > 0.0001f)
            state.emitterVelocity = system.m_ReadOnlyState.moveWithTransform
                                        ? Vector3f(0.0f, 0.0f, 0.0f)
                                        : (transform->GetPosition() - previous) / dt;
    }
    // Takes in the particles that other systems' immediate sub-emits staged since the last merge,
    // so that this update simulates them too.
    MergeStagingBuffer(system.m_Particles, system.m_ParticlesStaging);
    // Before this update spawns anything, so that its new particles get their shape's axes.
    const ParticleSystemRenderer* renderer = system.GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderMesh)
        ParticleSystemRenderer::EnableAxesOfRotationRec(system);
    if (system.m_CollisionModule->GetEnabled())
        system.m_CollisionModule->PreparePlanes(system.m_ReadOnlyState, state);
    if (system.m_ExternalForcesModule->GetEnabled())
    {
        TimeManager* time = GetTimeManagerPtr();
        ExternalForcesModule::PrepareWindZones(state, time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0);
    }
    // The rotational speed array must exist in both lists, because particles pass from the staging
    // list into the main one.
    if (system.m_RotationModule->GetEnabled() || system.m_RotationBySpeedModule->GetEnabled())
    {
        system.m_Particles.SetUsesRotationalSpeed();
        system.m_ParticlesStaging.SetUsesRotationalSpeed();
    }
    if (system.m_SubModule->GetEnabled())
    {
        // Birth sub-emitters past the limit get no accumulator, and UpdateSubEmittersBirth leaves
        // them out.
        const int births = std::min<int>(system.m_SubModule->GetSubEmitterCount(SubModule::kSubEmitterBirth),
                                         ParticleSystemParticles::kMaxNumEmitAccumulators);
        if (births > 0)
        {
            system.m_Particles.SetUsesEmitAccumulator(births);
            system.m_ParticlesStaging.SetUsesEmitAccumulator(births);
        }
    }
    // Runs even when the module is disabled, which clears the data cached by an earlier update.
    const size_t subEmitters = system.CacheSubEmitters();
    if (state.deferSubEmits)
    {
        const size_t estimate = subEmitters == 0 ? 0 : EstimateEmissionCount(system, state, dt, fixedTimeStep);
        // Sized from the expected load and then capped: 2 sub-emitters with an estimate of 40 give
        // room for 80 events. Reserving here means that later pushes, which stop at this capacity,
        // don't have to grow the array.
        state.deferredSubEmitCapacity = std::min<size_t>(subEmitters * estimate, kParticleSystemMaxDeferredSubEmits);
        state.deferredSubEmits.resize_uninitialized(0);
        state.deferredSubEmits.reserve(state.deferredSubEmitCapacity);
    }
}

// Returns false and drops the event once the capacity set by PrepareUpdate is reached.
bool ParticleSystem::PushDeferredSubEmit(const SubEmitterEmitCommand& command)
{
    if (m_State.deferredSubEmits.size() >= m_State.deferredSubEmitCapacity)
        return false;
    m_State.deferredSubEmits.push_back(command);
    return true;
}

// Copies what the triggers need from each sub-emitter, so that counting particles during the steps
// doesn't read the other system's modules. The index in each list is the slot index from
// GetSubEmitters, which PlaybackDeferredSubEmits relies on to find the same target again.
size_t ParticleSystem::CacheSubEmitters()
{
    // Swapping with an empty vector also releases the storage, which clear() would keep.
    for (std::vector<ParticleSystemSubEmitterData>& data : m_SubEmitterData)
        std::vector<ParticleSystemSubEmitterData>().swap(data);
    if (!m_SubModule->GetEnabled())
        return 0;
    size_t total = 0;
    for (int kind = 0; kind < SubModule::kSubEmitterKinds; ++kind)
    {
        ParticleSystem* systems[SubModule::kSlotsPerKind];
        const int count = m_SubModule->GetSubEmitters(kind, systems);
        for (int i = 0; i < count; ++i)
        {
            ParticleSystem& sub = *systems[i];
            ParticleSystemSubEmitterData data;
            data.emission = sub.m_EmissionModule;
            data.startLifetime = sub.m_InitialModule.GetLifeTimeCurve().GetScalar();
            data.startDelay = sub.m_ReadOnlyState.startDelay;
            // A looping sub-emitter has no end, so the largest float keeps the birth window open
            // for the parent's whole life.
            data.lengthInSec = sub.m_ReadOnlyState.looping ? std::numeric_limits<float>::max()
                                                          : sub.m_ReadOnlyState.lengthInSec;
            data.system = &sub;
            m_SubEmitterData[kind].push_back(data);
            // A sub-emitter doesn't run its own per-step emission in UpdateSteps; its particles
            // come from the parent's events.
            sub.m_State.stopEmitting = true;
            sub.m_State.invalidateProcedural = true;
            sub.m_State.isSubEmitter = true;
        }
        total += size_t(count);
    }
    return total;
}

void ParticleSystem::Update(ParticleSystem& system, ParticleSystemParticles& ps, float dt, bool fixedTimeStep,
                            bool replayMode, int rayBudget)
{
    ParticleSystemState& state = system.m_State;
    const ParticleSystemReadOnlyState& roState = system.m_ReadOnlyState;
    state.rayBudget = rayBudget;
    // A negative speed counts as zero, so time never runs backwards.
    dt *= std::max(roState.speed, 0.0f);
    const float step = CalculateStepSize(dt, fixedTimeStep);
    // Written as a negated comparison so that a NaN step is rejected as well.
    if (!(step >= kParticleSystemMinStep))
        return;
    if (state.playing)
    {
        state.accumulatedDt += dt;
        // Emission by distance is done once for the whole accumulated time, not in each sub-step,
        // since the emitter's movement is known only per update. UpdateSteps skips this emission
        // type for the same reason.
        if (system.m_EmissionModule.GetEmissionDataType() == EmissionModule::kEmissionTypeDistance)
        {
            const float t0 = state.t;
            float t1 = t0 + state.accumulatedDt;
            // For a length of 5, t0 = 4.9 and 0.2 s accumulated, t1 wraps to 0.1 when looping and
            // stops at 5 otherwise.
            t1 = roState.looping ? std::fmod(t1, roState.lengthInSec) : std::min(t1, roState.lengthInSec);
            size_t rateCount = 0, count = 0;
            if (system.m_EmissionModule.GetEnabled())
                EmissionModule::Emit(state.emissionState, rateCount, count, system.m_EmissionModule,
                                     state.emitterVelocity, t0, t1, dt, roState.lengthInSec);
            system.SpawnParticles(ps, t0, t1, dt, rateCount, count, 0);
        }
        system.UpdateSteps(ps, 0, step, replayMode);
        // The steps above only added and aged records in this mode; the particles must be rebuilt
        // before the bounds can be taken from them.
        if (replayMode)
        {
            system.ReplayEmits();
            UpdateBounds(system, ps, state);
            return;
        }
    }
    UpdateBounds(system, ps, state);
}

void ParticleSystem::UpdateImmediate(ParticleSystem& system, float dt, bool fixedTimeStep, bool replayMode)
{
    // Without deferral, sub-emitter events spawn directly into their target's staging list during
    // the steps. It must be cleared before PrepareUpdate, which sets up the queue only when the
    // flag is set.
    system.m_State.deferSubEmits = false;
    PrepareUpdate(system, dt, fixedTimeStep);
    Update(system, system.m_Particles, dt, fixedTimeStep, replayMode, system.m_RayBudget);
    FinishUpdate(system);
}

void ParticleSystem::AdvanceTime(float step)
{
    ParticleSystemState& state = m_State;
    state.t += step;
    // Commands already queued grow older with the system. This happens at the start of a step, so
    // an event raised later in the same step starts its wait with the next one.
    for (SubEmitterEmitCommand& command : state.deferredSubEmits)
        command.timeSinceEvent += step;
    if (m_ReadOnlyState.looping)
    {
        if (state.t > m_ReadOnlyState.lengthInSec)
        {
            state.numLoops += 1;
            // Subtracting instead of resetting to zero keeps the overshoot: with a length of 5, t
            // = 4.99 and a step of 0.02 continue at 0.01. Each call wraps at most once.
            state.t -= m_ReadOnlyState.lengthInSec;
        }
    }
    else
        state.t = std::min(state.t, m_ReadOnlyState.lengthInSec);
}

void ParticleSystem::UpdateSteps(ParticleSystemParticles& ps, size_t startIndex, float step, bool replayMode)
{
    ParticleSystemState& state = m_State;
    // The start delay uses up time first. A delay of 0.05 with 0.08 accumulated becomes -0.03, so
    // 0.03 s is left to simulate and the delay ends at 0. The negative value must be read before
    // it is clamped.
    if (state.delayT > 0.0f)
    {
        state.delayT -= state.accumulatedDt;
        state.accumulatedDt = std::max(0.0f, -state.delayT);
        state.delayT = std::max(0.0f, state.delayT);
    }
    // A huge time (a script's speed, a long prewarm) would ask for more steps than a frame can
    // run, or for steps that no longer change the remaining time: the work is bounded and the
    // rest of the time dropped.
    const float wanted = state.accumulatedDt / step;
    // The number of whole steps still to run. Counted down below, it tells SpawnParticles how many
    // steps follow the current one; for a ratio of 3.2 the passes see 2, 1 and 0.
    size_t n = wanted < float(kMaxUpdateWork) ? size_t(wanted) : size_t(kMaxUpdateWork);
    size_t work = 0;
    while (state.accumulatedDt >= step)
    {
        // The cost of a step grows with the particles alive, so a full system reaches the limit
        // after fewer steps than an empty one.
        work += ps.array_size() + kStepWorkOverhead;
        if (work > size_t(kMaxUpdateWork))
        {
            state.accumulatedDt = 0.0f;
            break;
        }
        n = n > 0 ? n - 1 : 0;
        const float t0 = state.t;
        AdvanceTime(step);
        const float t1 = state.t;
        // Set before the emission test below, so the step that reaches the end of a non-looping
        // system no longer emits by rate or burst.
        if (!m_ReadOnlyState.looping && t1 >= m_ReadOnlyState.lengthInSec)
        {
            state.stopped = true;
            state.stopEmitting = true;
        }
        if (!replayMode)
        {
            // Modules write velocities first, then SimulateParticles ages and moves with them.
            // Birth events come after the aging because they work back from the reduced lifetime.
            // New particles are spawned after all this, as InitializeParticles already gives them
            // their share of the step.
            UpdateModules(ps, startIndex, ps.array_size(), step);
            SimulateParticles(ps, startIndex, step);
            if (m_SubModule->GetEnabled())
                UpdateSubEmittersBirth(ps, startIndex, ps.array_size(), step);
            if (m_CollisionModule->GetEnabled())
                m_CollisionModule->Update(m_ReadOnlyState, state, ps, startIndex, step, *this);
        }
        else
            for (ParticleSystemEmitReplay& record : state.emitReplay)
                record.m_AliveTime += step;
        if (m_EmissionModule.GetEmissionDataType() != EmissionModule::kEmissionTypeDistance && !state.stopEmitting)
        {
            size_t rateCount = 0, count = 0;
            if (m_EmissionModule.GetEnabled())
                EmissionModule::Emit(state.emissionState, rateCount, count, m_EmissionModule, state.emitterVelocity,
                                     t0, t1, step, m_ReadOnlyState.lengthInSec);
            if (!replayMode)
                SpawnParticles(ps, t0, t1, step, rateCount, count, n);
            else
                AddEmitReplay(t1, step, rateCount, count);
        }
        state.accumulatedDt -= step;
        // Done in every step, so particles staged during this step are simulated from the next one
        // on.
        MergeStagingBuffer(ps, m_ParticlesStaging);
    }
}

// Applies the enabled modules to the particles in [fromIndex, toIndex). The order matters because
// they work on the same particles in turn: the clamp comes after velocity and forces so that it
// limits their result. InitializeParticles calls this for one particle at a time with that
// particle's own partial step.
void ParticleSystem::UpdateModules(ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const
{
    m_InitialModule.Update(m_ReadOnlyState, m_State, ps, fromIndex, toIndex, dt);
    if (m_RotationModule->GetEnabled())
        m_RotationModule->Update(ps, fromIndex, toIndex);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->Update(m_ReadOnlyState, m_State, ps, fromIndex, toIndex);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->Update(m_ReadOnlyState, m_State, ps, fromIndex, toIndex, dt);
    if (m_ExternalForcesModule->GetEnabled())
        m_ExternalForcesModule->Update(m_ReadOnlyState, m_State, ps, fromIndex, toIndex, dt);
    if (m_ClampVelocityModule->GetEnabled())
        m_ClampVelocityModule->Update(m_ReadOnlyState, m_State, ps, fromIndex, toIndex);
    if (m_RotationBySpeedModule->GetEnabled())
        m_RotationBySpeedModule->Update(ps, fromIndex, toIndex);
}

void ParticleSystem::SimulateParticles(ParticleSystemParticles& ps, size_t fromIndex, float dt)
{
    for (size_t i = fromIndex; i < ps.array_size();)
    {
        // After a kill the index stays put, because the last particle has moved into the slot and
        // hasn't been aged yet. A lifetime of exactly 0 survives this step.
        ps.lifetime[i] -= dt;
        if (ps.lifetime[i] < 0.0f)
            KillParticleWithSubEmitters(ps, i);
        else
            ++i;
    }
    // Taken after the kills, so only survivors move; death sub-emitters therefore fire from the
    // position before this step's movement.
    const size_t count = ps.array_size();
    for (size_t i = fromIndex; i < count; ++i)
        ps.position[i] += (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
    if (ps.usesRotationalSpeed)
        for (size_t i = fromIndex; i < count; ++i)
            ps.rotation[i] += ps.rotationalSpeed[i] * dt;
}

size_t ParticleSystem::GetParticleCapacity() const
{
    // A negative setting becomes 0, and the hard limit keeps the value within range for a script
    // that sets a huge one.
    return size_t(std::min(std::max(m_InitialModule.GetMaxNumParticles(), 0), int(kMaxParticleCount)));
}

void ParticleSystem::SpawnParticles(ParticleSystemParticles& ps, float, float t1, float dt, size_t rateCount,
                                    size_t count, size_t n)
{
    if (count == 0)
        return;
    const size_t old = ps.array_size();
    const size_t cap = GetParticleCapacity();
    // Above the cap (lowered by a script) nothing is spawned and nothing is dropped.
    const size_t newCount = std::min(old + count, cap);
    if (newCount <= old)
        return;
    ps.ArrayResize(newCount);
    // A growth that failed leaves the arrays as they were: nothing is started past them.
    if (ps.array_size() != newCount || ps.lifetime.size() != newCount || ps.startLifetime.size() != newCount)
    {
        ps.ArrayResize(old);
        return;
    }
    // Local-space systems spawn around their own origin, world-space ones at the current
    // transform.
    const Matrix4x4f emission = m_ReadOnlyState.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    InitializeParticles(ps, old, dt, t1, rateCount, n, emission, m_State.emissionState, m_State.emitterVelocity);
}

// Starts the particles from first to the end of the array and gives each the part of the step it
// has already lived. Shared by normal emission and sub-emitter commands, which pass their own
// matrix, emission state and velocity. The caller must have grown the arrays beforehand.
void ParticleSystem::InitializeParticles(ParticleSystemParticles& ps, size_t first, float dt, float t1,
                                         size_t rateCount, size_t n, const Matrix4x4f& emission,
                                         const ParticleSystemEmissionState& emissionState,
                                         const Vector3f& emitterVelocity)
{
    m_InitialModule.Start(m_ReadOnlyState, m_State, ps, emission, first, t1);
    if (m_ShapeModule.GetEnabled())
        m_ShapeModule.Start(m_ReadOnlyState, m_State, ps, emission, first);
    const float normalizedT = t1 / m_ReadOnlyState.lengthInSec;
    const size_t count = ps.array_size();
    for (size_t i = first; i < count; ++i)
    {
        // Drawn from the particle's own seed, so the same seed gives the same speed; ReplayEmits
        // uses the same offset to match.
        const float r = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemStartSpeedRandomOffset);
        ps.velocity[i] *= m_InitialModule.GetSpeedCurve().Evaluate(normalizedT, r);
        ps.velocity[i] += emitterVelocity * m_InitialModule.GetInheritVelocity();
    }
    // k counts the new particles in birth order; a killed one is replaced by the last.
    size_t k = 0;
    for (size_t i = first; i < ps.array_size(); ++k)
    {
        // The fraction of the step a rate-based particle has lived. With an accumulator of 0.5 and
        // a spacing of 0.25, the first three get 0.125, 0.375 and 0.625. Particles at or past
        // rateCount come from bursts and start with age 0.
        float f = k < rateCount ? (emissionState.m_ToEmitAccumulator + float(k)) * emissionState.m_ParticleSpacing : 0.0f;
        f = std::min(std::max(f, 0.0f), 1.0f);
        const float age = f * dt;
        UpdateModules(ps, i, i + 1, age);
        // The transform was sampled for the end of the update, so the particle is moved back to
        // where the emitter was at its birth. At 10 units per second, f = 0.5, n = 2 and dt =
        // 0.02, that is 10 * 2.5 * 0.02 = 0.5 units.
        ps.position[i] -= emitterVelocity * ((f + float(n)) * dt);
        ps.lifetime[i] -= age;
        // A very short life can end within its first partial step; such a particle still fires its
        // death sub-emitters.
        if (ps.lifetime[i] >= 0.0f)
        {
            ps.position[i] += (ps.velocity[i] + ps.animatedVelocity[i]) * age;
            if (ps.usesRotationalSpeed)
                ps.rotation[i] += ps.rotationalSpeed[i] * age;
            ++i;
        }
        else
            KillParticleWithSubEmitters(ps, i);
    }
    if (m_SubModule->GetEnabled())
        UpdateSubEmittersBirth(ps, first, ps.array_size(), dt);
}

void ParticleSystem::AddEmitReplay(float t1, float step, size_t rateCount, size_t count)
{
    // The cap applies to all records together, so a new one gets only the room left: with 90
    // recorded and a cap of 100, a request for 20 is stored as 10.
    size_t total = 0;
    for (const ParticleSystemEmitReplay& record : m_State.emitReplay)
        total += record.m_ParticlesToEmit;
    const size_t limit = std::min(total + count, GetParticleCapacity());
    if (limit <= total)
        return;
    ParticleSystemEmitReplay record;
    record.m_Time = t1;
    record.m_AliveTime = 0.0f;
    record.m_EmissionOffset = m_State.emissionState.m_ToEmitAccumulator;
    // Converted from a fraction of a step to seconds, since the step length isn't stored: a
    // spacing of 0.25 and a step of 0.02 give 0.005 s.
    record.m_EmissionGap = m_State.emissionState.m_ParticleSpacing * step;
    record.m_ParticlesToEmit = UInt32(limit - total);
    record.m_NumContinuous = UInt32(rateCount);
    m_State.emitReplay.push_back(record);
}

// Rebuilds m_Particles from scratch out of the emission records, without stepping through the time
// in between. Records with no living particles are removed on the way.
void ParticleSystem::ReplayEmits()
{
    ParticleSystemParticles& ps = m_Particles;
    // The records hold at most the cap together: reserved at once, since the arrays grow by
    // exactly what they are asked for and one particle at a time would copy them every time.
    size_t total = 0;
    for (const ParticleSystemEmitReplay& record : m_State.emitReplay)
        total += record.m_ParticlesToEmit;
    ps.ArrayResize(std::min(total, GetParticleCapacity()));
    ps.ArrayResize(0);
    const Matrix4x4f emission = m_ReadOnlyState.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    const Vector3f g = m_InitialModule.GetGravity(m_ReadOnlyState, m_State);
    for (size_t j = 0; j < m_State.emitReplay.size();)
    {
        const ParticleSystemEmitReplay& record = m_State.emitReplay[j];
        const size_t first = ps.array_size();
        m_InitialModule.StartFromRecord(m_ReadOnlyState, m_State, ps, record);
        if (m_ShapeModule.GetEnabled())
            m_ShapeModule.Start(m_ReadOnlyState, m_State, ps, emission, first);
        const float normalizedT = record.m_Time / m_ReadOnlyState.lengthInSec;
        for (size_t i = first; i < ps.array_size(); ++i)
        {
            const float r = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemStartSpeedRandomOffset);
            ps.velocity[i] *= m_InitialModule.GetSpeedCurve().Evaluate(normalizedT, r);
            // StartFromRecord stored lifetime = startLifetime − age.
            const float age = ps.startLifetime[i] - ps.lifetime[i];
            // Constant acceleration in closed form. With a start velocity of 10 up, gravity of 10
            // down and an age of 1 s, the particle has risen 5 and its velocity is 0. The position
            // must come first, because it needs the start velocity.
            ps.position[i] += ps.velocity[i] * age + g * (0.5f * age * age);
            ps.velocity[i] += g * age;
        }
        // The record added nothing, so the last record takes its place and j stays to handle that
        // one. The order of the records may change.
        if (ps.array_size() == first)
        {
            m_State.emitReplay[j] = m_State.emitReplay.back();
            m_State.emitReplay.pop_back();
        }
        else
            ++j;
    }
    // The whole lives of the rebuilt particles in closed form.
    if (m_RotationModule->GetEnabled())
        m_RotationModule->UpdateProcedural(ps);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->UpdateProcedural(m_ReadOnlyState, m_State, ps);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->UpdateProcedural(m_ReadOnlyState, m_State, ps);
}

void ParticleSystem::UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& ps,
                                  ParticleSystemState& state)
{
    const size_t count = ps.array_size();
    if (count == 0)
    {
        // An empty system gets a point at the origin, without the size margin added below.
        state.minMaxAABB = MinMaxBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    MinMaxBounds bounds;
    const InitialModule& initial = system.m_InitialModule;
    // Procedural bounds come from curve ranges instead of current positions, so they cover the
    // whole life of a particle.
    if (system.IsProcedural())
    {
        const float lifetime = initial.GetLifeTimeCurve().FindMinMax().y;
        const Vector2f speed = initial.GetSpeedCurve().FindMinMax();
        // Without a shape, particles travel along z. Speeds from 2 to 5 and a longest life of 3
        // reach z = 6 to 15, and the origin extends that to 0 to 15.
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, 0.0f));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, speed.x * lifetime));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, speed.y * lifetime));
        if (system.m_ShapeModule.GetEnabled())
        {
            bounds.Init();
            system.m_ShapeModule.CalculateProceduralBounds(bounds, state.emitterScale, speed.x * lifetime,
                                                           speed.y * lifetime);
        }
        const Vector3f offset = initial.GetGravity(system.m_ReadOnlyState, state) * (0.5f * lifetime * lifetime);
        // Gravity's shift grows from zero to its full value during the life, so each axis is
        // extended on one side only. Gravity of -10 over 2 s gives -20, which lowers the minimum
        // and leaves the maximum alone.
        for (int axis = 0; axis < 3; ++axis)
        {
            if (offset[axis] > 0.0f)
                bounds.m_Max[axis] += offset[axis];
            else
                bounds.m_Min[axis] += offset[axis];
        }
        // The ranges the velocity and force over the longest life can add.
        MinMaxBounds reach;
        if (system.m_VelocityModule->GetEnabled())
        {
            system.m_VelocityModule->CalculateProceduralBounds(reach, state.localToWorld, lifetime);
            // Minimum is added to minimum and maximum to maximum, so the box covers every
            // combination of the two ranges.
            bounds.m_Min += reach.m_Min;
            bounds.m_Max += reach.m_Max;
        }
        if (system.m_ForceModule->GetEnabled())
        {
            system.m_ForceModule->CalculateProceduralBounds(reach, state.localToWorld, lifetime);
            bounds.m_Min += reach.m_Min;
            bounds.m_Max += reach.m_Max;
        }
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            bounds.Encapsulate(ps.position[i]);
        // Stretched particles reach back along their velocity by the renderer's length terms.
        const ParticleSystemRenderer* renderer = system.GetRenderer();
        if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderStretch)
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
                const float speedSquared = SqrMagnitude(v);
                // Nearly still particles are skipped: the division by speed would blow up, and
                // their tail has no clear direction.
                if (speedSquared > 0.00001f)
                    bounds.Encapsulate(ps.position[i] - ps.velocity[i] * (ps.size[i] * renderer->GetLengthScale() /
                                                                              std::sqrt(speedSquared) +
                                                                          renderer->GetVelocityScale()));
            }
    }
    const float sizeMax = const_cast<InitialModule&>(initial).GetSizeCurve().FindMinMax().y;
    // Particles have extent around their position, so the box grows by the larger of the two
    // values; a largest size of 2 gives at least 1.42 on every side.
    const float margin = std::max(state.maxSize, 0.71f * sizeMax);
    const Vector3f grow(margin, margin, margin);
    state.minMaxAABB = MinMaxBounds(bounds.m_Min - grow, bounds.m_Max + grow);
}

// Fills the render arrays for [from, to), which must already hold that many entries. The modules
// change the copies, so the particles keep their base colour and size and the effects don't build
// up from frame to frame.
void ParticleSystem::EvaluateRenderData(const ParticleSystemParticles& ps, ParticleSystemRenderData& data,
                                        size_t from, size_t to) const
{
    for (size_t i = from; i < to; ++i)
    {
        data.color[i] = ps.color[i];
        data.size[i] = ps.size[i];
    }
    if (m_ColorModule->GetEnabled())
        m_ColorModule->Update(ps, data.color, from, to);
    if (m_ColorBySpeedModule->GetEnabled())
        m_ColorBySpeedModule->Update(ps, data.color, from, to);
    if (m_SizeModule->GetEnabled())
        m_SizeModule->Update(ps, data.size, from, to);
    if (m_SizeBySpeedModule->GetEnabled())
        m_SizeBySpeedModule->Update(ps, data.size, from, to);
    // Swaps red and blue only after both colour modules have run, as they work on the unswapped
    // order.
    if (gGraphicsCaps.needsToSwizzleVertexColors)
        for (size_t i = from; i < to; ++i)
            std::swap(data.color[i].r, data.color[i].b);
    // A null pointer means that no frames are wanted. Otherwise they are written even without the
    // module, so no entry stays uninitialised.
    if (data.frames != nullptr)
    {
        if (m_UVModule->GetEnabled())
            m_UVModule->Update(ps, data.frames, from, to);
        else
            for (size_t i = from; i < to; ++i)
                data.frames[i] = 0.0f;
    }
}

// Adds up the particles alive after each step, which bounds how often sub-emitters may be
// triggered. Starting from 10 particles with two steps that emit 3 each, the sums are 13 and 29,
// and the result is 29 + 5 + 16 = 50. Deaths aren't subtracted.
size_t ParticleSystem::EstimateEmissionCount(const ParticleSystem& system, const ParticleSystemState& state, float dt,
                                             bool fixedTimeStep)
{
    const float step = CalculateStepSize(dt, fixedTimeStep);
    const ParticleSystemReadOnlyState& roState = system.m_ReadOnlyState;
    size_t total = 0;
    size_t running = system.GetParticleCount();
    if (!(step >= kParticleSystemMinStep))
        return total + 5 + running;
    // A separate state, so that estimating doesn't use up the system's real emission fraction.
    ParticleSystemEmissionState scratch;
    float remaining = dt;
    float t = state.t;
    while (remaining >= step)
    {
        remaining -= step;
        float t1 = t + (dt - remaining);
        float length = step;
        if (roState.looping)
            t1 = std::fmod(t1, roState.lengthInSec);
        else
        {
            t1 = std::min(t1, roState.lengthInSec);
            length = t1 - t;
        }
        size_t rateCount = 0, count = 0;
        if (system.m_EmissionModule.GetEnabled())
            EmissionModule::Emit(scratch, rateCount, count, system.m_EmissionModule, Vector3f(0.0f, 0.0f, 0.0f), t, t1,
                                 length, roState.lengthInSec);
        running += count;
        total += running;
        t = t1;
    }
    return total + 5 + running;
}
