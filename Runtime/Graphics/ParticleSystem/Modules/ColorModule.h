#pragma once
// The colour over lifetime: a gradient over normalized age that tints the drawn colour.
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

// The colour of a particle gradient at t by its mode (the tables built once per pass).
PackedColor32 EvaluateParticleGradient(const MinMaxGradient& gradient, const OptimizedMinMaxGradient& optimized,
                                       float t, UInt32 weight);

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}
    MinMaxGradient& GetGradient() { return gradient; }
    // colours[i] tinted by the gradient at the particle's age (render time).
    void Update(const ParticleSystemParticles& ps, PackedColor32* colors, size_t from, size_t to) const;

    // Stored after the module base: "gradient" (MinMaxGradient).
    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }

private:
    MinMaxGradient gradient;
};
