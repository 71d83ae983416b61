#pragma once
// The engine's xorshift128 generator and the five process-wide generators that
// physics and particles draw from. A single level load reseeds the five, so every
// level starts from the same random sequences as the process did. Main thread only.
#include <cstdint>

struct RandomGenerator
{
    uint32_t x, y, z, w;

    // Seeded with s: x = s, then each word is the previous one × 1812433253 + 1 (mod 2^32).
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    // The next raw value (the new w).
    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

enum { kEngineRandomGeneratorCount = 5 };

// Generator k, 1 to 5; at process start each holds the state ResetEngineRandomGenerators gives.
RandomGenerator& GetEngineRandomGenerator(int k);
// Generator k gets seed k.
void ResetEngineRandomGenerators();
