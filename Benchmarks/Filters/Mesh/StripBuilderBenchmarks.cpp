// The strip builder against meshoptimizer's stripify on a 100 x 100 grid in order and on the same
// grid with random diagonals and shuffled faces (time, and strip length as a counter); the rank
// radix sort of 1,000,000 keys against std::stable_sort of their positions.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>
#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>
#include "Runtime/Filters/Mesh/RankRadixSort.h"
#include "Runtime/Filters/Mesh/TriangleStripBuilder.h"

namespace
{
// Cells per side, not vertices: the grid has 101 x 101 = 10,201 vertices and 20,000 triangles.
const UInt32 kGridSide = 100;

// Returns 60,000 indices. A row holds kGridSide + 1 vertices, so the first cell has the corners a
// = 0, b = 1, c = 101 and d = 102. The fixed seed gives both builders the same random mesh.
std::vector<UInt32> GridList(bool randomised)
{
    std::mt19937 random(5);
    std::vector<UInt32> list;
    for (UInt32 y = 0; y < kGridSide; ++y)
        for (UInt32 x = 0; x < kGridSide; ++x)
        {
            const UInt32 a = y * (kGridSide + 1) + x, b = a + 1, c = a + kGridSide + 1, d = c + 1;
            // Picks the diagonal a-d or b-c. Both forms keep the same winding, so neighbouring
            // triangles still cross their shared edge in opposite directions.
            if (randomised && random() % 2)
                list.insert(list.end(), { a, b, d, a, d, c });
            else
                list.insert(list.end(), { a, b, c, c, b, d });
        }
    if (randomised)
    {
        // Shuffles whole triangles, leaving the corner order inside each as it was. Shuffling
        // single indices would destroy the faces and their winding.
        std::vector<std::array<UInt32, 3>> faces;
        for (size_t i = 0; i < list.size(); i += 3)
            faces.push_back({ list[i], list[i + 1], list[i + 2] });
        std::shuffle(faces.begin(), faces.end(), random);
        list.clear();
        for (const auto& f : faces)
            list.insert(list.end(), f.begin(), f.end());
    }
    return list;
}

void BuilderOnGrid(benchmark::State& state, bool randomised)
{
    const std::vector<UInt32> list = GridList(randomised);
    dynamic_array<UInt32> strip;
    for (auto _ : state)
    {
        const bool ok = BuildTriangleStrip(list.data(), UInt32(list.size()), strip);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["indices"] = double(strip.size());
}

// The output has the worst-case size, so the strip length comes from the return value and not from
// the vector. A restart index of 0 tells meshoptimizer to join strips with degenerate triangles,
// so the counter includes the joins.
void MeshoptOnGrid(benchmark::State& state, bool randomised)
{
    const std::vector<UInt32> list = GridList(randomised);
    std::vector<unsigned int> strip(meshopt_stripifyBound(list.size()));
    size_t length = 0;
    for (auto _ : state)
    {
        length = meshopt_stripify(strip.data(), list.data(), list.size(), (kGridSide + 1) * (kGridSide + 1), 0);
        benchmark::DoNotOptimize(length);
    }
    state.counters["indices"] = double(length);
}

void BM_StripBuilderGrid(benchmark::State& state) { BuilderOnGrid(state, false); }
void BM_MeshoptStripifyGrid(benchmark::State& state) { MeshoptOnGrid(state, false); }
void BM_StripBuilderRandomMesh(benchmark::State& state) { BuilderOnGrid(state, true); }
void BM_MeshoptStripifyRandomMesh(benchmark::State& state) { MeshoptOnGrid(state, true); }
BENCHMARK(BM_StripBuilderGrid);
BENCHMARK(BM_MeshoptStripifyGrid);
BENCHMARK(BM_StripBuilderRandomMesh);
BENCHMARK(BM_MeshoptStripifyRandomMesh);

const UInt32 kSortKeys = 1000000;

// The generator yields full 32-bit values, so about half the keys are negative when read as
// signed.
std::vector<UInt32> RandomKeys()
{
    std::mt19937 random(9);
    std::vector<UInt32> keys(kSortKeys);
    for (UInt32& key : keys)
        key = UInt32(random());
    return keys;
}

void BM_RankRadixSort(benchmark::State& state)
{
    const std::vector<UInt32> keys = RandomKeys();
    for (auto _ : state)
    {
        // A new sorter each time: the ranks start from the identity as for the stable sort.
        RankRadixSort sorter;
        sorter.Sort(keys.data(), kSortKeys, true);
        benchmark::DoNotOptimize(sorter.GetRanks());
    }
}
BENCHMARK(BM_RankRadixSort);

void BM_StdStableSortOfRanks(benchmark::State& state)
{
    const std::vector<UInt32> keys = RandomKeys();
    std::vector<UInt32> ranks(kSortKeys);
    for (auto _ : state)
    {
        // Resetting the ranks belongs to the timed work. Without it, later iterations would sort
        // ranks that are already in order.
        std::iota(ranks.begin(), ranks.end(), 0u);
        // Compares as signed, so 0xFFFFFFFF counts as -1 and goes before 0. Equal keys keep their
        // ascending positions because the sort is stable.
        std::stable_sort(ranks.begin(), ranks.end(), [&](UInt32 a, UInt32 b) { return SInt32(keys[a]) < SInt32(keys[b]); });
        benchmark::DoNotOptimize(ranks.data());
    }
}
BENCHMARK(BM_StdStableSortOfRanks);
}
