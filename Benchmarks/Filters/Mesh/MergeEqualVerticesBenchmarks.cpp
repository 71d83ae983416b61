// Welding 65,536 vertices (the 16-bit index limit), half of them duplicates of the others, against a
// weld over std::unordered_map with the same keys and against meshoptimizer's vertex remap with its
// compaction of the vertices and rewrite of the indices.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Filters/Mesh/MergeEqualVertices.h"

namespace
{
// This is the largest count whose positions all fit a UInt16, 0 to 65535. One vertex more and the
// UInt16 casts in this file would wrap to 0.
const size_t kWeldVertexCount = 65536;

// The seed is fixed, so the three benchmarks weld the same data in each run. A vertex in the
// second half copies one picked at random from the first, so at most 32,768 distinct positions
// survive. The 196,608 indices are random too, which gives the rewrite of the indices no locality
// to profit from.
struct WeldInput
{
    std::vector<Vector3f> positions;
    std::vector<UInt16> indices;
    WeldInput() : positions(kWeldVertexCount), indices(kWeldVertexCount * 3)
    {
        // Every position appears twice, as the seams of a mesh give.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        for (size_t i = 0; i < kWeldVertexCount / 2; ++i)
            positions[i] = Vector3f(coordinate(random), coordinate(random), coordinate(random));
        for (size_t i = kWeldVertexCount / 2; i < kWeldVertexCount; ++i)
            positions[i] = positions[random() % (kWeldVertexCount / 2)];
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = UInt16(random() % kWeldVertexCount);
    }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, and shared as
// const from then on. Welding changes its arrays, so callers work on copies.
const WeldInput& Input()
{
    static const WeldInput input;
    return input;
}

void BM_MergeEqualVerticesByPosition(benchmark::State& state)
{
    const WeldInput& input = Input();
    dynamic_array<Vector3f> vertices;
    dynamic_array<UInt16> indices, remap;
    for (auto _ : state)
    {
        // The copies are restored with the timer stopped. Without this, the second iteration would
        // weld the output of the first and find no duplicates.
        state.PauseTiming();
        vertices.assign(input.positions.data(), input.positions.data() + input.positions.size());
        indices.assign(input.indices.data(), input.indices.data() + input.indices.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(MergeEqualVerticesByPosition(vertices, indices, remap));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWeldVertexCount));
}
BENCHMARK(BM_MergeEqualVerticesByPosition);

// Equality is on the bits, not on float values: 0.0f and -0.0f make two keys, while a NaN equals
// an identical NaN.
struct PositionKey
{
    UInt32 bits[3];
    bool operator==(const PositionKey& o) const { return std::memcmp(bits, o.bits, sizeof(bits)) == 0; }
};
struct PositionKeyHash
{
    size_t operator()(const PositionKey& k) const { return (size_t(k.bits[0]) * 73856093u) ^ (size_t(k.bits[1]) * 19349663u) ^ (size_t(k.bits[2]) * 83492791u); }
};

void BM_UnorderedMapWeld(benchmark::State& state)
{
    const WeldInput& input = Input();
    std::vector<Vector3f> vertices;
    std::vector<UInt16> indices, remap(kWeldVertexCount);
    for (auto _ : state)
    {
        state.PauseTiming();
        vertices = input.positions;
        indices = input.indices;
        state.ResumeTiming();
        // The map is built and freed inside the timed part. Asking for 65,536 buckets up front
        // means it never rehashes while it fills.
        std::unordered_map<PositionKey, UInt16, PositionKeyHash> seen(kWeldVertexCount);
        size_t kept = 0;
        for (size_t j = 0; j < vertices.size(); ++j)
        {
            PositionKey key;
            std::memcpy(key.bits, &vertices[j], sizeof(key.bits));
            // emplace leaves an existing entry alone and returns it, so the first holder of a
            // position gives the new index in both cases. For positions A, B, A the remap becomes
            // 0, 1, 0 and kept ends at 2.
            auto inserted = seen.emplace(key, UInt16(kept));
            // kept never passes j, so compacting in place overwrites no vertex that is still to be
            // read.
            if (inserted.second)
                vertices[kept++] = vertices[j];
            remap[j] = inserted.first->second;
        }
        vertices.resize(kept);
        for (UInt16& i : indices)
            i = remap[i];
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWeldVertexCount));
}
BENCHMARK(BM_UnorderedMapWeld);

void BM_MeshoptimizerVertexRemap(benchmark::State& state)
{
    const WeldInput& input = Input();
    std::vector<Vector3f> vertices;
    std::vector<UInt32> indices(input.indices.size()), remap(kWeldVertexCount);
    for (auto _ : state)
    {
        state.PauseTiming();
        vertices = input.positions;
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = input.indices[i];
        state.ResumeTiming();
        // Without an index buffer every vertex is looked at, as the weld does.
        const size_t kept = meshopt_generateVertexRemap(remap.data(), nullptr, vertices.size(), vertices.data(),
                                                        vertices.size(), sizeof(Vector3f));
        // The buffer is remapped onto itself and must keep its full size until this is done, so
        // the resize to kept comes after.
        meshopt_remapVertexBuffer(vertices.data(), vertices.data(), vertices.size(), sizeof(Vector3f), remap.data());
        vertices.resize(kept);
        meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWeldVertexCount));
}
BENCHMARK(BM_MeshoptimizerVertexRemap);
}
