#pragma once
// The size by speed: a curve over the speed mapped through a range.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}

    // range.x at most range.y - 0.001.
    void CheckConsistency() { range.x = range.x < range.y - 0.001f ? range.x : range.y - 0.001f; }
    MinMaxCurve& GetCurve() { return curve; }
    const MinMaxCurve& GetCurve() const { return curve; }
    Vector2f GetRange() const { return range; }
    void SetRange(const Vector2f& value) { range = value; }
    // sizes[i] x max(curve(speed fraction, r), 0) (render time).
    void Update(const ParticleSystemParticles& ps, float* sizes, size_t from, size_t to) const;

    // Stored after the module base: "curve" (MinMaxCurve), "range" (Vector2f).
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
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
