#pragma once
// ParticleSystem (class 198): one particle effect. It owns the serialized settings, the
// modules, the live and staging particles and the runtime state; playback (Play, Stop,
// Pause, Clear, Simulate, Emit) runs on the main thread, the per-frame update of every playing
// system runs on the job workers between BeginUpdateAll and SyncJobs.
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

class ParticleSystem;
class ParticleSystemRenderer;
struct ParticleSystemRenderData;

// The settings of one sub-emitter, copied for one update of its parent.
struct ParticleSystemSubEmitterData
{
    EmissionModule emission;
    float startLifetime;
    float startDelay;
    float lengthInSec;  // the largest float when the sub-emitter loops
    ParticleSystem* system;
};

class ParticleSystem : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(ParticleSystem, Vorna::Component)
public:
    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    // The most particles one system holds, whatever its cap says (about 70 MB of arrays).
    enum { kMaxParticleCount = 1 << 20 };
    // The largest stored playback speed taken as it stands; a larger or infinite one is damage.
    static constexpr float kMaxStoredPlaybackSpeed = 1000.0f;
    // One update runs steps until it has done this much work (each step counts its particles
    // plus kStepWorkOverhead); the rest of its time is dropped, so that a frame always ends.
    enum { kMaxUpdateWork = 1 << 24, kStepWorkOverhead = 256 };

    // The Component fields, the state block, then the modules under their type names, each
    // checked after a read; readers recompute supports procedural.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Added in a running player: gives the GameObject a ParticleSystemRenderer drawing with
    // "Default-Particle.mat" when it has none.
    void SmartReset() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;
    // The state block's and the modules' clamps.
    void CheckConsistency() override;

    // Playback, main thread.
    void Play(bool allowAutomaticPrewarm = true);
    void Stop();
    void Pause();
    void Clear(bool updateBounds = true);
    bool IsAlive() const;
    void Simulate(float t, bool restart);
    void AutoPrewarm();
    void Emit(int count);
    void EmitParticle(ParticleSystemScriptParticle particle);
    void SetParticles(ParticleSystemScriptParticle* records, int count);
    int GetParticles(ParticleSystemScriptParticle* records, int count);
    size_t GetParticleCount() const { return m_Particles.array_size(); }

    bool IsPlaying() const { return m_State.playing; }
    bool IsStopped() const { return !m_State.playing && m_State.stopped; }
    bool IsPaused() const { return !m_State.playing && !m_State.stopped; }

    // Procedural culling (the renderer's visibility callbacks).
    bool IsProcedural() const;
    void RendererBecameVisible();
    void RendererBecameInvisible();

    // True when the settings allow rebuilding the particles in closed form from emission
    // records.
    bool CheckSupportsProcedural() const;
    // The longest chain of sub-emitter lifetimes below this system, starting from x.
    float GetMaxSubEmitterLifetime(float x) const;
    // (ok, duration) of a prewarm or restart simulation to time t; sets the state's time and
    // emission remainder. Not ok when nothing can be alive at t.
    bool CalculatePrewarmWindow(float t, float& duration);

    // The simulation step.
    static void PrepareUpdate(ParticleSystem& system, float dt, bool fixedTimeStep);
    static void Update(ParticleSystem& system, ParticleSystemParticles& ps, float dt, bool fixedTimeStep,
                       bool replayMode, int rayBudget);
    static void UpdateImmediate(ParticleSystem& system, float dt, bool fixedTimeStep, bool replayMode);
    static void UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& ps, ParticleSystemState& state);
    // The step size for a frame delta (already scaled by the playback speed).
    static float CalculateStepSize(float dt, bool fixedTimeStep);
    // Colours, sizes and (when the texture sheet animates and data.frames is set) frames of
    // particles [from, to) of ps for drawing (main thread).
    void EvaluateRenderData(const ParticleSystemParticles& ps, ParticleSystemRenderData& data, size_t from,
                            size_t to) const;
    // The GameObject's ParticleSystemRenderer, null without one.
    ParticleSystemRenderer* GetRenderer() const;
    static size_t EstimateEmissionCount(const ParticleSystem& system, const ParticleSystemState& state, float dt,
                                        bool fixedTimeStep);

    // Scheduling, main thread.
    static void BeginUpdateAll();
    static void EndUpdateAll();
    static void SyncJobs();
    static void FinishUpdate(ParticleSystem& system);
    void AddToManager();
    void RemoveFromManager();
    int GetUpdateListIndex() const { return m_ListIndex; }
    // The systems in the update list, in list order (tests and the frame loop).
    static size_t GetUpdateListSize();
    static ParticleSystem* GetUpdateListEntry(size_t i);

    // Script properties.
    float GetStartDelay() const { return m_ReadOnlyState.startDelay; }
    void SetStartDelay(float value) { m_ReadOnlyState.startDelay = value; }
    bool GetLoop() const { return m_ReadOnlyState.looping; }
    void SetLoop(bool value) { m_ReadOnlyState.looping = value; }
    bool GetPlayOnAwake() const { return m_ReadOnlyState.playOnAwake; }
    void SetPlayOnAwake(bool value) { m_ReadOnlyState.playOnAwake = value; }
    float GetTime() const { return m_State.t; }
    void SetTime(float value) { m_State.t = value; }
    float GetLengthInSec() const { return m_ReadOnlyState.lengthInSec; }
    float GetPlaybackSpeed() const { return m_ReadOnlyState.speed; }
    void SetPlaybackSpeed(float value) { m_ReadOnlyState.speed = value; }
    bool GetEnableEmission() const { return m_EmissionModule.GetEnabled(); }
    void SetEnableEmission(bool value);
    float GetEmissionRate() const { return m_EmissionModule.GetRate().GetScalar(); }
    void SetEmissionRate(float value);
    float GetStartSpeed() const { return m_InitialModule.GetSpeedCurve().GetScalar(); }
    void SetStartSpeed(float value);
    float GetStartLifetime() const { return m_InitialModule.GetLifeTimeCurve().GetScalar(); }
    void SetStartLifetime(float value);
    float GetStartSize() const;
    void SetStartSize(float value);
    float GetStartRotation() const;
    void SetStartRotation(float value);
    ColorRGBAf GetStartColor() const;
    void SetStartColor(const ColorRGBAf& value);
    float GetGravityModifier() const { return m_InitialModule.GetGravityModifier(); }
    void SetGravityModifier(float value);
    UInt32 GetRandomSeed() const { return m_ReadOnlyState.randomSeed; }
    void SetRandomSeed(UInt32 value) { m_ReadOnlyState.randomSeed = value; }

    ParticleSystemReadOnlyState& GetReadOnlyState() { return m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return m_ReadOnlyState; }
    ParticleSystemState& GetState() { return m_State; }
    const ParticleSystemState& GetState() const { return m_State; }
    ParticleSystemParticles& GetParticles() { return m_Particles; }
    const ParticleSystemParticles& GetParticles() const { return m_Particles; }
    ParticleSystemParticles& GetStagingParticles() { return m_ParticlesStaging; }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    const InitialModule& GetInitialModule() const { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    const EmissionModule& GetEmissionModule() const { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    const SizeModule& GetSizeModule() const { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    const RotationModule& GetRotationModule() const { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    const ColorModule& GetColorModule() const { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    const UVModule& GetUVModule() const { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    const VelocityModule& GetVelocityModule() const { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    const ForceModule& GetForceModule() const { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    const ExternalForcesModule& GetExternalForcesModule() const { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    const ClampVelocityModule& GetClampVelocityModule() const { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    const SizeBySpeedModule& GetSizeBySpeedModule() const { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    const RotationBySpeedModule& GetRotationBySpeedModule() const { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    const ColorBySpeedModule& GetColorBySpeedModule() const { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    const CollisionModule& GetCollisionModule() const { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    const SubModule& GetSubModule() const { return *m_SubModule; }
    int GetRayBudget() const { return m_RayBudget; }
    // The deferred sub-emitter queue's capacity for the running update (commands).
    size_t GetDeferredSubEmitCapacity() const { return m_State.deferredSubEmitCapacity; }

    // Shares the quality level's raycast budget between the world-collision systems of the
    // update list (main thread, jobs finished). total is the quality level's budget.
    static void AssignRaycastBudgets(int total);
    // Copies the sub-emitters' settings for the coming update and marks them as sub-emitters;
    // the number of sub-emitters.
    size_t CacheSubEmitters();
    const std::vector<ParticleSystemSubEmitterData>& GetSubEmitterData(int kind) const { return m_SubEmitterData[kind]; }
    // Appends a deferred sub-emitter event while the queue has room; false when dropped.
    bool PushDeferredSubEmit(const SubEmitterEmitCommand& command);
    // Spawns the command's particles into target (its staging buffer with intoStaging), placed
    // and oriented by the parent particle, then catches them up by the time since the event.
    static void EmitFromCommand(ParticleSystem& target, const SubEmitterEmitCommand& command, bool intoStaging);
    // Plays the queued events of the last job update out on the main thread and empties the queue.
    void PlaybackDeferredSubEmits();
    // Sub-emitter entry k of a kind emits from particle i of ps for the window [t0, t0 + dt) of its
    // own timeline (capped at duration); queued in job updates, spawned at once otherwise.
    void EmitFromParticle(ParticleSystemEmissionState& emission, const ParticleSystemSubEmitterData& entry, int kind,
                          int k, const ParticleSystemParticles& ps, size_t i, float t0, float dt, float duration);
    // The birth sub-emitters' emission of particles [from, to) over a step of dt.
    void UpdateSubEmittersBirth(ParticleSystemParticles& ps, size_t from, size_t to, float dt);
    // The collision sub-emitters emit from particle i after its collision response.
    void EmitCollisionSubEmitters(const ParticleSystemParticles& ps, size_t i);
    // The death sub-emitters react to particle i, then it is removed (the last takes its place).
    void KillParticleWithSubEmitters(ParticleSystemParticles& ps, size_t i);

    // Spawns count particles at cycle time t1 of a step of length dt; n is the number of whole
    // steps still to come in the frame (the emitter-path offset).
    void SpawnParticles(ParticleSystemParticles& ps, float t0, float t1, float dt, size_t rateCount, size_t count,
                        size_t n);

private:
    friend struct ParticleSystemUpdateSteps;

    void StartPlayingForEmit();
    void Cull();
    void ResetCycle();
    void InitializeParticles(ParticleSystemParticles& ps, size_t first, float dt, float t1, size_t rateCount,
                             size_t n, const Matrix4x4f& emission, const ParticleSystemEmissionState& emissionState,
                             const Vector3f& emitterVelocity);
    void UpdateModules(ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const;
    void SimulateParticles(ParticleSystemParticles& ps, size_t fromIndex, float dt);
    void AdvanceTime(float step);
    void UpdateSteps(ParticleSystemParticles& ps, size_t startIndex, float step, bool replayMode);
    // The cap that spawning keeps to: the InitialModule's, within kMaxParticleCount.
    size_t GetParticleCapacity() const;
    // After a read: clamps stored values that no frame could run with and names them once.
    void LimitDamagedStoredValues();
    void AddEmitReplay(float t1, float step, size_t rateCount, size_t count);
    void ReplayEmits();
    static int UpdateJob(void* system);
    float GetMaxSubEmitterLifetimeVisited(float x, dynamic_array<const ParticleSystem*>& visited) const;
    template<class TransferFunction>
    void TransferModules(TransferFunction& transfer);

    ParticleSystemParticles m_Particles;
    ParticleSystemParticles m_ParticlesStaging;
    ParticleSystemReadOnlyState m_ReadOnlyState;
    ParticleSystemState m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    SubModule* m_SubModule;
    std::vector<ParticleSystemSubEmitterData> m_SubEmitterData[SubModule::kSubEmitterKinds];
    float m_JobDeltaTime;
    int m_LastCollisionQuality;
    int m_CollisionFrameInterval;
    int m_CollisionCountdown;
    int m_RayBudget;
    int m_ListIndex;
};

void RegisterParticleSystemClass();
