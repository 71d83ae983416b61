// The scaled and padded upload images of a 1000 x 600 RGBA32 texture with mips for a
// device that needs power-of-two sides (1024 x 1024), against stb_image_resize scaling
// the same chain, with a memcpy of the same bytes as the floor.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Each benchmark fills its source once with the same byte pattern, then times only its loop. The
// texture benchmark works on a real Texture2D, so main registers and initializes the engine's
// classes before Google Benchmark runs anything. The other two use plain vectors allocated ahead
// of their loops.
const int kSourceWidth = 1000, kSourceHeight = 600, kSide = 1024;

void FillPattern(UInt8* p, size_t bytes)
{
    // The cast keeps the low 8 bits: i * 13 repeats every 256 bytes and i >> 12 adds one per 4096
    // bytes, so byte 0 is 0 and byte 4096 is 1.
    for (size_t i = 0; i < bytes; ++i)
        p[i] = UInt8(i * 13 + (i >> 12));
}

void BM_PrepareUploadImages(benchmark::State& state)
{
    // Set before the images are prepared, since this cap decides whether 1000 x 600 has to be
    // scaled; it is global and stays 0 afterwards.
    gGraphicsCaps.npot = 0;
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(kSourceWidth, kSourceHeight, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
    FillPattern(texture->GetRawImageData(), size_t(texture->GetCompleteImageSize()));
    for (auto _ : state)
    {
        Texture2D::UploadImage scaled, padded;
        UInt8* scaledBuffer = nullptr;
        UInt8* paddedBuffer = nullptr;
        texture->PrepareUploadImages(scaled, padded, scaledBuffer, paddedBuffer);
        benchmark::DoNotOptimize(scaledBuffer);
        // Freed inside the loop, so the time includes releasing the buffers, and no iteration's
        // images pile up.
        Texture2D::FreeUploadImages(scaledBuffer, paddedBuffer);
    }
    DestroySingleObject(texture);
}
BENCHMARK(BM_PrepareUploadImages)->Unit(benchmark::kMillisecond);

// The same scaled chain by stb_image_resize: each level from the source.
void BM_StbResizeChain(benchmark::State& state)
{
    std::vector<UInt8> source(size_t(kSourceWidth) * kSourceHeight * 4);
    FillPattern(source.data(), source.size());
    // The eleven levels from 1024 down to 1 take 5,592,404 bytes; the product truncates to
    // 5,592,405, and 64 more are spare.
    std::vector<UInt8> chain(size_t(kSide) * kSide * 4 * 4 / 3 + 64);
    for (auto _ : state)
    {
        UInt8* out = chain.data();
        for (int side = kSide; side >= 1; side /= 2)
        {
            // Strides of 0 mean tightly packed rows, which is why out can advance by exactly side
            // * side * 4.
            stbir_resize_uint8(source.data(), kSourceWidth, kSourceHeight, 0, out, side, side, 0, 4);
            out += size_t(side) * side * 4;
        }
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_StbResizeChain)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheChain(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * 4 * 4 / 3;
    std::vector<UInt8> from(bytes), to(bytes);
    FillPattern(from.data(), bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_MemcpyOfTheChain)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
