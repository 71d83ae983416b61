#include "Runtime/Math/Random.h"
#include <ctime>

void Rand::SetSeed(UInt32 seed)
{
    m_State[0] = seed;
    for (int i = 0; i < 3; ++i)
        m_State[i + 1] = 1812433253u * m_State[i] + 1u;
}

Rand& GetGlobalRandom()
{
    // Made on first use, so a static initialiser of another file may draw from it.
    static Rand s_GlobalRandom(UInt32(std::time(nullptr)));
    return s_GlobalRandom;
}

namespace
{
// Starts the global state while static initialisers run, whether or not anything used it yet.
Rand& s_StartedGlobalRandom = GetGlobalRandom();
}
