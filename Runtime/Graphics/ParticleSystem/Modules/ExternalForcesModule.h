#pragma once
// The wind-zone push: the scene's wind zones scaled by a multiplier.
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}

    // Stored after the module base: "multiplier" (float).
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

private:
    float multiplier;
};
