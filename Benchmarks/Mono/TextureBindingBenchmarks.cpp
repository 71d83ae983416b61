// A 2048 x 2048 ARGB32 texture's pixels into and out of managed Color32 arrays (GetPixels32,
// SetPixels32) against memcpy of the same bytes (and the managed array's allocation alone), and 10,000 pairs of GetTemporary and
// ReleaseTemporary against creating and destroying a render texture each time.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "GraphicsBindings.gen.h"
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
// Side of the square texture and, squared, the length of the Color32 arrays: 2048 * 2048 =
// 4,194,304 pixels.
const int kSide = 2048;
// Four bytes a pixel, so 16,777,216 bytes (16 MiB). The cast comes first so that the product is
// worked out in size_t rather than in int.
const size_t kBytes = size_t(kSide) * kSide * 4;
const int kPairs = 10000;

// The benchmarks' device when none is set: the texture calls here upload nothing.
void EnsureDevice()
{
    // A device that is already set stays in use. One installed here is not removed by the
    // benchmarks, so the next one to call this finds it.
    if (!IsGfxDevice())
        SetGfxDevice(VORNA_NEW(NullGfxDevice, kMemGfxDevice)());
    // The caps are overwritten on each call, also when the device was set by someone else.
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.maxRenderTextureSize = 4096;
    gGraphicsCaps.supportsRenderTextureFormat[0] = true;
}

// The caller owns the texture and hands it back with DestroySingleObject after its loop.
Texture2D* NewTexture()
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(kSide, kSide, kTexFormatARGB32, 0, 1);
    return texture;
}

void BM_GetPixels32Binding(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    EnsureDevice();
    Texture2D* texture = NewTexture();
    // Nothing keeps the returned arrays, so each 16 MiB result is garbage once its pass ends, and
    // collections that this brings on fall inside the timed loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(Texture2D_GetPixels32(*texture, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    DestroySingleObject(texture);
}
BENCHMARK(BM_GetPixels32Binding)->Unit(benchmark::kMillisecond);

// The managed array alone, the part of GetPixels32 that the runtime does.
void BM_NewColor32Array(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_array_new(mono_domain_get(), GetCommonScriptingClasses().color32, size_t(kSide) * kSide));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_NewColor32Array)->Unit(benchmark::kMillisecond);

void BM_SetPixels32Binding(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    EnsureDevice();
    Texture2D* texture = NewTexture();
    MonoArray* colors = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().color32, size_t(kSide) * kSide);
    // Only a native local refers to the array, so a pinned handle keeps it alive and at one
    // address while the loop runs.
    uint32_t pin = mono_gchandle_new(reinterpret_cast<MonoObject*>(colors), true);
    for (auto _ : state)
        Texture2D_SetPixels32(*texture, colors, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    mono_gchandle_free(pin);
    DestroySingleObject(texture);
}
BENCHMARK(BM_SetPixels32Binding)->Unit(benchmark::kMillisecond);

void BM_MemcpyPixels(benchmark::State& state)
{
    std::vector<uint8_t> source(kBytes, 0x5a);
    for (auto _ : state)
    {
        // The vector is made anew and zero-filled in each pass, so the time covers an allocation,
        // a clear and a copy, as a fresh managed array also has to be allocated and cleared.
        std::vector<uint8_t> copy(kBytes);
        std::memcpy(copy.data(), source.data(), kBytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemcpyPixels)->Unit(benchmark::kMillisecond);

void BM_TemporaryPairsBinding(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    EnsureDevice();
    // Has to come before the first GetTemporary. Each texture goes back before the next is asked
    // for, so the loop holds one at a time.
    InitializeRenderBufferManager();
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i)
            RenderTexture_ReleaseTemporary(RenderTexture_GetTemporary(256, 256, 24, 0, 0));
    // Runs after the loop, so dropping what the manager still holds is not timed.
    GetRenderBufferManager().Cleanup();
}
BENCHMARK(BM_TemporaryPairsBinding)->Unit(benchmark::kMillisecond);

void BM_CreateAndDestroyPairs(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    EnsureDevice();
    // One iteration is 10,000 pairs: a reported 5 ms means 500 ns for a pair.
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i)
        {
            RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
            texture->SetWidth(256);
            texture->SetHeight(256);
            texture->SetDepthFormat(2);
            benchmark::DoNotOptimize(texture);
            DestroySingleObject(texture);
        }
}
BENCHMARK(BM_CreateAndDestroyPairs)->Unit(benchmark::kMillisecond);
}
