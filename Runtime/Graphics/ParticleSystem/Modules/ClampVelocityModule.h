#pragma once
// The velocity limit: per axis or by magnitude, with dampening of the excess.
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false), separateAxis(false), inWorldSpace(false), dampen(1.0f) {}

    // dampen into 0..1; the scalars of x, y, z and magnitude at least 0 (rebuilt).
    void CheckConsistency()
    {
        dampen = dampen < 0.0f ? 0.0f : (dampen > 1.0f ? 1.0f : dampen);
        MinMaxCurve* curves[] = {&x, &y, &z, &magnitude};
        for (MinMaxCurve* c : curves)
        {
            c->SetScalar(c->GetScalar() > 0.0f ? c->GetScalar() : 0.0f);
            c->Rebuild();
        }
    }
    float GetDampen() const { return dampen; }
    void SetDampen(float value) { dampen = value; }
    MinMaxCurve& GetCurve(int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    MinMaxCurve& GetMagnitude() { return magnitude; }
    void SetSeparateAxis(bool value) { separateAxis = value; }
    void SetInWorldSpace(bool value) { inWorldSpace = value; }
    // Limits velocity + animatedVelocity to the magnitude curve, or per axis of the module's
    // space, moving dampen of the way towards the limit; only velocity changes (step time).
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t from, size_t to) const;

    // Stored after the module base: "x", "y", "z", "magnitude" (MinMaxCurve), "separateAxis", "inWorldSpace" (bool),
    // aligned to 4, "dampen" (float).
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }

private:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis;
    bool inWorldSpace;
    float dampen;
};
