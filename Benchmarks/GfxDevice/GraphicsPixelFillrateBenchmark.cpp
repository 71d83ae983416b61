// The fill-rate table's linear search for the last row of the longest list against a
// std::unordered_map keyed by (vendor, device).
#include <unordered_map>
#include <benchmark/benchmark.h>
#include "Runtime/GfxDevice/GraphicsPixelFillrate.h"

namespace
{
void BM_LookupGraphicsPixelFillrateLastRow(benchmark::State& state)
{
    // Kept in variables rather than passed as literals so that DoNotOptimize can hide their
    // values; the search then can't be folded to a constant or moved out of the loop.
    UInt32 vendor = 0x10de, device = 0x1251;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vendor);
        benchmark::DoNotOptimize(device);
        benchmark::DoNotOptimize(LookupGraphicsPixelFillrate(vendor, device));
    }
}
BENCHMARK(BM_LookupGraphicsPixelFillrateLastRow);

void BM_UnorderedMapFillrate(benchmark::State& state)
{
    std::unordered_map<UInt64, SInt32> table;
    int count = 0;
    const GraphicsVendorEntry* vendors = GetGraphicsVendorTable(count);
    // A device ID of 0 ends each vendor's list. The key holds the vendor in the high 32 bits, so
    // 0x10de and 0x1251 give 0x10DE00001251; emplace keeps the first row if a key repeats.
    for (int v = 0; v < count; ++v)
        for (const GraphicsDeviceEntry* d = vendors[v].devices; d->deviceID != 0; ++d)
            table.emplace((UInt64(vendors[v].vendorID) << 32) | d->deviceID, d->fillrate);
    UInt64 key = (UInt64(0x10de) << 32) | 0x1251;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        // The key must be in the table, because the result of find is dereferenced directly.
        benchmark::DoNotOptimize(table.find(key)->second);
    }
}
BENCHMARK(BM_UnorderedMapFillrate);
}
