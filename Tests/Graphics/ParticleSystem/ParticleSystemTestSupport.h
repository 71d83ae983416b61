#pragma once
// Shared pieces of the particle suite.
#include <gtest/gtest.h>
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

// The seeds the first two systems with randomSeed 0 received (before any test ran).
UInt32 GetFirstGlobalRandomSeed(int i);

// Appends n particles with start values from InitialModule at cycle time 0.
inline void EmitInitialParticles(InitialModule& initial, const ParticleSystemReadOnlyState& roState,
                                 const ParticleSystemState& state, ParticleSystemParticles& ps, size_t n,
                                 const Matrix4x4f& emission = Matrix4x4f())
{
    const size_t from = ps.array_size();
    ps.ArrayResize(from + n);
    initial.Start(roState, state, ps, emission, from, 0.0f);
}
