// The occlusion runtime against its peers: rank on an implicit tree against sdsl's
// rank_support_v and a plain popcount scan; CreateOcclusionData of about 4 MB (copy and every
// check) against a memcpy of the same bytes into a fresh block; ProjectBox in the SSE2 build
// against the scalar build; a query of the 10,000-object portal corridor (mode 2) against
// frustum culling alone (mode 0), that query in both builds; a compressed row (random bits and
// long runs) decoded against a memcpy of the decoded row and against only reading its command
// bytes (one at a time where runs come, or sixteen at a time); converting a bit stream of about 1 MB
// (random cells) and one of a matrix shaped as visibility is against memcpys of the stream and
// of the converted data and against only reading the stream's symbols.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <sdsl/bit_vectors.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/Occlusion/BitStreamOcclusion.h"
#include "Runtime/Camera/Occlusion/ImplicitTree.h"
#include "Runtime/Camera/Occlusion/OcclusionData.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Camera/Occlusion/VisibilityLookup.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"
#include "Tests/Camera/Occlusion/OcclusionTestCamera.h"
#include "Tests/Camera/Occlusion/Support/BitStreamOcclusionWriter.h"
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

// The bytes copied into a fresh block, as CreateOcclusionData's first step does.
void MemcpyIntoFreshBlock(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    for (auto _ : state)
    {
        void* block = std::malloc(bytes.size() + 20);
        std::memcpy(block, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_MemcpyIntoFreshBlock4MB(benchmark::State& state) { MemcpyIntoFreshBlock(state, LargeData()); }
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

typedef QueryOverData LoadedQuery;

// 220 cells of 46 objects (10,120), seen from the corridor's first cell down its axis.
LoadedQuery& Corridor()
{
    static LoadedQuery* q = new LoadedQuery(PortalCorridorFixture(46));
    return *q;
}

OcclusionView DownTheCorridor(float x)
{
    OcclusionView view;
    // Looking +x from (x, 0.4, 0.6) with a 90-degree view, clip z from 0 (near 0.05) to w (far 1000).
    const float n = 0.05f, f = 1000.0f, k = f / (f - n);
    const float rows[16] = {0, 1, 0, -0.4f, 0, 0, 1, -0.6f, k, 0, 0, -(x + n) * k, 1, 0, 0, -x};
    std::memcpy(view.worldToClip, rows, sizeof(rows));
    view.position[0] = x;
    view.position[1] = 0.4f;
    view.position[2] = 0.6f;
    return view;
}

void QueryCorridor(benchmark::State& state, uint32_t mode, bool scalar)
{
    LoadedQuery& q = Corridor();
    if (q.query == nullptr)
    {
        state.SkipWithError("the corridor did not load");
        return;
    }
    std::vector<int32_t> items(q.data->GetObjectCount());
    std::vector<uint8_t> buffer(kOcclusionBufferSize);
    SetOcclusionForceScalar(scalar);
    uint64_t listed = 0;
    int i = 0;
    for (auto _ : state)
    {
        VisibleIndexList list;
        list.Init(items.data(), q.data->GetObjectCount());
        InitOcclusionBuffer(buffer.data());
        q.query->SetOcclusionBuffer(buffer.data());
        q.query->QueryVisibility(mode, &list, DownTheCorridor(0.1f + 0.1f * float(i++ % 8)));
        listed += list.count;
    }
    SetOcclusionForceScalar(false);
    state.counters["listed"] = benchmark::Counter(double(listed), benchmark::Counter::kAvgIterations);
}

void BM_CorridorQueryPortals(benchmark::State& state) { QueryCorridor(state, 2, false); }
BENCHMARK(BM_CorridorQueryPortals);
void BM_CorridorQueryFrustumOnly(benchmark::State& state) { QueryCorridor(state, 0, false); }
BENCHMARK(BM_CorridorQueryFrustumOnly);
void BM_CorridorQueryPortalsScalar(benchmark::State& state) { QueryCorridor(state, 2, true); }
BENCHMARK(BM_CorridorQueryPortalsScalar);

// A tile of 64 rows of 10,000 columns in groups of 8 with a base row; row 7 of a group combines
// eight streams. Random rows (every bit of 3 words in 8 a coin toss) or rows as visibility has
// them: long stretches of visible objects, each row a few short changes from the one before.
struct CompressedRows
{
    explicit CompressedRows(bool runs) : query(Desc(runs)) { query.query->GetTile(0, tile); }
    static OcclusionDataDesc Desc(bool runs)
    {
        OcclusionDataDesc d = OneTileTwoCellsFixture();
        d.objectCount = 10000;
        d.objectBounds.clear();
        d.objectUserIndices.assign(10000, 0);
        OcclusionTileDesc& t = d.tiles[0];
        t.flags = 9 | 4;
        t.compressRows = true;
        t.rowBase = true;
        t.rowGroupShift = 3;
        t.rowRunUnit = 8;
        t.rowCount = 64;
        t.columnCount = 10000;
        t.leafRows = {0, 7};
        const uint32_t words = (10000 + 31) / 32;
        t.rowWords.assign(size_t(64) * words, 0);
        std::mt19937 random(8);
        if (runs)
        {
            // Stretches of 20 to 400 visible objects between gaps of 50 to 800.
            std::vector<uint8_t> bits(10000, 0);
            for (uint32_t c = uint32_t(random() % 800); c < 10000; c += 50 + uint32_t(random() % 750))
                for (uint32_t end = c + 20 + uint32_t(random() % 380); c < end && c < 10000; ++c)
                    bits[c] = 1;
            for (uint32_t r = 0; r < 64; ++r)
            {
                for (int change = 0; change < 6; ++change)
                {
                    const uint32_t at = uint32_t(random() % 10000), length = 1 + uint32_t(random() % 30);
                    for (uint32_t c = at; c < at + length && c < 10000; ++c)
                        bits[c] ^= 1;
                }
                for (uint32_t c = 0; c < 10000; ++c)
                    t.rowWords[r * words + c / 32] |= uint32_t(bits[c]) << (c % 32);
            }
            return d;
        }
        for (uint32_t r = 0; r < 64; ++r)
            for (uint32_t w = 0; w < words; ++w)
                t.rowWords[r * words + w] = (w % 8 < 3) ? uint32_t(random()) : 0u;
        return d;
    }
    LoadedQuery query;
    OcclusionTile tile{nullptr};
};

// Row 7 decoded by the way the machine's fastest (the bit instructions, and the vector ones with
// them, where it has them), or by the given one.
void DecodeCompressedRow(benchmark::State& state, CompressedRows* rows, const RowDecodePath* path = nullptr)
{
    uint64_t sum = 0;
    for (auto _ : state)
    {
        uint8_t* mark = rows->query.query->ArenaCursor();
        bool cache = false;
        const uint32_t* bits = path == nullptr
                                   ? DecodeVisibilityRow(*rows->query.query, rows->tile, 7, nullptr, cache)
                                   : DecodeVisibilityRow(*rows->query.query, rows->tile, 7, nullptr, cache, *path);
        sum += bits != nullptr ? bits[5] : 0;
        rows->query.query->ArenaRestore(mark);
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * ((10000 + 31) / 32) * 4);
}

// The random tile and the run-shaped one, each made once for every benchmark of it.
CompressedRows* Rows(bool runs)
{
    static CompressedRows* random = new CompressedRows(false);
    static CompressedRows* shaped = new CompressedRows(true);
    return runs ? shaped : random;
}

void BM_DecodeCompressedRow(benchmark::State& state) { DecodeCompressedRow(state, Rows(false)); }
BENCHMARK(BM_DecodeCompressedRow);

void BM_DecodeCompressedRowRuns(benchmark::State& state) { DecodeCompressedRow(state, Rows(true)); }
BENCHMARK(BM_DecodeCompressedRowRuns);

// The same rows by the steps every machine runs.
const RowDecodePath kPortableRowPath = RowDecodePath::kPortable;

void BM_DecodeCompressedRowPortable(benchmark::State& state) { DecodeCompressedRow(state, Rows(false), &kPortableRowPath); }
BENCHMARK(BM_DecodeCompressedRowPortable);

void BM_DecodeCompressedRowRunsPortable(benchmark::State& state)
{
    DecodeCompressedRow(state, Rows(true), &kPortableRowPath);
}
BENCHMARK(BM_DecodeCompressedRowRunsPortable);

// The random rows by the bit instructions without the 256-bit vector ones.
const RowDecodePath kBitInstructionsRowPath = RowDecodePath::kBitInstructions;

void BM_DecodeCompressedRowBitInstructions(benchmark::State& state)
{
    DecodeCompressedRow(state, Rows(false), &kBitInstructionsRowPath);
}
BENCHMARK(BM_DecodeCompressedRowBitInstructions);

// The command bytes row 7 reads: the base row's stream and the whole of group 0's after it.
struct RowCommandBytes
{
    explicit RowCommandBytes(const OcclusionTile& tile)
    {
        const uint32_t* storage = tile.Table(OcclusionLayout::kTileRows);
        const uint32_t head = storage[0], streamWords = storage[1];
        const uint32_t width = uint32_t(FloorLog2DeBruijn(streamWords)) + 1;
        const uint32_t groups = (64 + (1u << ((head >> 24) & 31)) - 1) >> ((head >> 24) & 31);
        const uint32_t checkpointWords = (groups * width + 31) / 32;
        bytes = reinterpret_cast<const uint8_t*>(storage + 2 + checkpointWords);
        baseEnd = size_t(ReadPackedEntry(storage + 2, checkpointWords, 0, width)) * 4;
        end = size_t(groups > 1 ? ReadPackedEntry(storage + 2, checkpointWords, 1, width) : streamWords) * 4;
        unit = (head >> 16) & 0xFF;
    }
    const uint8_t* bytes;
    size_t baseEnd, end;
    uint32_t unit;
};

void ReportRowCommands(benchmark::State& state, const RowCommandBytes& c)
{
    state.counters["commandBytes"] = double(c.end);
    state.counters["baseBytes"] = double(c.baseEnd);
    state.SetBytesProcessed(int64_t(state.iterations()) * ((10000 + 31) / 32) * 4);
}

// The format's least work for the same row: every command byte of the base row's stream and of
// the group's stream up to the row looked at once, eight at a time where none is a run, adding
// up the bits they stand for; nothing is written.
void ReadRowCommands(benchmark::State& state, CompressedRows* rows)
{
    const RowCommandBytes c(rows->tile);
    const uint8_t* bytes = c.bytes;
    const size_t end = c.end;
    const uint32_t unit = c.unit;
    uint64_t sum = 0;
    for (auto _ : state)
    {
        uint64_t bitsRead = 0;
        size_t i = 0;
        while (i < end)
        {
            uint64_t eight;
            if (i + 8 <= end)
            {
                std::memcpy(&eight, bytes + i, 8);
                if ((eight & 0x8080808080808080ull) == 0)
                {
                    bitsRead += 56;
                    i += 8;
                    continue;
                }
            }
            const uint32_t command = bytes[i++];
            bitsRead += (command & 0x80) == 0 ? 7 : (command & 0x3F) * unit;
        }
        sum += bitsRead;
        benchmark::DoNotOptimize(sum);
    }
    ReportRowCommands(state, c);
}

void BM_ReadCompressedRowCommands(benchmark::State& state) { ReadRowCommands(state, Rows(false)); }
BENCHMARK(BM_ReadCompressedRowCommands);

void BM_ReadCompressedRowCommandsRuns(benchmark::State& state) { ReadRowCommands(state, Rows(true)); }
BENCHMARK(BM_ReadCompressedRowCommandsRuns);

// The same sum of bits read sixteen command bytes at a time without a branch on their kinds: the
// literals counted and the run lengths added across each block, the last bytes one at a time.
// It agrees with ReadRowCommands (checked before timing).
void ReadRowCommandsBy16(benchmark::State& state, CompressedRows* rows)
{
    const RowCommandBytes c(rows->tile);
    const uint8_t* bytes = c.bytes;
    const size_t end = c.end;
    const uint32_t unit = c.unit;
    auto bitsOf = [&]() {
        uint64_t literals = 0, units = 0;
        size_t i = 0;
#if defined(__SSE2__)
        __m128i literalSums = _mm_setzero_si128(), unitSums = _mm_setzero_si128();
        for (; i + 16 <= end; i += 16)
        {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i runs = _mm_cmplt_epi8(x, _mm_setzero_si128());
            literalSums = _mm_add_epi64(
                literalSums, _mm_sad_epu8(_mm_andnot_si128(runs, _mm_set1_epi8(1)), _mm_setzero_si128()));
            unitSums = _mm_add_epi64(
                unitSums, _mm_sad_epu8(_mm_and_si128(runs, _mm_and_si128(x, _mm_set1_epi8(0x3F))), _mm_setzero_si128()));
        }
        literals = uint64_t(_mm_cvtsi128_si64(_mm_add_epi64(literalSums, _mm_unpackhi_epi64(literalSums, literalSums))));
        units = uint64_t(_mm_cvtsi128_si64(_mm_add_epi64(unitSums, _mm_unpackhi_epi64(unitSums, unitSums))));
#endif
        for (; i < end; ++i)
        {
            const uint32_t command = bytes[i];
            literals += (command & 0x80) == 0 ? 1 : 0;
            units += (command & 0x80) == 0 ? 0 : command & 0x3F;
        }
        return 7 * literals + unit * units;
    };
    uint64_t expected = 0;
    for (size_t i = 0; i < end; ++i)
        expected += (bytes[i] & 0x80) == 0 ? 7 : (bytes[i] & 0x3F) * unit;
    if (bitsOf() != expected)
    {
        state.SkipWithError("the block sum differs from the byte sum");
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state)
    {
        sum += bitsOf();
        benchmark::DoNotOptimize(sum);
    }
    ReportRowCommands(state, c);
}

void BM_ReadCompressedRowCommandsBy16(benchmark::State& state) { ReadRowCommandsBy16(state, Rows(false)); }
BENCHMARK(BM_ReadCompressedRowCommandsBy16);

void BM_ReadCompressedRowCommandsBy16Runs(benchmark::State& state) { ReadRowCommandsBy16(state, Rows(true)); }
BENCHMARK(BM_ReadCompressedRowCommandsBy16Runs);

void BM_MemcpyDecodedRow(benchmark::State& state)
{
    std::vector<uint32_t> from((10000 + 31) / 32, 0x5A5A5A5Au), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()) * 4);
}
BENCHMARK(BM_MemcpyDecodedRow);

// A 2048 x 2900 matrix (one cell tree leaf), of random cells (about 1 MB of stream) or shaped as
// visibility is, objects and cells in spatial order: each cell sees a band of nearby objects of
// slowly changing width, and some rows of cells see a few distant clusters.
std::vector<uint8_t> MatrixStream(bool runs)
{
    BitStreamOcclusionDesc d;
    d.columns = 2048;
    d.rows = 2900;
    std::mt19937 random(6);
    d.cells.resize(size_t(d.columns) * d.rows);
    for (uint32_t y = 0; y < d.rows; ++y)
        for (uint32_t x = 0; x < d.columns; ++x)
        {
            const int64_t centre = int64_t(y) * d.columns / d.rows, width = 100 + (y * 7 / 29) % 300;
            const bool band = x + width > centre && x < centre + width;
            const bool cluster = (x / 64) % 16 == 3 && (y / 128) % 3 == 0;
            d.cells[size_t(y) * d.columns + x] = runs ? uint8_t(band || cluster) : uint8_t(random() & 1);
        }
    for (uint32_t j = 0; j < d.columns; ++j)
        d.columnMap.push_back(int32_t(j));
    d.rowMap = {0};
    d.userIndices.assign(d.columns, 0);
    d.nodes.resize(1);
    return EncodeBitStreamOcclusion(d);
}

const std::vector<uint8_t>& LargeStream()
{
    static const std::vector<uint8_t> bytes = MatrixStream(false);
    return bytes;
}

const std::vector<uint8_t>& RunsStream()
{
    static const std::vector<uint8_t> bytes = MatrixStream(true);
    return bytes;
}

void ConvertBitStream(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    size_t converted = 0;
    for (auto _ : state)
    {
        OcclusionData* data = CreateOcclusionData(bytes.data(), bytes.size());
        if (data == nullptr)
        {
            state.SkipWithError("the stream did not convert");
            break;
        }
        converted = data->GetTotalSize();
        FreeAlignedBlock(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["stream"] = double(bytes.size());
    state.counters["converted"] = double(converted);
}

void BM_ConvertBitStream1MB(benchmark::State& state) { ConvertBitStream(state, LargeStream()); }
BENCHMARK(BM_ConvertBitStream1MB);

// Every symbol of the same stream read with the conversion's look-ups, no cell written: the
// format's least work.
void ReadBitStreamSymbols(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    uint64_t symbols = 0;
    for (auto _ : state)
    {
        if (!ReadBitStreamOcclusionSymbols(bytes.data(), bytes.size(), &symbols))
        {
            state.SkipWithError("the stream did not decode");
            break;
        }
        benchmark::DoNotOptimize(symbols);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["symbols"] = double(symbols);
}

void BM_ReadBitStreamSymbols1MB(benchmark::State& state) { ReadBitStreamSymbols(state, LargeStream()); }
BENCHMARK(BM_ReadBitStreamSymbols1MB);

void BM_ReadBitStreamSymbolsRuns(benchmark::State& state) { ReadBitStreamSymbols(state, RunsStream()); }
BENCHMARK(BM_ReadBitStreamSymbolsRuns);

void BM_MemcpyBitStream1MB(benchmark::State& state) { MemcpyIntoFreshBlock(state, LargeStream()); }
BENCHMARK(BM_MemcpyBitStream1MB);

void BM_ConvertBitStreamRuns(benchmark::State& state) { ConvertBitStream(state, RunsStream()); }
BENCHMARK(BM_ConvertBitStreamRuns);

void BM_MemcpyBitStreamRuns(benchmark::State& state) { MemcpyIntoFreshBlock(state, RunsStream()); }
BENCHMARK(BM_MemcpyBitStreamRuns);

// The converted data of the shaped matrix copied, the size its conversion writes.
void BM_MemcpyConvertedRuns(benchmark::State& state)
{
    OcclusionData* data = CreateOcclusionData(RunsStream().data(), RunsStream().size());
    const std::vector<uint8_t> converted(data == nullptr ? 0 : data->GetTotalSize(), 1);
    if (data != nullptr)
        FreeAlignedBlock(data);
    MemcpyIntoFreshBlock(state, converted);
}
BENCHMARK(BM_MemcpyConvertedRuns);
}

BENCHMARK_MAIN();
