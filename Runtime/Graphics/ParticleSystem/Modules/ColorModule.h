#pragma once
// The colour over lifetime: a gradient over normalized age that tints the drawn colour.
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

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
