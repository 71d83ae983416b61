// Particle drawing costs: 100,000 billboards written into a vertex block against a memcpy of the
// same 20.8 MB, and the depth sort of 16,000 particles (keys, sort and in-place permutation of
// every particle array) against std::sort of 16,000 floats.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
// Builds repeatable particle sets from a fixed seed and times two operations on them, each beside
// a plain standard-library baseline of the same size. Positions have x and y from -10 to 10 and z
// from -40 to -20, while size, colour and lifetimes are the same for every particle. Billboard
// writing reuses one set and one output block across passes, since it only reads the particles.
// Sorting reorders its input, so both sort loops start each pass from an untimed fresh copy.
ParticleSystemParticles ParticleGeometryBenchParticles(size_t n)
{
    ParticleSystemParticles ps;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (size_t i = 0; i < n; ++i)
    {
        ParticleSystemScriptParticle r = {};
        r.position = Vector3f(coordinate(random), coordinate(random), coordinate(random) - 30.0f);
        r.size = 1.0f;
        r.rotation = coordinate(random);
        r.lifetime = 1.0f;
        r.startLifetime = 2.0f;
        r.color = PackedColor32(255, 255, 255, 255);
        ps.AddParticle(r);
    }
    return ps;
}

const size_t kParticleGeometryBenchCount = 100000;

void ParticleBillboardsWritten(benchmark::State& state)
{
    const ParticleSystemParticles ps = ParticleGeometryBenchParticles(kParticleGeometryBenchCount);
    // The render data takes raw pointers, so these two vectors must outlive the timing loop and
    // must not be resized while it runs.
    std::vector<PackedColor32> colors(ps.color.begin(), ps.color.end());
    std::vector<float> sizes(ps.size.begin(), ps.size.end());
    ParticleSystemRenderData data;
    data.color = colors.data();
    data.size = sizes.data();
    ParticleSystemGeometryParams params;
    params.sizeOffset = 1e9f;
    SetupParticleGeometryParams(params, kParticleRenderBillboard, 1.0f, 1, 1);
    // Four vertices per billboard make 400,000 vertices, which at 20.8 MB is 52 bytes each. The
    // block is allocated once, so no pass pays for allocation.
    std::vector<ParticleSystemVertex> out(4 * kParticleGeometryBenchCount);
    const Matrix4x4f identity;
    for (auto _ : state)
    {
        GenerateParticleGeometry(params, kParticleRenderBillboard, identity, identity, ps, data, 0,
                                 kParticleGeometryBenchCount, out.data());
        benchmark::DoNotOptimize(out.data());
        // Together with the escaped pointer above, this makes the compiler treat the written
        // vertices as read, so the stores can't be removed.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(ParticleSystemVertex)));
}
BENCHMARK(ParticleBillboardsWritten)->Unit(benchmark::kMillisecond);

void ParticleBillboardBytesCopied(benchmark::State& state)
{
    // Derived from the vertex type, so the copy stays the same size as the billboard output if the
    // vertex layout changes.
    const size_t bytes = 4 * kParticleGeometryBenchCount * sizeof(ParticleSystemVertex);
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(ParticleBillboardBytesCopied)->Unit(benchmark::kMillisecond);

const size_t kParticleSortBenchCount = 16000;

void ParticleDepthSort(benchmark::State& state)
{
    const ParticleSystemParticles source = ParticleGeometryBenchParticles(kParticleSortBenchCount);
    const Matrix4x4f identity;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Without a new copy, every pass after the first would sort particles that are already in
        // order.
        ParticleSystemParticles ps = source;
        state.ResumeTiming();
        ParticleSystemRenderer::SortParticles(identity, ps, kParticleSortByDistance, nullptr, false);
        benchmark::DoNotOptimize(ps.position.data());
    }
}
BENCHMARK(ParticleDepthSort)->Unit(benchmark::kMicrosecond);

void ParticleDepthStdSort(benchmark::State& state)
{
    const ParticleSystemParticles source = ParticleGeometryBenchParticles(kParticleSortBenchCount);
    std::vector<float> depths;
    // The sort above is given an identity matrix, so the plain z coordinate serves as the depth
    // here.
    for (size_t i = 0; i < source.array_size(); ++i)
        depths.push_back(source.position[i].z);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<float> d = depths;
        state.ResumeTiming();
        std::sort(d.begin(), d.end());
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(ParticleDepthStdSort)->Unit(benchmark::kMicrosecond);
}  // namespace
