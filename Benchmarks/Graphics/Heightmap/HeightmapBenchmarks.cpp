// Heightmap::SetHeights of a whole 1025 x 1025 grid (conversion, clamping and the patch
// tables of every level) against a plain loop that only converts and clamps the samples.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Graphics/Heightmap/Heightmap.h"

namespace
{
const int kSide = 1025;

std::vector<float> Heights()
{
    std::vector<float> values(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            values[size_t(y) * kSide + size_t(x)] = 0.5f + 0.45f * std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.013f);
    return values;
}

void BM_HeightmapSetHeights(benchmark::State& state)
{
    const std::vector<float> values = Heights();
    Heightmap heightmap(nullptr);
    heightmap.SetResolution(kSide);
    heightmap.SetSize(Vector3f(1000, 100, 1000));
    const bool delay = state.range(0) != 0;
    for (auto _ : state)
        heightmap.SetHeights(0, 0, kSide, kSide, values.data(), delay);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
// 0: the errors computed at once; 1: delayed (only the min/max tables are refreshed).
BENCHMARK(BM_HeightmapSetHeights)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainHeightConversion(benchmark::State& state)
{
    const std::vector<float> values = Heights();
    std::vector<SInt16> samples(values.size());
    for (auto _ : state)
    {
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
            {
                float s = std::floor(values[size_t(j) * kSide + size_t(i)] * 32766.0f + 0.5f);
                s = s < 0.0f ? 0.0f : (s > 32766.0f ? 32766.0f : s);
                samples[size_t(i) * kSide + size_t(j)] = SInt16(s);
            }
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_PlainHeightConversion)->Unit(benchmark::kMillisecond);
}  // namespace
