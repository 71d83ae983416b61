// LODGroupManager::ComputeLOD for 10,000 groups (three levels each, no cross-fade, a perspective
// camera) against a plain loop over the same points that picks each level from precomputed
// squared switching distances.
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"

namespace
{
// Compares the manager's level selection with the least arithmetic that can make the same kind of
// choice. Both benchmarks take their positions from PointAt and their view from MakeSetup, and do
// all preparation before timing. Each produces one result per group in every iteration.
const int kGroupCount = 10000;
const float kHeights[3] = {0.5f, 0.25f, 0.1f};
const float kSize = 20.0f;

// Deterministic spread over x in [-100, 100) and z in [0, 200): every level and culled groups.
Vector3f PointAt(int i) { return Vector3f(float((i * 7919) % 200) - 100.0f, 0.0f, float((i * 104729) % 200)); }

CullingSetup MakeSetup()
{
    CullingSetup setup;
    setup.fieldOfView = 60.0f;
    setup.orthographicSize = 5.0f;
    setup.position = Vector3f(0, 0, -10);
    return setup;
}

void BM_ComputeLOD(benchmark::State& state)
{
    LODGroup::LODArray lods(3);
    for (int i = 0; i < 3; ++i)
        lods[size_t(i)].screenRelativeHeight = kHeights[i];
    std::vector<std::unique_ptr<LODGroup> > groups;
    LODGroupManager& manager = GetLODGroupManager();
    for (int i = 0; i < kGroupCount; ++i)
    {
        // The groups are held by pointer, so their addresses stay the same while the vector grows
        // and the manager can go on referring to them.
        groups.emplace_back(new LODGroup(kMemBaseObject, kCreateObjectDefault));
        groups.back()->SetLODs(lods);
        manager.AddLODGroup(*groups.back(), PointAt(i), kSize);
    }
    const CullingSetup setup = MakeSetup();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.ComputeLOD(setup));
    state.SetItemsProcessed(state.iterations() * kGroupCount);
    // The groups are destroyed while the manager still exists; only then is the manager cleaned
    // up.
    groups.clear();
    CleanupLODGroupManager();
}
BENCHMARK(BM_ComputeLOD);

struct PlainGroup
{
    Vector3f point;
    float distancesSqr[3];
};

void BM_PlainSquaredDistanceLoop(benchmark::State& state)
{
    std::vector<PlainGroup> groups(kGroupCount);
    for (int i = 0; i < kGroupCount; ++i)
    {
        groups[size_t(i)].point = PointAt(i);
        for (int level = 0; level < 3; ++level)
        {
            // The heights 0.5, 0.25 and 0.1 give distances 40, 80 and 200, squared 1,600, 6,400
            // and 40,000. They ascend, so the first match below is the most detailed level.
            const float d = kSize / kHeights[level];
            groups[size_t(i)].distancesSqr[level] = d * d;
        }
    }
    std::vector<UInt8> masks(kGroupCount);
    const CullingSetup setup = MakeSetup();
    // Twice the tangent of half the field of view; 60 degrees gives about 1.155.
    const float k = 2.0f * std::tan(setup.fieldOfView * 3.14159265358979f / 360.0f);
    for (auto _ : state)
    {
        for (size_t i = 0; i < groups.size(); ++i)
        {
            // Squaring both sides avoids a square root. At distance 30 this is 900 * 4/3 = 1,200,
            // below 1,600, so the mask is 1; at distance 100 it is about 13,333 and the mask is 4.
            // Beyond the last limit it stays 0.
            const float d2 = k * k * SqrMagnitude(setup.position - groups[i].point);
            UInt8 mask = 0;
            for (int level = 0; level < 3; ++level)
                if (d2 < groups[i].distancesSqr[level])
                {
                    mask = UInt8(1u << level);
                    break;
                }
            masks[i] = mask;
        }
        benchmark::DoNotOptimize(masks.data());
    }
    state.SetItemsProcessed(state.iterations() * kGroupCount);
}
BENCHMARK(BM_PlainSquaredDistanceLoop);
}  // namespace
