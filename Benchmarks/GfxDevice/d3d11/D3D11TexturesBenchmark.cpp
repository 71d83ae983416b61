// The Direct3D 11 texture store over the recording layer: the texture table's lookup and insert
// against std::unordered_map with the same hash; ConvertImageToRGBA32 of a 1024 x 1024 RGB24
// image against pixman's composite of the same layouts and against memcpy of the destination's
// bytes; a 1024 x 1024 upload through the staging texture (a re-upload, written in place)
// against memcpy; a 1920 x 1080 screenshot against memcpy of its bytes.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <cstring>
#include <unordered_map>
#include <vector>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11Utils.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
struct D3D11TexturesBenchmarkDevice
{
    ModuleMapEntry modules[2] = {MakeD3D11ModuleEntry(), {"d3d9.dll", nullptr, nullptr, 0, nullptr, nullptr}};
    D3D11GfxDevice* device = nullptr;
    // With the default width of 0 only the device is made; a positive width also sets up a
    // resolution, which the screenshot benchmark asks for.
    explicit D3D11TexturesBenchmarkDevice(int width = 0, int height = 0)
    {
        ResetD3D11Layer();
        ResetD3D11Context();
        SetModuleNameMap(modules, 2);
        device = static_cast<D3D11GfxDevice*>(CreateD3D11GfxDevice());
        // Returning early still completes the object, so the destructor runs and resets the layer,
        // the context and the module map. Callers see the failure as a null device.
        if (device == nullptr)
            return;
        if (width > 0)
        {
            // These are passed only because SetupD3D11Resolution takes them; their values are not
            // used afterwards. The window handle is a plain number cast to HWND, as no window is
            // created here.
            int back = 0, front = 0, depth = 0, samples = -1;
            SetupD3D11Resolution(device, reinterpret_cast<HWND>(uintptr_t(0x5100)), width, height, 60, false, 1, 1,
                                 back, front, depth, samples);
        }
        device->InvalidateState();
    }
    ~D3D11TexturesBenchmarkDevice()
    {
        if (device != nullptr)
            VORNA_DELETE(device, kMemGfxDevice);
        SetModuleNameMap(nullptr, 0);
        ResetD3D11Context();
        ResetD3D11Layer();
    }
};

// Empties the call list but not the draw list, unlike TrimLayerRecords, since the loops that use
// it upload or capture and issue no draws themselves. It runs on every iteration, inside the
// timing.
void TrimTextureBenchRecords()
{
    GetD3D11Layer().calls.clear();
}

const int kTableEntries = 1024;

// Identifiers as the device hands them out: consecutive from 11.
void BM_D3D11TextureTableLookup(benchmark::State& state)
{
    // The store is used here without a device: the entries hold null pointers, so only the table's
    // own work is measured.
    TexturesD3D11 store;
    for (int i = 0; i < kTableEntries; ++i)
        store.AddTexture(GfxTextureId(11 + i), nullptr, nullptr, nullptr, false);
    GfxTextureId id = 11;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(store.GetTextureEntry(id));
        // Identifiers run from 11 to 1034, that is 10 + 1024, and then start again at 11. Each
        // lookup therefore hits an entry that was added above, and the two table benchmarks visit
        // identifiers in the same order.
        id = id == GfxTextureId(10 + kTableEntries) ? 11 : id + 1;
    }
}
BENCHMARK(BM_D3D11TextureTableLookup);

void BM_UnorderedMapTextureLookup(benchmark::State& state)
{
    // Sharing the hash functor leaves the table's layout and probing as the difference being
    // measured.
    std::unordered_map<GfxTextureId, D3D11TextureEntry, D3D11TextureIdHash> map;
    for (int i = 0; i < kTableEntries; ++i)
        map[GfxTextureId(11 + i)] = D3D11TextureEntry();
    GfxTextureId id = 11;
    for (auto _ : state)
    {
        auto found = map.find(id);
        // Yields a pointer to the entry or null, so the test for a miss is part of the time here
        // too.
        benchmark::DoNotOptimize(found != map.end() ? &found->second : nullptr);
        id = id == GfxTextureId(10 + kTableEntries) ? 11 : id + 1;
    }
}
BENCHMARK(BM_UnorderedMapTextureLookup);

// kTableEntries inserts, then the entries removed (outside the insert's share of the time).
void BM_D3D11TextureTableInsert(benchmark::State& state)
{
    TexturesD3D11 store;
    for (auto _ : state)
    {
        for (int i = 0; i < kTableEntries; ++i)
            store.AddTexture(GfxTextureId(11 + i), nullptr, nullptr, nullptr, false);
        // Removal is kept off the clock, but it has to happen: without it, later iterations would
        // add identifiers that are already present instead of inserting new ones.
        state.PauseTiming();
        for (int i = 0; i < kTableEntries; ++i)
            store.RemoveTexture(GfxTextureId(11 + i));
        state.ResumeTiming();
    }
    // Counts single inserts, 1024 an iteration, so the reported rate is per entry and not per
    // batch.
    state.SetItemsProcessed(state.iterations() * kTableEntries);
}
BENCHMARK(BM_D3D11TextureTableInsert);

void BM_UnorderedMapTextureInsert(benchmark::State& state)
{
    std::unordered_map<GfxTextureId, D3D11TextureEntry, D3D11TextureIdHash> map;
    for (auto _ : state)
    {
        for (int i = 0; i < kTableEntries; ++i)
            map.emplace(GfxTextureId(11 + i), D3D11TextureEntry());
        state.PauseTiming();
        for (int i = 0; i < kTableEntries; ++i)
            map.erase(GfxTextureId(11 + i));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTableEntries);
}
BENCHMARK(BM_UnorderedMapTextureInsert);

const int kTextureBenchSide = 1024;

void BM_ConvertImageToRGBA32_RGB24(benchmark::State& state)
{
    // Three bytes a pixel in and four out: 3145728 bytes are read and 4194304 written. The
    // throughput is counted on the destination, so it compares directly with BM_Memcpy4MB.
    std::vector<UInt8> source(size_t(kTextureBenchSide) * kTextureBenchSide * 3, 0x3C), destination(size_t(kTextureBenchSide) * kTextureBenchSide * 4);
    for (auto _ : state)
    {
        ConvertImageToRGBA32(source.data(), kTextureBenchSide, kTexFormatRGB24, destination.data(), kTextureBenchSide, kTextureBenchSide * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(destination.size()));
}
BENCHMARK(BM_ConvertImageToRGBA32_RGB24);

// pixman's SRC composite of bytes R, G, B into bytes R, G, B, A (little-endian: b8g8r8 to a8b8g8r8).
void BM_PixmanRGB24ToRGBA32(benchmark::State& state)
{
    // pixman needs a stride that is a multiple of 4 bytes, so the row is rounded up. At 1024
    // pixels, 3072 already fits and stays as it is; 1023 pixels would give 3069 and be rounded to
    // 3072.
    const int sourceStride = (kTextureBenchSide * 3 + 3) & ~3;
    std::vector<uint32_t> source(size_t(sourceStride) * kTextureBenchSide / 4, 0x3C3C3C3Cu), destination(size_t(kTextureBenchSide) * kTextureBenchSide);
    // The images use the vectors' memory directly, so both vectors have to stay alive and keep
    // their size until the images are released.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_b8g8r8, kTextureBenchSide, kTextureBenchSide, source.data(), sourceStride);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, kTextureBenchSide, kTextureBenchSide, destination.data(), kTextureBenchSide * 4);
    for (auto _ : state)
    {
        // There is no mask, and SRC replaces the destination instead of blending with it. The
        // source format has no alpha, which pixman reads as opaque, so every alpha byte written is
        // 255.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kTextureBenchSide, kTextureBenchSide);
        benchmark::ClobberMemory();
    }
    // Frees the image objects only; the pixels still belong to the vectors.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    // destination holds 32-bit pixels, not bytes, hence the factor of 4.
    state.SetBytesProcessed(state.iterations() * int64_t(destination.size() * 4));
}
BENCHMARK(BM_PixmanRGB24ToRGBA32);

void BM_Memcpy4MB(benchmark::State& state)
{
    std::vector<UInt8> source(size_t(kTextureBenchSide) * kTextureBenchSide * 4, 0x3C), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_Memcpy4MB);

// RGBA32 into an existing 1024 x 1024 texture: a map of the staging texture, the conversion's
// copy and the layer's region copy.
void BM_D3D11StagingUpload1024(benchmark::State& state)
{
    D3D11TexturesBenchmarkDevice fixture;
    if (fixture.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    std::vector<UInt8> pixels(size_t(kTextureBenchSide) * kTextureBenchSide * 4, 0x5A);
    // Makes texture 20 before the timing starts. The loop repeats the call with the same
    // identifier, size and format, so it measures a re-upload and not the creation of the texture.
    fixture.device->UploadTexture2D(20, kTexDim2D, pixels.data(), int(pixels.size()), kTextureBenchSide, kTextureBenchSide, kTexFormatRGBA32,
                                    1, 0, 0, 0, 0);
    for (auto _ : state)
    {
        fixture.device->UploadTexture2D(20, kTexDim2D, pixels.data(), int(pixels.size()), kTextureBenchSide, kTextureBenchSide,
                                        kTexFormatRGBA32, 1, 0, 0, 0, 0);
        TrimTextureBenchRecords();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
    // Deletes the texture while the device still exists; the fixture deletes the device when the
    // function ends.
    fixture.device->DeleteTexture(20);
}
BENCHMARK(BM_D3D11StagingUpload1024);

void BM_D3D11CaptureScreenshot1080p(benchmark::State& state)
{
    // The resolution matches the rectangle captured below, so each iteration reads the full frame.
    D3D11TexturesBenchmarkDevice fixture(1920, 1080);
    if (fixture.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    // The capture writes into this buffer, which needs 4 bytes for each pixel of the rectangle:
    // 1920 * 1080 * 4 = 8294400. A larger capture needs a larger buffer.
    std::vector<UInt8> shot(size_t(1920) * 1080 * 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.device->CaptureScreenshot(0, 0, 1920, 1080, shot.data()));
        TrimTextureBenchRecords();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(shot.size()));
}
BENCHMARK(BM_D3D11CaptureScreenshot1080p);

void BM_Memcpy1080p(benchmark::State& state)
{
    // The same 8294400 bytes as the screenshot, so the two rates compare directly; all three sizes
    // must change together if the resolution does.
    std::vector<UInt8> source(size_t(1920) * 1080 * 4, 0x3C), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_Memcpy1080p);
}  // namespace
