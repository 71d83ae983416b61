#pragma once
// The engine's random state: four 32-bit words seeded by the rule
// word i+1 = 1812433253 * word i + 1 (mod 2^32). The scripts' random functions draw from
// the global one.
#include "Runtime/Utilities/BaseTypes.h"

class Rand
{
public:
    explicit Rand(UInt32 seed = 0) { SetSeed(seed); }

    // Word 0 = seed, words 1 to 3 from the seeding rule.
    void SetSeed(UInt32 seed);
    UInt32 GetWord(int index) const { return m_State[index]; }

private:
    UInt32 m_State[4];
};

// The process-wide state, started before main from the current time in seconds (low 32
// bits): two processes started within the same second share it. Main thread.
Rand& GetGlobalRandom();
