#pragma once
// InitialModule: the start values of new particles (lifetime, speed, colour, size, rotation),
// the gravity pass of every step and the particle cap. It owns a running generator, reseeded
// on load and restart, so a system with a fixed randomSeed replays the same particles.
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemEmitReplay.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

// The physics gravity that the gravity modifier scales; the player installs the physics
// manager's. Null (no physics): no gravity.
typedef Vector3f (*ParticleSystemGravityFunction)();
void SetParticleSystemGravityFunction(ParticleSystemGravityFunction function);

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    // startLifetime.scalar into [0.05, 1e8], startSize.scalar at least 0 (both rebuilt),
    // maxNumParticles at least 0.
    void CheckConsistency();
    // The generator from randomSeed, or from NextGlobalRandomSeed when that is 0. Main thread.
    void ResetSeed(const ParticleSystemReadOnlyState& roState);

    // Physics gravity times gravityModifier, in local space when moveWithTransform.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const;
    // Adds gravity·dt to velocity[from..to) and zeroes the step's animated velocity and
    // rotational speed.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const;
    // Start values for particles fromIndex..count-1 (already appended by the caller), emitted at
    // cycle time t along +z of the emission matrix from its translation.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
               ParticleSystemParticles& ps, const Matrix4x4f& matrix, size_t fromIndex, float t);
    // Appends the record's particles that are still alive, aged by their time since emission.
    void StartFromRecord(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                         ParticleSystemParticles& ps, const ParticleSystemEmitReplay& record);

    // The module base, then "startLifetime", "startSpeed", "startColor", "startSize",
    // "startRotation", "gravityModifier", "inheritVelocity", "maxNumParticles". enabled is
    // set before every transfer, so the module is always written as enabled.
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve& GetLifeTimeCurve() { return startLifetime; }
    MinMaxCurve& GetSpeedCurve() { return startSpeed; }
    MinMaxCurve& GetSizeCurve() { return startSize; }
    MinMaxCurve& GetRotationCurve() { return startRotation; }
    MinMaxGradient& GetColor() { return startColor; }
    const MinMaxCurve& GetSpeedCurve() const { return startSpeed; }
    const MinMaxCurve& GetLifeTimeCurve() const { return startLifetime; }
    float GetGravityModifier() const { return gravityModifier; }
    void SetGravityModifier(float value) { gravityModifier = value; }
    float GetInheritVelocity() const { return inheritVelocity; }
    int GetMaxNumParticles() const { return maxNumParticles; }
    void SetMaxNumParticles(int value) { maxNumParticles = value; }
    Rand& GetRandom() { return random; }

private:
    struct StartValues;
    // One draw of the generator, then colour, size, lifetime and rotation at normalized time t.
    StartValues DrawStartValues(float t);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier;
    float inheritVelocity;
    int maxNumParticles;
    Rand random;
};
