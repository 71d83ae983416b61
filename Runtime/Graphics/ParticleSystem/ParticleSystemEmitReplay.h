#pragma once
// One emission kept for re-simulating a procedural system in closed form.
#include "Runtime/Utilities/BaseTypes.h"

struct ParticleSystemEmitReplay
{
    float m_Time;            // emission time within the cycle
    float m_AliveTime;       // time alive since the emission
    float m_EmissionOffset;  // emission remainder at the time
    float m_EmissionGap;     // emission gap × step
    UInt32 m_ParticlesToEmit;
    UInt32 m_NumContinuous;  // of which spawned from the rate (the rest are bursts)
    UInt32 m_Padding = 0;
};
