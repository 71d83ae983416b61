// The particle system component: construction, transfer, playback and script access.
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(ParticleSystem)
INSTANTIATE_TEMPLATE_TRANSFER(ParticleSystem)

namespace
{
// Gives null both without a GameObject and without a Transform; each caller picks its own
// fallback.
Transform* ParticleSystemTransformOf(const Vorna::Component& component)
{
    Vorna::GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
}

// The Transform's local-to-world matrix without scale (identity without a Transform).
Matrix4x4f ParticleSystemLocalToWorld(const Vorna::Component& component)
{
    Transform* transform = ParticleSystemTransformOf(component);
    return transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f();
}

Matrix4x4f ParticleSystemInverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    // A matrix that cannot be inverted gives the identity, whatever the failed call left in out.
    if (!InvertAffineMatrix4x4(m.GetPtr(), out.GetPtr()))
        out = Matrix4x4f();
    return out;
}

// A prewarm emission walk ends after this many fixed steps (hours of simulated time).
const size_t kMaxPrewarmEmissionSteps = size_t(1) << 20;

float ParticleSystemFixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}
}  // namespace

// The modules created here belong to the component until its destructor. A list index of -1 stands
// for a system that is not registered, which lets the destructor skip the wait for jobs.
ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_JobDeltaTime(1.0f), m_LastCollisionQuality(0), m_CollisionFrameInterval(0),
      m_CollisionCountdown(0), m_RayBudget(0), m_ListIndex(-1)
{
    m_SizeModule = new SizeModule();
    m_RotationModule = new RotationModule();
    m_ColorModule = new ColorModule();
    m_UVModule = new UVModule();
    m_VelocityModule = new VelocityModule();
    m_ForceModule = new ForceModule();
    m_ExternalForcesModule = new ExternalForcesModule();
    m_ClampVelocityModule = new ClampVelocityModule();
    m_SizeBySpeedModule = new SizeBySpeedModule();
    m_RotationBySpeedModule = new RotationBySpeedModule();
    m_ColorBySpeedModule = new ColorBySpeedModule();
    m_CollisionModule = new CollisionModule();
    m_SubModule = new SubModule();
}

ParticleSystem::~ParticleSystem()
{
    // Update jobs may still read the modules of a registered system, so they finish before the
    // deletes below.
    if (m_ListIndex >= 0)
        SyncJobs();
    RemoveFromManager();
    delete m_SizeModule;
    delete m_RotationModule;
    delete m_ColorModule;
    delete m_UVModule;
    delete m_VelocityModule;
    delete m_ForceModule;
    delete m_ExternalForcesModule;
    delete m_ClampVelocityModule;
    delete m_SizeBySpeedModule;
    delete m_RotationBySpeedModule;
    delete m_ColorBySpeedModule;
    delete m_CollisionModule;
    delete m_SubModule;
}

// Runs the same module clamps that TransferModules applies on reading, together with those of the
// base class and m_ReadOnlyState.
void ParticleSystem::CheckConsistency()
{
    Super::CheckConsistency();
    m_ReadOnlyState.CheckConsistency();
    m_InitialModule.CheckConsistency();
    m_ShapeModule.CheckConsistency();
    m_EmissionModule.CheckConsistency();
    m_UVModule->CheckConsistency();
    m_ClampVelocityModule->CheckConsistency();
    m_SizeBySpeedModule->CheckConsistency();
    m_RotationBySpeedModule->CheckConsistency();
    m_ColorBySpeedModule->CheckConsistency();
    m_CollisionModule->CheckConsistency();
}

// The order of the calls is the order in which the modules are stored, so moving one changes the
// layout for any transfer that goes by position. Clamps run only on reading, right after their own
// module, so that later steps see values in range.
template<class TransferFunction>
void ParticleSystem::TransferModules(TransferFunction& transfer)
{
    transfer.Transfer(m_InitialModule, InitialModule::GetTypeString());
    if (transfer.IsReading())
        m_InitialModule.CheckConsistency();
    transfer.Transfer(m_ShapeModule, ShapeModule::GetTypeString());
    if (transfer.IsReading())
        m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, EmissionModule::GetTypeString());
    if (transfer.IsReading())
        m_EmissionModule.CheckConsistency();
    transfer.Transfer(*m_SizeModule, SizeModule::GetTypeString());
    transfer.Transfer(*m_RotationModule, RotationModule::GetTypeString());
    transfer.Transfer(*m_ColorModule, ColorModule::GetTypeString());
    transfer.Transfer(*m_UVModule, UVModule::GetTypeString());
    if (transfer.IsReading())
        m_UVModule->CheckConsistency();
    transfer.Transfer(*m_VelocityModule, VelocityModule::GetTypeString());
    transfer.Transfer(*m_ForceModule, ForceModule::GetTypeString());
    transfer.Transfer(*m_ExternalForcesModule, ExternalForcesModule::GetTypeString());
    transfer.Transfer(*m_ClampVelocityModule, ClampVelocityModule::GetTypeString());
    if (transfer.IsReading())
        m_ClampVelocityModule->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeedModule, SizeBySpeedModule::GetTypeString());
    if (transfer.IsReading())
        m_SizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeedModule, RotationBySpeedModule::GetTypeString());
    if (transfer.IsReading())
        m_RotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeedModule, ColorBySpeedModule::GetTypeString());
    if (transfer.IsReading())
        m_ColorBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_CollisionModule, CollisionModule::GetTypeString());
    if (transfer.IsReading())
        m_CollisionModule->CheckConsistency();
    transfer.Transfer(*m_SubModule, SubModule::GetTypeString());
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    m_ReadOnlyState.Transfer(transfer);
    TransferModules(transfer);
    if (transfer.IsReading())
    {
        // Runs after the modules' own clamps because it looks for what they let through, and
        // before CheckSupportsProcedural, which should judge the final values.
        LimitDamagedStoredValues();
        m_State.supportsProcedural = CheckSupportsProcedural();
        // Particles already alive may not fit the values just read, so the closed form stays off
        // until AwakeFromLoad or ResetCycle clears the flag.
        m_State.invalidateProcedural = true;
    }
}

void ParticleSystem::LimitDamagedStoredValues()
{
    // Values the ordinary clamps let through but under which a frame would never end: an
    // infinite or enormous speed (steps that change nothing), a cap beyond what a system holds
    // (allocations that fail on every step), an infinite rate.
    const char* damaged = nullptr;
    float& speed = m_ReadOnlyState.speed;
    // Written as a negated comparison so that NaN is caught too; a plain test for greater would
    // let it pass.
    if (!(speed <= kMaxStoredPlaybackSpeed))
    {
        damaged = "playback speed";
        speed = kMaxStoredPlaybackSpeed;
    }
    if (m_InitialModule.GetMaxNumParticles() > int(kMaxParticleCount))
    {
        // The message names only the first damaged value found, although each of them is limited.
        damaged = damaged != nullptr ? damaged : "particle cap (maxNumParticles)";
        m_InitialModule.SetMaxNumParticles(int(kMaxParticleCount));
    }
    MinMaxCurve& rate = m_EmissionModule.GetRate();
    if (!std::isfinite(rate.GetScalar()))
    {
        damaged = damaged != nullptr ? damaged : "emission rate";
        rate.SetScalar(0.0f);
        rate.Rebuild();
    }
    if (damaged != nullptr)
        ErrorStringObject(Format("Particle System %s has a damaged %s; it is limited to what a frame can run.", GetName(), damaged),
                          GetInstanceID());
}

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_InitialModule.ResetSeed(m_ReadOnlyState);
    m_ShapeModule.AwakeFromLoad(this, m_ReadOnlyState);
    // An inactive system, or a load with mode 0, only has its seed and shape made ready. Matrices,
    // playback and registration are left to a later awake.
    if (!IsActive() || int(mode) == 0)
        return;
    // Play can run a whole prewarm at once through Simulate, so the matrices and flags are set
    // before it.
    m_State.localToWorld = ParticleSystemLocalToWorld(*this);
    m_State.worldToLocal = ParticleSystemInverse(m_State.localToWorld);
    m_State.maxSize = 0.0f;
    m_State.invalidateProcedural = false;
    if (IsWorldPlaying() && m_ReadOnlyState.playOnAwake)
        Play(true);
    // Also registers a system that Play did not start here but that still holds particles or was
    // left playing.
    if (GetParticleCount() != 0 || m_State.playing)
        AddToManager();
}

void ParticleSystem::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Jobs finish before the system leaves the manager. Particles and the playing flag are not
    // cleared here, so AwakeFromLoad can register the system again and go on from them.
    SyncJobs();
    RemoveFromManager();
}

// ---------------------------------------------------------------- playback

void ParticleSystem::ResetCycle()
{
    // Starts the cycle's clock, loop count and emission remainder over, but leaves living
    // particles alone. Clearing invalidateProcedural allows the closed form again, even after
    // script changes had turned it off.
    m_State.playing = true;
    m_State.t = 0.0f;
    m_State.numLoops = 0;
    m_State.invalidateProcedural = false;
    m_State.accumulatedDt = 0.0f;
    m_State.emissionState = ParticleSystemEmissionState();
}

void ParticleSystem::Play(bool allowAutomaticPrewarm)
{
    if (!IsActive() || m_State.isSubEmitter)
        return;
    m_State.stopEmitting = false;
    m_State.playing = true;
    // Only a stopped system begins a new cycle. After Pause, which clears stopped, Play goes on
    // from the current t.
    if (m_State.stopped)
    {
        if (m_ReadOnlyState.prewarm)
        {
            // Simulate itself calls Play with false, which ends the recursion here: a true there
            // would start the prewarm again without end. A system with prewarm set takes no start
            // delay.
            if (allowAutomaticPrewarm)
                AutoPrewarm();
        }
        else
            m_State.delayT = m_ReadOnlyState.startDelay;
        // Has to follow the prewarm, because Simulate ends with playing off.
        ResetCycle();
    }
    // A culled system that can be recomputed stays out of the manager. Culling it again sets
    // cullTime to now, the time from which RendererBecameVisible counts.
    if (m_State.culled && IsProcedural())
        Cull();
    else
        AddToManager();
}

void ParticleSystem::Stop()
{
    // Living particles go on, since playing and the registration stay as they are; only new
    // emission ends.
    m_State.stopped = true;
    m_State.stopEmitting = true;
}

void ParticleSystem::Pause()
{
    m_State.playing = false;
    // With stopped cleared, the next Play resumes instead of starting a new cycle. The particles
    // are kept.
    m_State.stopped = false;
    RemoveFromManager();
}

bool ParticleSystem::IsAlive() const
{
    // A stopped system counts as alive until its last particle is gone; one that is not stopped
    // counts as alive even with no particles.
    return !(IsStopped() && GetParticleCount() == 0);
}

void ParticleSystem::Clear(bool updateBounds)
{
    // Staged particles and replay records go together with the living ones, as in Simulate and
    // Cull, so nothing pending outlasts the particles.
    m_Particles.ArrayResize(0);
    m_ParticlesStaging.ArrayResize(0);
    m_State.emitReplay.resize_uninitialized(0);
    // With emission stopped nothing new would appear, so playback ends as well. Otherwise the
    // system stays registered and fills up again.
    if (m_State.stopEmitting)
    {
        m_State.playing = false;
        RemoveFromManager();
    }
    if (updateBounds)
    {
        UpdateBounds(*this, m_Particles, m_State);
        FinishUpdate(*this);
    }
}

void ParticleSystem::AutoPrewarm()
{
    // A time of 0 still does work: with length 5 and lifetime 2, CalculatePrewarmWindow starts at
    // -2, which is 3 in the previous cycle, and the update runs 2 seconds up to 0. A system that
    // does not loop has no previous cycle and is skipped.
    if (m_ReadOnlyState.prewarm && m_ReadOnlyState.looping)
        Simulate(0.0f, true);
}

// Without restart the system moves on by t from its present state; with restart it is emptied and
// brought to time t. A completed run ends like Pause, with playing and stopped off and the system
// unregistered, so a later Play continues from there.
void ParticleSystem::Simulate(float t, bool restart)
{
    ProfilerAutoSample sample(gParticleSystemPrewarm, this);
    // Scripts give the time: a non-finite one counts as 0.
    if (!std::isfinite(t))
        t = 0.0f;
    if (!restart)
    {
        // Raised only for the length of the update and lowered again afterwards, so the system
        // does not go on running by itself.
        m_State.playing = true;
        UpdateImmediate(*this, t, true, false);
        m_State.playing = false;
        m_State.stopped = false;
        RemoveFromManager();
        return;
    }
    // Seeds are reset before anything is emitted, so a restart does not carry on the random
    // sequence of the run before.
    m_InitialModule.ResetSeed(m_ReadOnlyState);
    m_ShapeModule.ResetSeed(m_ReadOnlyState);
    // Must be set before Play below, which starts a new cycle and loads the start delay only for a
    // stopped system.
    m_State.stopped = true;
    m_State.stopEmitting = true;
    m_Particles.ArrayResize(0);
    m_ParticlesStaging.ArrayResize(0);
    m_State.emitReplay.resize_uninitialized(0);
    m_State.playing = false;
    RemoveFromManager();
    UpdateBounds(*this, m_Particles, m_State);
    FinishUpdate(*this);

    Play(false);
    // The start delay uses up time first: delay 2 and t 5 leave t 3 and no delay, while delay 2
    // and t 0.5 leave t 0 and a delay of 1.5.
    if (m_State.delayT > 0.0f)
    {
        m_State.delayT -= t;
        t = std::max(0.0f, -m_State.delayT);
        m_State.delayT = std::max(0.0f, m_State.delayT);
    }
    float duration = 0.0f;
    if (!CalculatePrewarmWindow(t, duration))
    {
        // Nothing is to be simulated. Play may have cleared stopEmitting, so it is set again;
        // without it Clear would empty the system but leave it playing.
        m_State.stopped = true;
        m_State.stopEmitting = true;
        Clear(true);
        return;
    }
    m_State.playing = true;
    // Once Play has reset the cycle, invalidateProcedural is off, so IsProcedural depends only on
    // the supported settings and the renderer. The path without restart passes false, as it
    // continues from particles that already exist.
    UpdateImmediate(*this, duration, true, IsProcedural());
    m_State.playing = false;
    m_State.stopped = false;
    RemoveFromManager();
}

// Only particles born within the longest lifetime before t can still be alive, so the update need
// not start at 0. This sets m_State.t to the start of that window within the cycle, prepares the
// emission remainder and returns the window's length in duration. A false result means there is
// nothing to simulate.
bool ParticleSystem::CalculatePrewarmWindow(float t, float& duration)
{
    const float length = m_ReadOnlyState.lengthInSec;
    const float lifetime = m_InitialModule.GetLifeTimeCurve().FindMinMax().y;
    const float subLifetime = m_SubModule->GetEnabled() ? GetMaxSubEmitterLifetime(lifetime) : 0.0f;
    const float fixed = ParticleSystemFixedDeltaTime();
    // With length 5 and lifetime 2, a system that does not loop has nothing left at t 8.
    if (!m_ReadOnlyState.looping && t > length + lifetime)
        return false;
    // Both values are divisors of fmod below, where 0 would give NaN. The negated tests reject NaN
    // as well.
    if (!(fixed > 0.0f) || !(length > 0.0f))
        return false;
    const float life = std::max(lifetime, subLifetime);
    // r is the part of t beyond whole fixed steps. It lengthens the window and moves the start
    // back equally, so start + duration remains t: t 7.01, life 2 and step 0.02 give start 5 and
    // duration 2.01.
    const float r = std::fmod(t, fixed);
    float start = t - life - r;
    duration = life + r;
    // Without prewarm nothing exists before time 0, so the window is cut there: t 1 with a
    // lifetime of 3 gives start 0 and duration 1 instead of start -2 and duration 3.
    if (!m_ReadOnlyState.prewarm)
    {
        start = std::max(start, 0.0f);
        duration = std::min(duration, t);
    }
    float sign = 1.0f;
    float span = start;
    if (start < 0.0f)
    {
        // The span is taken before start is wrapped into the cycle: with length 5, a start of -7
        // gives span 7 and start 3.
        sign = -1.0f;
        span = -start;
        // The same start as adding lengthInSec until it is not negative.
        start = std::fmod(start, length);
        if (start < 0.0f)
            start += length;
    }
    // Wraps a start beyond one cycle, 12 with length 5 becoming 2, and also turns a start that
    // rounding has brought up to length into 0.
    m_State.t = std::fmod(start, length);

    // A walk longer than kMaxPrewarmEmissionSteps (script times of hours and more) covers only
    // the last lifetime of the window, the only part that can leave particles alive; shorter
    // walks run whole.
    float walkStart = start;
    float walkSpan = span;
    if (double(walkSpan) / fixed > double(kMaxPrewarmEmissionSteps))
    {
        // Whole steps are skipped, and the start moves on by as much as the span shrinks, so the
        // end stays in place. A span of 100000 with life 5 and step 0.02 keeps about the last 5.02
        // seconds. The sums are in double because a float of that size loses the small steps.
        const double kept = std::min(double(life) + fixed, double(walkSpan));
        const double skipped = std::floor((double(walkSpan) - kept) / fixed) * fixed;
        walkStart = float(std::fmod(double(walkStart) + skipped, double(length)));
        walkSpan = float(double(walkSpan) - skipped);
    }
    ParticleSystemEmissionState scratch;
    if (m_EmissionModule.GetEnabled())
    {
        // The cursor runs from the walk's start taken into the cycle, so large times keep
        // their precision.
        // Lifetimes up to 1e8 s are stored: the walk also ends after kMaxPrewarmEmissionSteps.
        const Vector3f still(0.0f, 0.0f, 0.0f);
        // Both counts are discarded; the walk serves only to find the remainder left in scratch,
        // and it spawns no particles.
        size_t rateCount = 0, totalCount = 0;
        size_t steps = 0;
        // The margin of 0.0001 keeps a rounding remainder from adding one more step. Where c is so
        // large that adding fixed no longer changes it, the step count still ends the loop.
        for (float c = walkStart; c + 0.0001f < walkStart + walkSpan && steps < kMaxPrewarmEmissionSteps;
             c += fixed, ++steps)
            EmissionModule::Emit(scratch, rateCount, totalCount, m_EmissionModule, still, std::fmod(c, length),
                                 std::fmod(c + fixed, length), fixed, length);
    }
    // After a walk from a negative start up to time 0, the remainder is turned round so that the
    // window reaches a whole particle there: a remainder of 0.3 starts the window at 0.7, and 0.7
    // + 0.3 makes 1. The 0.0001 keeps rounding from leaving that sum just below 1.
    m_State.emissionState.m_ToEmitAccumulator =
        0.0001f + (sign > 0.0f ? scratch.m_ToEmitAccumulator : 1.0f - scratch.m_ToEmitAccumulator);
    return true;
}

// Gives the longest time from the birth of a particle here to the death of the last particle
// descending from it, where x is this system's own lifetime. Without sub-emitters the result is 0,
// and the caller's max then keeps its own lifetime.
float ParticleSystem::GetMaxSubEmitterLifetime(float x) const
{
    dynamic_array<const ParticleSystem*> visited;
    visited.push_back(this);
    return GetMaxSubEmitterLifetimeVisited(x, visited);
}

float ParticleSystem::GetMaxSubEmitterLifetimeVisited(float x, dynamic_array<const ParticleSystem*>& visited) const
{
    // A system already on the chain (a reference cycle) counts once.
    float result = 0.0f;
    ParticleSystem* subEmitters[SubModule::kMaxSubEmitters];
    const int count = m_SubModule->GetAllSubEmitters(subEmitters);
    for (int i = 0; i < count; ++i)
    {
        const ParticleSystem* sub = subEmitters[i];
        if (std::find(visited.begin(), visited.end(), sub) != visited.end())
            continue;
        // Lifetimes add up along the chain, as a sub-emitter's particle may be born when its
        // parent dies: x 2 with sub-emitters of 3 and then 1 gives 5 and then 6.
        const float y = sub->m_InitialModule.GetLifeTimeCurve().FindMinMax().y + x;
        visited.push_back(sub);
        result = std::max(result, std::max(y, sub->GetMaxSubEmitterLifetimeVisited(y, visited)));
        // Keeps only the current chain in visited, so a system used by two branches is counted in
        // both.
        visited.pop_back();
    }
    return result;
}

void ParticleSystem::StartPlayingForEmit()
{
    if (!IsActive())
        return;
    // Runs the system so that the added particles age, while stopEmitting holds back its own
    // emission and lets Clear end playback.
    m_State.playing = true;
    m_State.stopEmitting = true;
    AddToManager();
}

void ParticleSystem::Emit(int count)
{
    if (count < 1)
        return;
    // An inactive system is not started but still receives the particles; AwakeFromLoad can
    // register it later because its count is not 0.
    StartPlayingForEmit();
    // The spawn uses the emitter placement held in m_State, so the Transform's present one is put
    // in for this call only. Restoring it afterwards leaves the next update with the placement it
    // had stored.
    const Matrix4x4f savedLocalToWorld = m_State.localToWorld;
    const Matrix4x4f savedWorldToLocal = m_State.worldToLocal;
    const Vector3f savedScale = m_State.emitterScale;
    m_State.localToWorld = ParticleSystemLocalToWorld(*this);
    m_State.worldToLocal = ParticleSystemInverse(m_State.localToWorld);
    Transform* transform = ParticleSystemTransformOf(*this);
    // Read separately, because localToWorld is built without scale.
    m_State.emitterScale = transform != nullptr ? transform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    SpawnParticles(m_Particles, 0.0f, m_State.t, 0.0f, 0, size_t(count), 0);
    m_State.localToWorld = savedLocalToWorld;
    m_State.worldToLocal = savedWorldToLocal;
    m_State.emitterScale = savedScale;
}

void ParticleSystem::EmitParticle(ParticleSystemScriptParticle particle)
{
    // A particle made by a script does not follow from the emission settings, so the closed form
    // could not reproduce it.
    m_State.invalidateProcedural = true;
    // lifetime is what remains, so more than startLifetime would mean a negative age.
    particle.lifetime = std::min(particle.lifetime, particle.startLifetime);
    m_State.maxSize = std::max(m_State.maxSize, particle.size);
    // Drops a particle with no time left, and one whose lifetime is NaN.
    if (!(particle.lifetime > 0.0f))
        return;
    StartPlayingForEmit();
    m_Particles.AddParticle(particle);
    // For an active system StartPlayingForEmit has just set playing, so this serves an inactive
    // one, for which no update would refresh the bounds.
    if (!m_State.playing)
        UpdateBounds(*this, m_Particles, m_State);
}

// Replaces all particles; a count of 0 or less leaves none. The lifetimes are limited in the
// caller's own records, so the caller sees the change.
void ParticleSystem::SetParticles(ParticleSystemScriptParticle* records, int count)
{
    m_State.invalidateProcedural = true;
    const size_t n = count > 0 ? size_t(count) : 0;
    for (size_t i = 0; i < n; ++i)
    {
        records[i].lifetime = std::min(records[i].lifetime, records[i].startLifetime);
        m_State.maxSize = std::max(m_State.maxSize, records[i].size);
    }
    // The optional arrays are switched on and the size is set before the copy, so that each field
    // of the records has a place to go.
    m_Particles.SetUsesAxisOfRotation();
    m_Particles.SetUsesEmitAccumulator(ParticleSystemParticles::kMaxNumEmitAccumulators);
    m_Particles.ArrayResize(n);
    m_Particles.CopyFromScriptParticles(records, n);
    // i stays where it is after a kill, because the slot may then hold a particle that has not
    // been tested. Unlike in EmitParticle, a lifetime of exactly 0 is kept.
    for (size_t i = 0; i < m_Particles.array_size();)
    {
        // A NaN lifetime is not alive either.
        if (!(m_Particles.lifetime[i] >= 0.0f))
            m_Particles.KillParticle(i);
        else
            ++i;
    }
    if (!m_State.playing)
        UpdateBounds(*this, m_Particles, m_State);
}

int ParticleSystem::GetParticles(ParticleSystemScriptParticle* records, int count)
{
    // Reading also switches on the optional arrays, so that the copy finds a source for those
    // fields.
    m_Particles.SetUsesAxisOfRotation();
    m_Particles.SetUsesEmitAccumulator(ParticleSystemParticles::kMaxNumEmitAccumulators);
    // Writes no more than the caller has room for or than exist, and none for a negative count.
    // The return value is the number written.
    const size_t n = std::min(count > 0 ? size_t(count) : 0, m_Particles.array_size());
    m_Particles.CopyToScriptParticles(records, n);
    return int(n);
}

// ---------------------------------------------------------------- procedural culling

bool ParticleSystem::IsProcedural() const
{
    // Stretched particles need their velocities, which the closed form does not keep.
    const ParticleSystemRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderStretch)
        return false;
    // supportsProcedural comes from the settings as last read, while invalidateProcedural records
    // changes made since by scripts.
    return m_State.supportsProcedural && !m_State.invalidateProcedural;
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    Vorna::GameObject* go = GetGameObjectPtr();
    // A renderer is added only where there is none, so repeated resets do not pile them up.
    if (go == nullptr || GetRenderer() != nullptr)
        return;
    EngineString error;
    Vorna::Component* added =
        AddComponentUnchecked(*go, ParticleSystemRenderer::GetClassIDStatic(), nullptr, &error);
    if (!error.empty())
    {
        ErrorString(Format("%s", error.c_str()).c_str());
        return;
    }
    if (ParticleSystemRenderer* renderer = dynamic_cast<ParticleSystemRenderer*>(added))
    {
        // The slot has to exist before material 0 is set. If the resource is not found or is no
        // Material, the cast gives null and the slot stays empty.
        if (renderer->GetMaterialCount() == 0)
            renderer->SetMaterialCount(1);
        Object* material = GetBuiltinResourceManager().GetResource(CLASS_Material, "Default-Particle.mat");
        renderer->SetMaterial(PPtr<Material>(dynamic_cast<Material*>(material)), 0);
    }
}

// The closed form works out a particle from its age and seed alone, so any setting that makes it
// depend on the path it took, on other objects or on single frames rules it out. Transfer stores
// the result on reading.
bool ParticleSystem::CheckSupportsProcedural() const
{
    // Particles that do not move with the Transform depend on where the emitter was at their
    // birth.
    if (!m_ReadOnlyState.moveWithTransform)
        return false;
    // The other modes do not give one lifetime for a given emission time.
    const int lifetimeMode = m_InitialModule.GetLifeTimeCurve().GetMinMaxState();
    if (lifetimeMode != kMMCScalar && lifetimeMode != kMMCCurve)
        return false;
    // Emission by distance depends on how the emitter moved, not on time alone.
    if (m_EmissionModule.GetEmissionDataType() == EmissionModule::kEmissionTypeDistance)
        return false;
    if (m_ExternalForcesModule->GetEnabled() || m_ClampVelocityModule->GetEnabled() ||
        m_RotationBySpeedModule->GetEnabled() || m_CollisionModule->GetEnabled() || m_SubModule->GetEnabled())
        return false;
    // The closed form needs the curve's integral up to the particle's age, as in
    // VelocityModule::UpdateProcedural, and so asks for the polynomial form.
    if (m_RotationModule->GetEnabled() && !m_RotationModule->GetCurve().UsesPolynomialForm())
        return false;
    if (m_VelocityModule->GetEnabled())
        for (int axis = 0; axis < 3; ++axis)
            if (!m_VelocityModule->GetCurve(axis).UsesPolynomialForm())
                return false;
    if (m_ForceModule->GetEnabled())
    {
        // A force drawn anew each frame has no integral that depends on age alone.
        if (m_ForceModule->GetRandomizePerFrame())
            return false;
        for (int axis = 0; axis < 3; ++axis)
            if (!m_ForceModule->GetCurve(axis).UsesPolynomialForm())
                return false;
    }
    return true;
}

// Throws the particles away and keeps only the time, so callers first make sure with IsProcedural
// that they can be computed again.
void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    m_State.culled = true;
    m_Particles.ArrayResize(0);
    m_ParticlesStaging.ArrayResize(0);
    m_State.emitReplay.resize_uninitialized(0);
    // With emission stopped there is nothing to bring back later; playing off makes
    // RendererBecameVisible leave the system empty.
    if (m_State.stopEmitting)
        m_State.playing = false;
    m_State.cullTime = GetTimeManager().GetCurTime();
    RemoveFromManager();
}

void ParticleSystem::RendererBecameInvisible()
{
    if (!m_State.culled && IsProcedural())
        Cull();
}

void ParticleSystem::RendererBecameVisible()
{
    if (!m_State.culled)
        return;
    // Cleared before Play below, which would otherwise cull the system again instead of
    // registering it.
    m_State.culled = false;
    if (m_State.playing && IsWorldPlaying() && IsProcedural())
    {
        const double elapsed = GetTimeManager().GetCurTime() - m_State.cullTime;
        // The time reached is the finished loops plus the place in the cycle plus the hidden time:
        // 2 loops of length 5, t 1 and 4 seconds hidden give 15.
        Simulate(float(double(m_State.numLoops) * m_ReadOnlyState.lengthInSec + m_State.t + elapsed), true);
        // Simulate leaves the system unregistered, and after a completed run stopped is off, so
        // Play resumes at the time just reached.
        Play(true);
    }
}

// ---------------------------------------------------------------- script properties

void ParticleSystem::SetEnableEmission(bool value)
{
    m_EmissionModule.SetEnabled(value);
    // The closed form would apply the new setting to the past as well, so the setters that change
    // emission or motion turn it off.
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetEmissionRate(float value)
{
    m_EmissionModule.GetRate().SetScalar(value);
    // Each scalar change in these setters is followed by Rebuild, so that what the curve derives
    // from its scalar matches it.
    m_EmissionModule.GetRate().Rebuild();
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetStartSpeed(float value)
{
    m_InitialModule.GetSpeedCurve().SetScalar(value);
    m_InitialModule.GetSpeedCurve().Rebuild();
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetStartLifetime(float value)
{
    m_InitialModule.GetLifeTimeCurve().SetScalar(value);
    m_InitialModule.GetLifeTimeCurve().Rebuild();
    m_State.invalidateProcedural = true;
}

float ParticleSystem::GetStartSize() const
{
    // The curve's accessor is not const, hence the cast; the curve is only read.
    return const_cast<InitialModule&>(m_InitialModule).GetSizeCurve().GetScalar();
}

// Size, rotation and color leave invalidateProcedural alone, as they change neither when particles
// are emitted nor how they move.
void ParticleSystem::SetStartSize(float value)
{
    m_InitialModule.GetSizeCurve().SetScalar(value);
    m_InitialModule.GetSizeCurve().Rebuild();
}

float ParticleSystem::GetStartRotation() const
{
    // The curve holds radians while scripts use degrees: a stored pi / 2 is returned as 90.
    return const_cast<InitialModule&>(m_InitialModule).GetRotationCurve().GetScalar() * (180.0f / kPI);
}

void ParticleSystem::SetStartRotation(float value)
{
    m_InitialModule.GetRotationCurve().SetScalar(value * (kPI / 180.0f));
    m_InitialModule.GetRotationCurve().Rebuild();
}

ColorRGBAf ParticleSystem::GetStartColor() const
{
    // Only maxColor is read here and written in SetStartColor. Bytes become fractions of 255, so
    // 51 gives 0.2.
    const PackedColor32 c = const_cast<InitialModule&>(m_InitialModule).GetColor().maxColor;
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& value)
{
    m_InitialModule.GetColor().maxColor = PackedColor32(value);
}

void ParticleSystem::SetGravityModifier(float value)
{
    m_InitialModule.SetGravityModifier(value);
    m_State.invalidateProcedural = true;
}

// ---------------------------------------------------------------- registration

namespace
{
// The update jobs read the shape's mesh vertices: they finish before the vertices change or go.
void ParticleSystemOnDidDeleteMesh(void* receiver, int, MessageData&)
{
    ParticleSystem::SyncJobs();
    // The void pointer is taken as a Component, so it is cast back to that type first and only
    // then to the derived class.
    static_cast<ParticleSystem*>(static_cast<Vorna::Component*>(receiver))->GetShapeModule().OnMeshDeleted();
}

void ParticleSystemOnDidModifyMesh(void* receiver, int, MessageData&)
{
    ParticleSystem::SyncJobs();
    static_cast<ParticleSystem*>(static_cast<Vorna::Component*>(receiver))->GetShapeModule().BuildMeshData();
}

void InitializeParticleSystemClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(ParticleSystem), kDidDeleteMesh, &ParticleSystemOnDidDeleteMesh,
                                              kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(ClassID(ParticleSystem), kDidModifyMesh, &ParticleSystemOnDidModifyMesh,
                                              kNoMessageParameter);
}
}  // namespace

void RegisterParticleSystemClass()
{
    SetClassRegistrationWithTransferSlots<ParticleSystem>();
    if (const ClassRegistrationEntry* entry = GetClassRegistration(ParticleSystem::GetClassIDStatic()))
    {
        // The registered entry is const, so a copy with the initializer added replaces it. This
        // works only after the registration above has created the entry.
        ClassRegistrationEntry replaced = *entry;
        replaced.initializeClass = &InitializeParticleSystemClass;
        SetClassRegistration(replaced);
    }
}
