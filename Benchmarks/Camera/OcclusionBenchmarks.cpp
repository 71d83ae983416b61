// The occlusion runtime against its peers: rank on an implicit tree against sdsl's
// rank_support_v and a plain popcount scan; CreateOcclusionData of about 4 MB (copy and every
// check) against a memcpy of the same bytes into a fresh block; ProjectBox in the SSE2 build
// against the scalar build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sdsl/bit_vectors.hpp>

#include "Runtime/Camera/Occlusion/ImplicitTree.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

namespace
{
const uint32_t kNodes = 1 << 20;

struct RankFixture
{
    RankFixture()
    {
        std::mt19937 random(1);
        codes.resize(kNodes);
        for (uint8_t& c : codes)
            c = uint8_t(random() & 3);
        words = EncodeOcclusionTree(codes);
        bits = sdsl::bit_vector(kNodes, 0);
        for (uint32_t i = 0; i < kNodes; ++i)
            bits[i] = codes[i] != 3;
        rank = sdsl::rank_support_v<1>(&bits);
        for (uint32_t& q : queries)
            q = random() % kNodes;
    }
    std::vector<uint8_t> codes;
    std::vector<uint32_t> words;
    sdsl::bit_vector bits;
    sdsl::rank_support_v<1> rank;
    uint32_t queries[4096];
};

RankFixture& Ranks()
{
    static RankFixture f;
    return f;
}

void BM_RankImplicitTree(benchmark::State& state)
{
    RankFixture& f = Ranks();
    ImplicitTree tree;
    tree.nodeCount = kNodes;
    tree.codes = f.words.data();
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t q : f.queries)
            sum += tree.Rank(q);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_RankImplicitTree);

void BM_RankSdsl(benchmark::State& state)
{
    RankFixture& f = Ranks();
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t q : f.queries)
            sum += f.rank(q + 1);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_RankSdsl);

void BM_RankPopcountScan(benchmark::State& state)
{
    RankFixture& f = Ranks();
    uint64_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < 64; ++i)
        {
            const uint32_t q = f.queries[i];
            uint32_t leaves = 0;
            for (uint32_t w = 0; w < (q + 1) / 16; ++w)
                leaves += uint32_t(__builtin_popcount(f.words[w] & (f.words[w] >> 1) & 0x55555555u));
            uint32_t rest = f.words[(q + 1) / 16] & ((1u << (2 * ((q + 1) & 15))) - 1);
            leaves += uint32_t(__builtin_popcount(rest & (rest >> 1) & 0x55555555u));
            sum += q + 1 - leaves;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_RankPopcountScan);

// A corridor whose tile carries about 4 MB of rows.
const std::vector<uint8_t>& LargeData()
{
    static const std::vector<uint8_t> bytes = [] {
        OcclusionDataDesc desc = CorridorFixture();
        OcclusionTileDesc& tile = desc.tiles[0];
        tile.columnCount = 65535;
        tile.rowCount = 512;
        tile.rowWords.assign(size_t(tile.rowCount) * ((65535 + 31) / 32), 0x5A5A5A5Au);
        return WriteOcclusionData(desc);
    }();
    return bytes;
}

void BM_CreateOcclusionData4MB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = LargeData();
    for (auto _ : state)
    {
        OcclusionData* data = CreateOcclusionData(bytes.data(), bytes.size());
        if (data == nullptr)
        {
            state.SkipWithError("the data did not load");
            break;
        }
        benchmark::DoNotOptimize(data);
        FreeAlignedBlock(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CreateOcclusionData4MB);

void BM_MemcpyIntoFreshBlock4MB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = LargeData();
    for (auto _ : state)
    {
        void* block = std::malloc(bytes.size() + 20);
        std::memcpy(block, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpyIntoFreshBlock4MB);

void ProjectBoxes(benchmark::State& state, bool scalar)
{
    OcclusionView view;
    const float m[16] = {1.2f, 0, 0.1f, 0, 0, 1.6f, 0, 0.2f, 0, 0, -1.005f, -0.5f, 0, 0, -1, 0};
    std::memcpy(view.worldToClip, m, sizeof(m));
    QueryCamera camera;
    camera.SetFromView(view);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> coord(-30, 30), size(0, 5);
    static float boxes[1024][8];
    for (auto& b : boxes)
    {
        b[0] = coord(random);
        b[1] = coord(random);
        b[2] = coord(random) - 35;
        b[3] = 1;
        b[4] = b[0] + size(random);
        b[5] = b[1] + size(random);
        b[6] = b[2] + size(random);
        b[7] = 1;
    }
    SetOcclusionForceScalar(scalar);
    int inView = 0;
    for (auto _ : state)
        for (const auto& b : boxes)
        {
            RasterRect rect;
            inView += camera.ProjectBox(rect, b, b + 4) ? 1 : 0;
            benchmark::DoNotOptimize(rect);
        }
    SetOcclusionForceScalar(false);
    benchmark::DoNotOptimize(inView);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}

void BM_ProjectBoxSSE2(benchmark::State& state)
{
    ProjectBoxes(state, false);
}
BENCHMARK(BM_ProjectBoxSSE2);

void BM_ProjectBoxScalar(benchmark::State& state)
{
    ProjectBoxes(state, true);
}
BENCHMARK(BM_ProjectBoxScalar);
}

BENCHMARK_MAIN();
