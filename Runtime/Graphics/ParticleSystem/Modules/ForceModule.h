#pragma once
// The force over lifetime: per-axis accelerations over normalized age.
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false) {}

    MinMaxCurve& GetCurve(int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    const MinMaxCurve& GetCurve(int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
    bool GetRandomizePerFrame() const { return randomizePerFrame; }
    void SetRandomizePerFrame(bool value) { randomizePerFrame = value; }

    // Stored after the module base: "x", "y", "z" (MinMaxCurve), "inWorldSpace", "randomizePerFrame" (bool), aligned
    // to 4.
    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

private:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
};
