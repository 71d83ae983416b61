#pragma once
// The angular speed by speed: a curve over the speed mapped through a range.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}

    // range.y at least range.x + 0.001.
    void CheckConsistency() { range.y = range.y > range.x + 0.001f ? range.y : range.x + 0.001f; }
    MinMaxCurve& GetCurve() { return curve; }
    const MinMaxCurve& GetCurve() const { return curve; }
    Vector2f GetRange() const { return range; }
    void SetRange(const Vector2f& value) { range = value; }
    // Adds curve(speed fraction, r) to rotationalSpeed (step time; nothing without the channel).
    void Update(ParticleSystemParticles& ps, size_t from, size_t to) const;

    // Stored after the module base: "curve" (MinMaxCurve), "range" (Vector2f).
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }

private:
    MinMaxCurve curve;
    Vector2f range;
};
