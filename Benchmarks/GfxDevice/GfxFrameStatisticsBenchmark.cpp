// The used-texture sum of a frame over 1,000 textures: ComputeUsedTextures looking each size up
// among the registered external allocations (under the memory manager's lock), against summing
// the same sizes from a std::unordered_map.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <unordered_map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"

namespace
{
const int kUsedTextures = 1000;

int FrameStatisticsBenchSize(int i) { return 4 * 5461 + i; }

// Registers the sizes once, as the devices do on upload (keys are the texture identifiers).
void RegisterFrameStatisticsBenchTextures()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    for (int i = 1; i <= kUsedTextures; ++i)
        RegisterExternalAllocation(reinterpret_cast<const void*>(uintptr_t(i)), size_t(FrameStatisticsBenchSize(i)),
                                   nullptr, __FILE__, __LINE__);
    s_Registered = true;
}

void BM_ComputeUsedTextures(benchmark::State& state)
{
    RegisterFrameStatisticsBenchTextures();
    GfxFrameStatistics::SetTextureMemorySizeSource(&GfxFrameStatistics::RegisteredTextureMemorySize);
    GfxFrameStatistics stats;
    stats.BeginFrameStats();
    for (auto _ : state)
    {
        for (int i = 1; i <= kUsedTextures; ++i)
            stats.AddUsedTexture(GfxTextureId(i));
        stats.usedTextureBytes = 0;
        stats.ComputeUsedTextures();
        benchmark::DoNotOptimize(stats.usedTextureBytes);
    }
    GfxFrameStatistics::SetTextureMemorySizeSource(nullptr);
}
BENCHMARK(BM_ComputeUsedTextures);

// The peer: the same 1,000 insertions into a set and look-ups in a hash map.
void BM_UsedTextureSumFromUnorderedMap(benchmark::State& state)
{
    std::unordered_map<GfxTextureId, int> sizes;
    for (int i = 1; i <= kUsedTextures; ++i)
        sizes[GfxTextureId(i)] = FrameStatisticsBenchSize(i);
    GfxFrameStatistics::TextureIDSet used;
    for (auto _ : state)
    {
        for (int i = 1; i <= kUsedTextures; ++i)
            used.insert(GfxTextureId(i));
        int64_t bytes = 0;
        for (GfxTextureId id : used)
        {
            const auto it = sizes.find(id);
            bytes += it != sizes.end() ? it->second : 0;
        }
        used.clear();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_UsedTextureSumFromUnorderedMap);
}
