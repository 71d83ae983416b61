#pragma once
// The colour by speed: a gradient over the speed mapped through a range.
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}

    // range.x at most range.y - 0.001.
    void CheckConsistency() { range.x = range.x < range.y - 0.001f ? range.x : range.y - 0.001f; }
    Vector2f GetRange() const { return range; }
    void SetRange(const Vector2f& value) { range = value; }
    MinMaxGradient& GetGradient() { return gradient; }
    // colours[i] tinted by the gradient at the speed fraction (render time).
    void Update(const ParticleSystemParticles& ps, PackedColor32* colors, size_t from, size_t to) const;

    // Stored after the module base: "gradient" (MinMaxGradient), "range" (Vector2f).
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }

private:
    MinMaxGradient gradient;
    Vector2f range;
};
