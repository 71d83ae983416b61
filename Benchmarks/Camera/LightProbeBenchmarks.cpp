// Probe lookups in a lattice of 24,576 cells (16 x 16 x 16 cubes of six tetrahedra): 10,000
// positions along a smooth path, each search starting from the cell found for the previous
// position, against the same positions each searched from cell 0, and against a brute-force
// search that tests every inner cell's barycentric weights until one holds the position.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/Camera/LightProbes.h"
#include "Tests/Camera/LightProbeTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
// Both benchmarks walk the same path of 10,000 positions through one shared probe lattice.
// BM_ProbeLookup lets LightProbes find the cell and interpolate, passing the cell index in and out
// so that one result can seed the next search. BM_ProbeBruteForce finds the cell with
// BruteForceCell and blends the four corner probes itself. Each counts the cells it found and
// reports an error if even one position had none.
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
            // Each coordinate stays between 1 and 15. Successive positions lie at most about 0.022
            // apart, which makes the previous cell a close starting point.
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
        // Restarts at cell 0 on each pass, so all iterations do the same work, even in the
        // coherent case.
        int index = 0;
        for (const Vector3f& p : world.path)
        {
            // The previous lookup left its cell in index; dropping it forces a search from cell 0.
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

// The first inner cell whose four barycentric weights are all non-negative, or -1.
int BruteForceCell(const LightProbes& probes, const Vector3f& p, float weights[4])
{
    const LightProbes::Positions& positions = probes.GetPositions();
    const LightProbes::Tetrahedra& cells = probes.GetTetrahedra();
    for (size_t c = 0; c < cells.size(); ++c)
    {
        const Tetrahedron& t = cells[c];
        // A negative fourth index means the cell has no fourth corner, and using it would read
        // outside positions.
        if (t.indices[3] < 0)
            continue;
        const Vector3f d = positions[t.indices[3]];
        // Corner 3 serves as the origin, and q = w0 * a + w1 * b + w2 * e is solved by Cramer's
        // rule. With unit edges along the axes and q = (0.25, 0.25, 0.25), det is 1 and all four
        // weights are 0.25.
        const Vector3f a = positions[t.indices[0]] - d, b = positions[t.indices[1]] - d, e = positions[t.indices[2]] - d;
        const Vector3f q = p - d;
        const float det = Dot(a, Cross(b, e));
        // A nearly flat cell has almost no volume, and dividing by its determinant would give huge
        // or non-finite weights.
        if (std::fabs(det) < 1e-12f)
            continue;
        weights[0] = Dot(q, Cross(b, e)) / det;
        weights[1] = Dot(a, Cross(q, e)) / det;
        weights[2] = Dot(a, Cross(b, q)) / det;
        weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        // Rounding can push a point on a shared face slightly below zero in both neighbours; the
        // slack keeps it from being lost, and the lower cell index wins.
        const float kSlack = -1e-5f;
        if (weights[0] >= kSlack && weights[1] >= kSlack && weights[2] >= kSlack && weights[3] >= kSlack)
            return int(c);
    }
    return -1;
}

void BM_ProbeBruteForce(benchmark::State& state)
{
    ProbeWorld& world = GetWorld();
    const LightProbes::Coefficients& coefficients = world.probes->GetCoefficients();
    float sh[27], weights[4];
    int found = 0;
    for (auto _ : state)
        for (const Vector3f& p : world.path)
        {
            const int cell = BruteForceCell(*world.probes, p, weights);
            for (float& c : sh)
                c = 0.0f;
            if (cell < 0)
                continue;
            ++found;
            // All four indices can be used here, because BruteForceCell passes over cells without
            // a fourth corner.
            const Tetrahedron& t = world.probes->GetTetrahedra()[cell];
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 27; ++i)
                    sh[i] += weights[k] * coefficients[t.indices[k]].sh[i];
            benchmark::DoNotOptimize(sh[0]);
        }
    if (found != int(state.iterations()) * int(world.path.size()))
        state.SkipWithError("a search found no cell");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.path.size()));
}
}  // namespace

// The iteration count is fixed because one pass may test up to 24,576 cells for each of 10,000
// positions, about 246 million tests.
BENCHMARK(BM_ProbeBruteForce)->Iterations(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeLookup)->ArgName("coherent")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
