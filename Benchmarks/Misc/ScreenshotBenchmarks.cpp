// Super-size screenshots: interleaving 4 x 4 tiles of 1920 x 1080 into one image against a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Misc/CaptureScreenshot.h"

namespace
{
// Times assembling a 7680 x 4320 image from 16 tiles against copying as many bytes with memcpy.
// The tiles image holds four tiles stacked vertically, and the same four serve every row of the
// result. Both benchmarks report 132,710,400 bytes per pass, so their rates compare directly.
const int kTileWidth = 1920, kTileHeight = 1080, kFactor = 4;

void BM_InterleaveTiles4x4(benchmark::State& state)
{
    Image tiles(kTileWidth, kTileHeight * kFactor, kTexFormatRGBA32);
    Image result(kTileWidth * kFactor, kTileHeight * kFactor, kTexFormatRGBA32);
    // Filling both images first keeps the cost of touching their memory for the first time out of
    // the loop.
    std::memset(tiles.GetImageData(), 7, size_t(kTileWidth) * kTileHeight * 4 * kFactor);
    std::memset(result.GetImageData(), 0, size_t(kTileWidth) * kTileHeight * 4 * kFactor * kFactor);
    for (auto _ : state)
    {
        for (int row = 0; row < kFactor; ++row)
            InterleaveScreenshotRow(tiles, result, kFactor, row);
        benchmark::DoNotOptimize(result.GetImageData());
        benchmark::ClobberMemory();
    }
    // The 64-bit cast comes first because 17 passes already exceed the range of a 32-bit int.
    state.SetBytesProcessed(int64_t(state.iterations()) * kTileWidth * kTileHeight * 4 * kFactor * kFactor);
}
BENCHMARK(BM_InterleaveTiles4x4)->Unit(benchmark::kMillisecond);

void BM_MemcpyTiles4x4(benchmark::State& state)
{
    const size_t tileBytes = size_t(kTileWidth) * kTileHeight * 4;
    std::vector<unsigned char> tile(tileBytes, 7), result(tileBytes * kFactor * kFactor, 0);
    for (auto _ : state)
    {
        // One tile is the source of all 16 copies, each landing behind the previous one.
        for (int k = 0; k < kFactor * kFactor; ++k)
            std::memcpy(result.data() + k * tileBytes, tile.data(), tileBytes);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tileBytes) * kFactor * kFactor);
}
BENCHMARK(BM_MemcpyTiles4x4)->Unit(benchmark::kMillisecond);
}
