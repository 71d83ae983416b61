#pragma once
// The force over lifetime: per-axis accelerations over normalized age.
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false), random(0) {}

    MinMaxCurve& GetCurve(int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    const MinMaxCurve& GetCurve(int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
    bool GetRandomizePerFrame() const { return randomizePerFrame; }
    bool GetInWorldSpace() const { return inWorldSpace; }
    void SetInWorldSpace(bool value) { inWorldSpace = value; }
    // velocity += dt x the force over lifetime (step time). With randomizePerFrame the module's own
    // generator draws new values every step.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t from, size_t to, float dt);
    void SetRandomizePerFrame(bool value) { randomizePerFrame = value; }
    // Closed form over every particle (L = startLifetime): position += L² x the curves' double
    // integrals up to the normalized age, velocity += L x their integrals.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps) const;
    // Per axis the range of the double-integrated curves times timeScale² (in the simulation space).
    void CalculateProceduralBounds(MinMaxBounds& box, const Matrix4x4f& localToWorld, float timeScale) const;

    // Stored after the module base: "x", "y", "z" (MinMaxCurve), "inWorldSpace", "randomizePerFrame" (bool), aligned
    // to 4.
    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

private:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    Rand random;
};
