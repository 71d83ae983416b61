// Probe lookups in a lattice of 24,576 cells (16 x 16 x 16 cubes of six tetrahedra): 10,000
// positions along a smooth path, each search starting from the cell found for the previous
// position, against the same positions each searched from cell 0.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Camera/LightProbes.h"
#include "Tests/Camera/LightProbeTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
struct ProbeWorld
{
    ProbeWorld()
    {
        static ObjectModelTestEnvironment environment(&RegisterLightProbesClass);
        static bool started = (environment.SetUp(), true);
        (void)started;
        probes = CreateObjectFromCode<LightProbes>();
        probetest::MakeLattice(16).ApplyTo(*probes);
        for (int i = 0; i < 10000; ++i)
        {
            const float t = float(i) * 0.0005f;
            path.push_back(Vector3f(8.0f + 7.0f * std::sin(t * 3.0f), 8.0f + 7.0f * std::cos(t * 2.0f),
                                    8.0f + 7.0f * std::sin(t * 5.0f + 1.0f)));
        }
    }
    LightProbes* probes = nullptr;
    std::vector<Vector3f> path;
};

ProbeWorld& GetWorld()
{
    static ProbeWorld world;
    return world;
}

void BM_ProbeLookup(benchmark::State& state)
{
    ProbeWorld& world = GetWorld();
    const bool coherent = state.range(0) != 0;
    float sh[27], weights[4], hull;
    int found = 0;
    for (auto _ : state)
    {
        int index = 0;
        for (const Vector3f& p : world.path)
        {
            if (!coherent)
                index = 0;
            world.probes->GetInterpolatedLightProbe(p, nullptr, sh, index, weights, hull);
            found += index >= 0;
            benchmark::DoNotOptimize(sh[0]);
        }
    }
    if (found != int(state.iterations()) * int(world.path.size()))
        state.SkipWithError("a lookup found no cell");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.path.size()));
}
}  // namespace

BENCHMARK(BM_ProbeLookup)->ArgName("coherent")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
