// A 1024 x 1024 RGB24 level converted to RGBA32 for upload (colour space 2, so it converts)
// against the same conversion by pixman's composite.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <vector>
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
const int kSide = 1024;

std::vector<UInt8> MakeRGB24Pixels()
{
    std::vector<UInt8> pixels(size_t(kSide) * kSide * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = UInt8((i * 7 + i / 3072) & 0xFF);
    return pixels;
}

void BM_ConvertTextureLevel(benchmark::State& state)
{
    std::vector<UInt8> source = MakeRGB24Pixels();
    std::vector<UInt8> destination(size_t(kSide) * kSide * 4);
    ImageReference src(kSide, kSide, kSide * 3, kTexFormatRGB24, source.data());
    ImageReference dst(kSide, kSide, kSide * 4, kTexFormatRGBA32, destination.data());
    TextureUploadBuffer buffer;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ConvertTextureLevel(src, dst, kTexFormatRGBA32, 0, 2, buffer));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(destination.size()));
}
BENCHMARK(BM_ConvertTextureLevel);

// Bytes R, G, B in memory are pixman's b8g8r8 on a little-endian machine; R, G, B, A are a8b8g8r8.
void BM_PixmanSameConversion(benchmark::State& state)
{
    std::vector<UInt8> source = MakeRGB24Pixels();
    std::vector<UInt8> destination(size_t(kSide) * kSide * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_b8g8r8, kSide, kSide,
                                                   reinterpret_cast<uint32_t*>(source.data()), kSide * 3);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide,
                                                   reinterpret_cast<uint32_t*>(destination.data()), kSide * 4);
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetBytesProcessed(state.iterations() * int64_t(destination.size()));
}
BENCHMARK(BM_PixmanSameConversion);
}
