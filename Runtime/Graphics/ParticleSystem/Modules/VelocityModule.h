#pragma once
// The velocity over lifetime: per-axis curves over normalized age added as animated velocity.
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false), inWorldSpace(false) {}

    MinMaxCurve& GetCurve(int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    const MinMaxCurve& GetCurve(int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
    bool GetInWorldSpace() const { return inWorldSpace; }
    void SetInWorldSpace(bool value) { inWorldSpace = value; }
    // Adds the velocity over lifetime (in the simulation space) to animatedVelocity (step time).
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t from, size_t to) const;
    // Closed form over every particle: position += startLifetime x the curves' integrals up to
    // the particle's normalized age, animatedVelocity += the curves' values there.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps) const;
    // Per axis the range of the integrated curves times timeScale (in the simulation space).
    void CalculateProceduralBounds(MinMaxBounds& box, const Matrix4x4f& localToWorld, float timeScale) const;

    // Stored after the module base: "x", "y", "z" (MinMaxCurve), "inWorldSpace" (bool), aligned to 4.
    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

private:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};
