// Choosing a program variant among 64 for a keyword set: the cached case (unchanged keywords),
// the uncached case (two sets alternating, so every call scores all 64), against one
// std::unordered_map<uint64_t, int> lookup of the keyword mask.
#include <benchmark/benchmark.h>
#include <unordered_map>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Shaders/ProgramVariants.h"

namespace
{
const int kVariantCount = 64;

// The variants of one slot, variant i compiled for the keyword bits of i (0-63 over six keywords).
struct VariantsFixture
{
    NullGfxDevice device;
    Prismel::ProgramVariants* variants;
    VariantsFixture()
    {
        SetGfxDevice(&device);  // the null device keeps variants without device programs
        variants = VORNA_NEW(Prismel::ProgramVariants, kMemShader)(kVariantCount);
        for (int i = 0; i < kVariantCount; ++i)
        {
            ShaderKeywordSet set;
            set.SetMask(UInt64(i));
            variants->AddVariant(VORNA_NEW(Prismel::ProgramVariant, kMemShader)(), set);
        }
    }
    ~VariantsFixture()
    {
        variants->Release();
        SetGfxDevice(nullptr);
    }
};

ShaderKeywordSet Keys(UInt64 mask)
{
    ShaderKeywordSet set;
    set.SetMask(mask);
    return set;
}

void BM_ProgramVariantsSelectCached(benchmark::State& state)
{
    VariantsFixture fixture;
    const ShaderKeywordSet keys = Keys(0x2D);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.variants->Select(keys));
}
BENCHMARK(BM_ProgramVariantsSelectCached);

void BM_ProgramVariantsSelectUncached(benchmark::State& state)
{
    VariantsFixture fixture;
    const ShaderKeywordSet keys[2] = { Keys(0x2D), Keys(0x13) };
    int which = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.variants->Select(keys[which]));
        which ^= 1;
    }
}
BENCHMARK(BM_ProgramVariantsSelectUncached);

void BM_UnorderedMapKeywordLookup(benchmark::State& state)
{
    std::unordered_map<uint64_t, int> map;
    for (int i = 0; i < kVariantCount; ++i)
        map[uint64_t(i)] = i;
    const uint64_t keys[2] = { 0x2D, 0x13 };
    int which = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(keys[which])->second);
        which ^= 1;
    }
}
BENCHMARK(BM_UnorderedMapKeywordLookup);
}
