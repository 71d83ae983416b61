/*
 * Collects the live sub-emitters from a flat slot array, where kind k starts at k x kSlotsPerKind;
 * empty slots are skipped, so results are packed from the front of out.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

int SubModule::GetSubEmitters(int kind, ParticleSystem** out) const
{
    if (kind < 0 || kind >= kSubEmitterKinds)
        return 0;
    int count = 0;
    for (int slot = 0; slot < kSlotsPerKind; ++slot)
        if (ParticleSystem* system = slots[kind * kSlotsPerKind + slot])
            out[count++] = system;
    return count;
}

int SubModule::GetSubEmitterCount(int kind) const
{
    ParticleSystem* systems[kSlotsPerKind];
    return GetSubEmitters(kind, systems);
}

int SubModule::GetAllSubEmitters(ParticleSystem** out) const
{
    int count = 0;
    // Each kind writes just after the previous results, so out needs room for kMaxSubEmitters
    // pointers.
    for (int kind = 0; kind < kSubEmitterKinds; ++kind)
        count += GetSubEmitters(kind, out + count);
    return count;
}
