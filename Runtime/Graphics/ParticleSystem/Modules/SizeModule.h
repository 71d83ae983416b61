#pragma once
// The size over lifetime: a curve over normalized age that scales the drawn size. Its simulation belongs to the
// over-lifetime pass.
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    MinMaxCurve& GetCurve() { return curve; }
    const MinMaxCurve& GetCurve() const { return curve; }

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
