#pragma once
// What the legacy emitter benchmarks share: the emission that keeps 16,250 particles alive, the
// billboards written for a camera 30 units away, and timing a frame once the count is steady.
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"

// Life 2 s at 8125 a second keeps 16,250 particles once warmed up.
inline void SetSteadyLegacyEmission(ParticleEmitter& emitter)
{
    emitter.minEmission = emitter.maxEmission = 8125.0f;
    emitter.minEnergy = emitter.maxEnergy = 2.0f;
    emitter.rndVelocity = Vector3f(1, 1, 1);
}

struct LegacyBillboards
{
    std::vector<LegacyParticleVertex> vertices = std::vector<LegacyParticleVertex>(4 * kMaxNumParticles);
    LegacyParticleDrawParameters parameters;

    LegacyBillboards() { parameters.matrix.SetTranslate(Vector3f(0, 0, -30)); }
    void Build(const ParticleArray& particles)
    {
        ParticleRenderer::BuildVertices(particles, kParticleBillboard, 2.0f, 0.0f, 0.0f, parameters, vertices.data());
    }
};

// Runs frame 150 times (the emitter's count becomes steady), then times it.
template<class Frame>
void TimeSteadyLegacyFrame(benchmark::State& state, const ParticleEmitter& emitter, LegacyBillboards& out, Frame frame)
{
    for (int i = 0; i < 150; ++i)
        frame();
    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize(out.vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(emitter.GetParticleCount());
}
