#pragma once
// ParticleEmitter (class 88, abstract): owns the particles of a legacy particle GameObject, emits
// new ones each frame (the subclasses place them) and drives the GameObject's ParticleAnimator,
// WorldParticleCollider and ParticleRenderer in that order. Every emitter whose GameObject is
// active sits in one global list that UpdateAllParticleSystems walks once per frame, oldest first.
// Main thread only; the emission generator and the list are globals without locks.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Particles/EmitterParticle.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Utilities/LinkedList.h"

class ParticleEmitter : public Vorna::Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(ParticleEmitter, Vorna::Component)
public:
    ParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    // Leaves the active list.
    ~ParticleEmitter() override;

    // The Component fields, then the emitter fields (version 2; version 1 data stored
    // emitterVelocityScale 40 times larger).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vorna::DeactivateOperation operation) override;

    // Updates every emitter of the active list by deltaTime (the frame loop passes the time
    // manager's); nothing below 0.0001 s. An emitter may leave the list during its own update.
    static void UpdateAllParticleSystems(float deltaTime);
    // One emitter update (also the script's Simulate): emit, then animator, collider, renderer.
    // Nothing unless the GameObject is active and the emitter enabled.
    void UpdateParticleSystem(float deltaTime);

    // Script entries.
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    // Emits count particles without the emitter's own motion.
    void EmitResetEmitterPos(int count);
    // Appends one particle unless the emitter is full (energy and start energy both the given energy).
    void EmitSingle(const EmitterScriptEmitArguments& arguments);
    // Appends one particle (angles in degrees); nothing on a full emitter.
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const PackedColor32& color, float rotation, float angularVelocity);
    void ClearParticles();
    // Copies particles [first, first + count) to out; logs "Reading out of bounds particles" and
    // copies nothing for a range outside the array.
    void ReadParticles(EmitterScriptParticle* out, int first, int count) const;
    // Replaces the particles by those of in with energy > 0 (at most kMaxNumParticles; more logs
    // once); every input widens the bounds.
    void WriteParticles(const EmitterScriptParticle* in, int count);

    // Emits n particles with the emission velocity that invDeltaTime gives the emitter's motion.
    void Emit(int n, float invDeltaTime);
    // Emission for one frame: capacity, rate, count, positions, Emit.
    void TimedEmit(float deltaTime);
    void ResetEmitterPos();
    // Joins or leaves the active list.
    void UpdateManagerState(bool active);
    bool IsInActiveList() const { return m_ListNode.IsInList(); }

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    size_t GetParticleCount() const { return m_Particles.size(); }
    PrivateParticleInfo& GetPrivateInfo() { return m_PrivateInfo; }
    const PrivateParticleInfo& GetPrivateInfo() const { return m_PrivateInfo; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world) { m_UseWorldSpace = world; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }

    float minSize = 0.1f, maxSize = 0.1f;
    float minEnergy = 3.0f, maxEnergy = 3.0f;
    float minEmission = 50.0f, maxEmission = 50.0f;
    float emitterVelocityScale = 0.05f;
    Vector3f worldVelocity = Vector3f::zero;
    Vector3f localVelocity = Vector3f::zero;
    Vector3f tangentVelocity = Vector3f::zero;
    Vector3f rndVelocity = Vector3f::zero;
    bool rndRotation = false;
    float rndAngularVelocity = 0.0f;  // degrees per second
    float angularVelocity = 0.0f;     // degrees per second

    // The global list's members, oldest first (tests).
    static size_t GetActiveEmitterCount();

protected:
    // Gives particles [firstIndex, end) their start values (the subclasses' placement).
    virtual void InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                               int firstIndex) = 0;
    // startEnergy from one draw of generator clamped to [0, 1e20]; energy = startEnergy + dt + 0.001.
    void InitParticleEnergy(EmitterParticle& p, RandomGenerator& generator, float deltaTime) const;
    // The emission velocity and rotation (world simulation: the Transform's; local: identity).
    void CalcEmitterVelocityAndRotation(Vector3f& velocity, Matrix3x3f& rotation, float invDeltaTime);
    // The angular start values shared by the subclasses (one or two draws of generator).
    void InitParticleRotation(EmitterParticle& p, RandomGenerator& generator) const;

    Vector3f m_EmitterPos = Vector3f::zero;
    Vector3f m_PrevEmitterPos = Vector3f::zero;

private:
    class ListNode : public ::ListNode
    {
    public:
        explicit ListNode(ParticleEmitter* owner) : m_Owner(owner) {}
        ParticleEmitter* GetOwner() const { return m_Owner; }

    private:
        ParticleEmitter* m_Owner;
    };

    ParticleArray m_Particles;
    PrivateParticleInfo m_PrivateInfo;
    float m_EmissionFraction = 0.0f;
    bool m_UseWorldSpace = true;
    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_OneShot = false;
    bool m_FirstFrame = true;
    ListNode m_ListNode;
};

// One draw of an engine generator as Rand::GetFloat gives it.
float GetFloat(RandomGenerator& generator);
// A Rand that draws from an engine generator: the generator's state is copied in and written
// back when the scope ends, so the shape functions of Random.h continue its sequence.
class EngineRand
{
public:
    explicit EngineRand(RandomGenerator& generator);
    ~EngineRand();
    EngineRand(const EngineRand&) = delete;
    EngineRand& operator=(const EngineRand&) = delete;
    Rand& Get() { return m_Rand; }

private:
    RandomGenerator& m_Generator;
    Rand m_Rand;
};
// The time manager's delta time (0 without one): the step the subclasses place new particles by.
float LegacyEmitterDeltaTime();
// The generator of legacy emission rates (engine generator 5).
RandomGenerator& GetEmissionGenerator();

// Installs updateAllLegacyEmitters in the frame loop's particle services.
void InstallLegacyParticleServices();
// Registers the legacy particle classes in place of their placeholders (12, 15, 26, 76, 87, 88).
void RegisterLegacyParticleClasses();

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Emit, "m_Emit");
    transfer.Align();
    transfer.Transfer(minSize, "minSize");
    transfer.Transfer(maxSize, "maxSize");
    transfer.Transfer(minEnergy, "minEnergy");
    transfer.Transfer(maxEnergy, "maxEnergy");
    transfer.Transfer(minEmission, "minEmission");
    transfer.Transfer(maxEmission, "maxEmission");
    transfer.Transfer(worldVelocity, "worldVelocity");
    transfer.Transfer(localVelocity, "localVelocity");
    transfer.Transfer(rndVelocity, "rndVelocity");
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    if (transfer.IsOldVersion(1))
        emitterVelocityScale /= 40.0f;
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity");
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity");
    transfer.Transfer(rndRotation, "rndRotation");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}
