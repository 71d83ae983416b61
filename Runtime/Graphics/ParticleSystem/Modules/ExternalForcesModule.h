#pragma once
// The wind-zone push: the scene's wind zones, copied on the main thread before an update and
// scaled by a multiplier, change particle velocities during the step.
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

// A wind zone of the scene as the particle systems see it (the wind zones' own subsystem fills
// these through the seam below).
struct ParticleSystemWindZone
{
    Vector3f position;       // world position
    Vector3f direction;      // the forward axis: third column of its localToWorld
    int mode;                // 0 directional, 1 spherical
    float radius;
    float windMain;
    float windPulseMagnitude;
    float windPulseFrequency;
};
// Appends the scene's wind zones in list order (main thread). Null (the default): no wind zones.
typedef void (*ParticleSystemWindZoneFunction)(dynamic_array<ParticleSystemWindZone>& out);
void SetParticleSystemWindZoneFunction(ParticleSystemWindZoneFunction function);

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}

    float GetMultiplier() const { return multiplier; }
    void SetMultiplier(float value) { multiplier = value; }

    // Copies the wind zones into the runtime state with their strengths pulsed at time (the time
    // since level load); main thread, before the update.
    static void PrepareWindZones(ParticleSystemState& state, double time);
    // Pushes particles [from, to) by the copied zones for dt (update job).
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t from, size_t to, float dt) const;
    // Releases the copied zones (after every update).
    static void FreeWindZones(ParticleSystemState& state);

    // Stored after the module base: "multiplier" (float).
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

private:
    float multiplier;
};
