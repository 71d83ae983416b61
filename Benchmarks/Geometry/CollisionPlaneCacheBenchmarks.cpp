// The particle collision plane cache against std::unordered_map with the same 64-bit keys:
// a burst of particles in a few thousand cells, each asking first and storing on a miss.
#include <benchmark/benchmark.h>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Geometry/CollisionPlaneCache.h"

namespace
{
const size_t kParticleCount = 20000;
const float kCellSize = 0.5f;

struct Particles
{
    std::vector<Vector3f> positions, directions;
    Particles() : positions(kParticleCount), directions(kParticleCount)
    {
        // The fixed seed repeats the same burst on every run. Both benchmarks read this one
        // instance through Input(), so they see equal particles and equal hits and misses.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f), direction(-1.0f, 1.0f);
        for (size_t i = 0; i < kParticleCount; ++i)
        {
            // Scaling y by a quarter flattens the cloud to 20 x 5 x 20 units, which puts more
            // particles into the same cells.
            positions[i] = Vector3f(coordinate(random), coordinate(random) * 0.25f, coordinate(random));
            directions[i] = Vector3f(direction(random), direction(random), direction(random));
        }
    }
};

const Particles& Input()
{
    static const Particles particles;
    return particles;
}

void BM_CollisionPlaneCache(benchmark::State& state)
{
    const Particles& p = Input();
    for (auto _ : state)
    {
        // A new cache each iteration starts empty, so a hit can come only from an earlier particle
        // of the same burst. Its construction is part of the time.
        CollisionPlaneCache cache;
        Plane plane(0, 1, 0, 0);
        for (size_t i = 0; i < kParticleCount; ++i)
            if (!cache.Find(p.positions[i], p.directions[i], plane, kCellSize))
                cache.Store(p.positions[i], p.directions[i], Plane(0, 1, 0, float(i)), kCellSize);
        benchmark::DoNotOptimize(plane);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticleCount));
}
BENCHMARK(BM_CollisionPlaneCache);

void BM_UnorderedMapPlaneCache(benchmark::State& state)
{
    const Particles& p = Input();
    for (auto _ : state)
    {
        // Nothing is reserved, so the map's growth and rehashing are timed along with the lookups.
        std::unordered_map<UInt64, Plane> cache;
        Plane plane(0, 1, 0, 0);
        for (size_t i = 0; i < kParticleCount; ++i)
        {
            // The key is worked out once per particle here, while the other benchmark hands
            // position and direction to Find and again to Store.
            const UInt64 key = CollisionPlaneCacheKey(p.positions[i], p.directions[i], kCellSize);
            // On a miss the map is searched a second time by cache[key], much as Store follows a
            // failed Find.
            auto found = cache.find(key);
            if (found != cache.end())
                plane = found->second;
            else
                cache[key] = Plane(0, 1, 0, float(i));
        }
        benchmark::DoNotOptimize(plane);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticleCount));
}
BENCHMARK(BM_UnorderedMapPlaneCache);
}

BENCHMARK_MAIN();
