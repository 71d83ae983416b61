#pragma once
// The angular speed over lifetime: a curve over normalized age (radians per second). Its simulation belongs to the
// over-lifetime pass.
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    MinMaxCurve& GetCurve() { return curve; }
    const MinMaxCurve& GetCurve() const { return curve; }
    // Adds the angular speed over lifetime to rotationalSpeed (step time; nothing without the
    // channel).
    void Update(ParticleSystemParticles& ps, size_t from, size_t to) const;
    // Closed form over every particle: rotation += startLifetime x the curve's integral up to the
    // particle's normalized age (the rotational-speed channel is not needed).
    void UpdateProcedural(ParticleSystemParticles& ps) const;

    // Stored after the module base: "curve" (MinMaxCurve).
    static const char* GetTypeString() { return "RotationModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
    }

private:
    MinMaxCurve curve;
};
