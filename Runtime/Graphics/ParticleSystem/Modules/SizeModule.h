#pragma once
// The size over lifetime: a curve over normalized age that scales the drawn size (render time; the
// particles keep their start sizes).
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    MinMaxCurve& GetCurve() { return curve; }
    const MinMaxCurve& GetCurve() const { return curve; }
    // sizes[i] x max(curve(age, r), 0) for particles [from, to).
    void Update(const ParticleSystemParticles& ps, float* sizes, size_t from, size_t to) const;

    // Stored after the module base: "curve" (MinMaxCurve).
    static const char* GetTypeString() { return "SizeModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
    }

private:
    MinMaxCurve curve;
};
