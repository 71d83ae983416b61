// Legacy particles: one frame of an emitter holding 16,250 particles (re-emission of the spent,
// the animator's step and the renderer's billboards) against the same frame of a particle system
// holding as many (its step and its billboards); the renderer's gnome sort on nearly sorted
// depths against std::stable_sort of the same keys. No physics scene is made here, so the world
// collider's raycasts are left out of both frames (LegacyParticleCollisionBenchmarks.cpp has the
// legacy frame with them).
#include <algorithm>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "Benchmarks/Filters/Particles/LegacyParticleBenchmarkSupport.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
const float kLegacyBenchFrame = 1.0f / 60.0f;

void BM_LegacyEmitterFrame(benchmark::State& state)
{
    EllipsoidParticleEmitter emitter(kMemBaseObject, kCreateObjectDefault);
    SetSteadyLegacyEmission(emitter);
    ParticleAnimator animator(kMemBaseObject, kCreateObjectDefault);
    animator.force = Vector3f(0, -1, 0);
    PrivateParticleInfo& info = emitter.GetPrivateInfo();
    info.maxEmitterParticleSize = info.maxParticleSize = 0.1f;
    info.maxEnergy = 2.0f;
    LegacyBillboards out;
    TimeSteadyLegacyFrame(state, emitter, out, [&] {
        emitter.TimedEmit(kLegacyBenchFrame);
        animator.UpdateAnimator(emitter.GetParticles(), info, kLegacyBenchFrame);
        out.Build(emitter.GetParticles());
    });
}
BENCHMARK(BM_LegacyEmitterFrame)->Unit(benchmark::kMicrosecond);

void BM_ParticleSystemFrameOfAsMany(benchmark::State& state)
{
    ParticleSystem ps(kMemBaseObject, kCreateObjectDefault);
    ps.SetRandomSeed(1);
    ps.GetInitialModule().ResetSeed(ps.GetReadOnlyState());
    ps.GetInitialModule().GetLifeTimeCurve().SetScalar(2.0f);
    ps.GetInitialModule().GetLifeTimeCurve().Rebuild();
    ps.GetInitialModule().SetMaxNumParticles(kMaxNumParticles);
    ps.GetEmissionModule().GetRate().SetScalar(8125.0f);
    ps.GetEmissionModule().GetRate().Rebuild();
    ps.GetState().playing = true;
    ps.GetState().stopped = false;
    ps.GetState().supportsProcedural = false;
    std::vector<ParticleSystemVertex> out(4 * kMaxNumParticles);
    ParticleSystemGeometryParams params;
    params.sizeOffset = 1e9f;
    SetupParticleGeometryParams(params, kParticleRenderBillboard, 1.0f, 1, 1);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -30));
    const Matrix4x4f identity;
    auto frame = [&] {
        ParticleSystem::Update(ps, ps.GetParticles(), kLegacyBenchFrame, false, false, 0);
        ParticleSystemParticles& particles = ps.GetParticles();
        const size_t n = particles.array_size();
        ParticleSystemRenderData data;
        data.color = particles.color.data();
        data.size = particles.size.data();
        GenerateParticleGeometry(params, kParticleRenderBillboard, view, identity, particles, data, 0, n, out.data());
    };
    for (int i = 0; i < 150; ++i)
        frame();
    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(ps.GetParticleCount());
}
BENCHMARK(BM_ParticleSystemFrameOfAsMany)->Unit(benchmark::kMicrosecond);

// 16,250 depths sorted farthest first, then every tenth pair swapped: last frame's order after
// a small camera move.
std::vector<float> NearlySortedDepths()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> depth(-100.0f, -1.0f);
    std::vector<float> d(kMaxNumParticles);
    for (float& x : d)
        x = depth(random);
    std::sort(d.begin(), d.end());
    for (size_t i = 0; i + 1 < d.size(); i += 10)
        std::swap(d[i], d[i + 1]);
    return d;
}

void BM_LegacyGnomeSortNearlySorted(benchmark::State& state)
{
    const std::vector<float> start = NearlySortedDepths();
    ParticleArray particles(start.size(), EmitterParticle());
    std::vector<float> keys;
    for (auto _ : state)
    {
        state.PauseTiming();
        keys = start;
        state.ResumeTiming();
        ParticleRenderer::SortParticlesByDepth(particles, keys.data());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_LegacyGnomeSortNearlySorted)->Unit(benchmark::kMicrosecond);

void BM_StableSortNearlySorted(benchmark::State& state)
{
    const std::vector<float> start = NearlySortedDepths();
    // The same work: keys with the 36-byte records they carry.
    std::vector<std::pair<float, EmitterParticle>> records(start.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < start.size(); ++i)
            records[i].first = start[i];
        state.ResumeTiming();
        std::stable_sort(records.begin(), records.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_StableSortNearlySorted)->Unit(benchmark::kMicrosecond);
}  // namespace
