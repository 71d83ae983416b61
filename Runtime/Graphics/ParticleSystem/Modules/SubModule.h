#pragma once
// SubModule: the particle systems that a system's particles spawn into while they live
// (birth), when they collide and when they die, two slots of each kind.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;

class SubModule : public ParticleSystemModule
{
public:
    enum { kSubEmitterBirth = 0, kSubEmitterCollision = 1, kSubEmitterDeath = 2, kSubEmitterKinds = 3 };
    enum { kSlotsPerKind = 2, kMaxSubEmitters = 6 };

    SubModule() : ParticleSystemModule(false) {}

    // The referenced systems of one kind that resolve to live objects, in slot order (at most
    // two); any other kind gives none.
    int GetSubEmitters(int kind, ParticleSystem** out) const;
    int GetSubEmitterCount(int kind) const;
    // The same over all six slots (at most six).
    int GetAllSubEmitters(ParticleSystem** out) const;
    void SetSubEmitter(int kind, int slot, PPtr<ParticleSystem> system) { slots[kind * kSlotsPerKind + slot] = system; }

    // Stored after the module base: "subEmitterBirth", "subEmitterBirth1", "subEmitterCollision",
    // "subEmitterCollision1", "subEmitterDeath", "subEmitterDeath1" (PPtr<ParticleSystem>).
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        static const char* const kSlotNames[kMaxSubEmitters] = {
            "subEmitterBirth", "subEmitterBirth1", "subEmitterCollision",
            "subEmitterCollision1", "subEmitterDeath", "subEmitterDeath1"};
        for (int i = 0; i < kMaxSubEmitters; ++i)
            transfer.Transfer(slots[i], kSlotNames[i]);
    }

private:
    PPtr<ParticleSystem> slots[kMaxSubEmitters];
};
