// The Direct3D 11 device's per-draw bookkeeping over the recording layer: a 16-byte constant
// write unchanged and changed against memcpy of the bytes, the upload-and-bind pass with nothing
// changed against a plain loop over the bound slots, and a blend-state lookup against an
// unordered map keyed by the descriptor's bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <unordered_map>
#include "Benchmarks/GfxDevice/d3d11/D3D11BenchmarkDevice.h"
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"

namespace
{
void BM_D3D11SetByIndex16(benchmark::State& state)
{
    const bool changed = state.range(0) != 0;
    D3D11BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    D3D11ConstantBufferSet& set = setup.device->GetConstantBuffers();
    set.AddBuffer(100, 256);
    // The index is looked up once, before the loop, so the timing covers the write by index and
    // not the search by name.
    const int index = set.FindAndBind(100, 1, 0, 256);
    float values[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    int which = 0;
    for (auto _ : state)
    {
        // Writes bytes 64 to 79 of the 256-byte buffer. With changed set, which alternates between
        // 0 and 1, so each write differs from the one before; otherwise values[0] is written again
        // and again and only the first write can bring new data.
        set.SetByIndex(index, 64, values[which], 16);
        if (changed)
            which ^= 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_D3D11SetByIndex16)->Arg(0)->Arg(1)->ArgNames({"changed"});

void BM_Memcpy16(benchmark::State& state)
{
    // Same size and offset as the constant buffer above; the alignment puts target + 64 on a
    // 16-byte boundary.
    alignas(16) unsigned char target[256] = {};
    float values[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    int which = 0;
    for (auto _ : state)
    {
        // The compiler must assume that values may have changed, so it cannot turn the copy into a
        // store of known constants.
        benchmark::DoNotOptimize(values);
        std::memcpy(target + 64, values[which], 16);
        which ^= 1;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(target);
}
BENCHMARK(BM_Memcpy16);

// Eight buffers, each bound on the vertex and pixel stages.
void BM_D3D11UpdateAndBindUnchanged(benchmark::State& state)
{
    D3D11BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    D3D11ConstantBufferSet& set = setup.device->GetConstantBuffers();
    for (int name = 0; name < 8; ++name)
    {
        // Names 200 to 207 go to slots 0 to 7, each on stage 1 and again on stage 2, which gives
        // 16 bindings in all.
        set.AddBuffer(200 + name, 64);
        set.FindAndBind(200 + name, 1, name, 64);
        set.FindAndBind(200 + name, 2, name, 64);
    }
    // The first pass does the uploads and binds that the set-up left pending, so the timed passes
    // find nothing to do.
    set.UpdateAndBind();
    for (auto _ : state)
        benchmark::DoNotOptimize(set.UpdateAndBind());
}
BENCHMARK(BM_D3D11UpdateAndBindUnchanged);

void BM_LoopOverBoundSlots(benchmark::State& state)
{
    void* bound[6][16] = {};
    void* wanted[9][2];
    // Row 0 of bound serves only as a source of nine distinct addresses; rows 1 and 2 stand for
    // the two stages. Both sides get the same pointer, so a pass makes 9 * 2 = 18 comparisons and
    // rebinds stays 0.
    for (int i = 0; i < 9; ++i)
        wanted[i][0] = wanted[i][1] = bound[1][i] = bound[2][i] = &bound[0][i];
    for (auto _ : state)
    {
        int rebinds = 0;
        for (int i = 0; i < 9; ++i)
            for (int stage = 0; stage < 2; ++stage)
                rebinds += bound[stage + 1][i] != wanted[i][stage] ? 1 : 0;
        benchmark::DoNotOptimize(rebinds);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoopOverBoundSlots);

GfxBlendState BenchmarkBlend(int i)
{
    GfxBlendState blend;
    // Treats i as a two-digit number in base kBlendCount, with the low digit as source and the
    // next as destination. Descriptors are distinct as long as i stays below kBlendCount squared;
    // the other fields keep the values the type gives them.
    blend.srcBlend = UInt32(i % kBlendCount);
    blend.dstBlend = UInt32((i / kBlendCount) % kBlendCount);
    return blend;
}

void BM_D3D11BlendStateLookup(benchmark::State& state)
{
    D3D11BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    // All 32 states are made before the timing, so the descriptor for 17 already exists and the
    // loop measures finding it, not creating it.
    for (int i = 0; i < 32; ++i)
        setup.device->CreateBlendState(BenchmarkBlend(i));
    const GfxBlendState wanted = BenchmarkBlend(17);
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.device->CreateBlendState(wanted));
}
BENCHMARK(BM_D3D11BlendStateLookup);

struct BlendBytesHash
{
    // Mixes in every byte of the object, padding included if there is any. BlendBytesEqual
    // compares the same bytes, so equal keys always have equal hashes, as the map requires.
    size_t operator()(const GfxBlendState& blend) const
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&blend);
        size_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof(blend); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        return hash;
    }
};
struct BlendBytesEqual
{
    bool operator()(const GfxBlendState& a, const GfxBlendState& b) const
    {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
};

void BM_UnorderedMapBlendLookup(benchmark::State& state)
{
    std::unordered_map<GfxBlendState, int, BlendBytesHash, BlendBytesEqual> map;
    // The same 32 descriptors, and the same one sought, as in BM_D3D11BlendStateLookup; a change
    // to one benchmark has to be made in the other as well.
    for (int i = 0; i < 32; ++i)
        map.emplace(BenchmarkBlend(i), i);
    const GfxBlendState wanted = BenchmarkBlend(17);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(wanted));
}
BENCHMARK(BM_UnorderedMapBlendLookup);
}  // namespace
