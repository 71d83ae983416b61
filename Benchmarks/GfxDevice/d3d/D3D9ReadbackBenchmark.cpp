// CaptureScreenshot of a 1920 x 1080 A8R8G8B8 render target over the recording layer (whose
// GetRenderTargetData is a CPU copy of the whole surface, as a driver's would be a transfer)
// against memcpy of the same bytes; both in bytes per second of the screenshot.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Benchmarks/GfxDevice/d3d/D3D9BenchmarkDevice.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

namespace
{
enum { kShotWidth = 1920, kShotHeight = 1080 };

void BM_CaptureScreenshot1080p(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    IDirect3DDevice9* device = GetD3D9Device();
    if (setup.device == nullptr || device == nullptr)
        return state.SkipWithError("no device");
    IDirect3DSurface9* target = nullptr;
    device->CreateRenderTarget(kShotWidth, kShotHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                               nullptr);
    device->SetRenderTarget(0, target);
    std::vector<UInt8> rgba(size_t(kShotWidth) * kShotHeight * 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(setup.device->CaptureScreenshot(0, 0, kShotWidth, kShotHeight, rgba.data()));
        GetD3D9Layer().calls.clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgba.size()));
    device->SetRenderTarget(0, nullptr);
    target->Release();
}
BENCHMARK(BM_CaptureScreenshot1080p)->Unit(benchmark::kMillisecond);

void BM_Memcpy1080pFrame(benchmark::State& state)
{
    std::vector<UInt8> from(size_t(kShotWidth) * kShotHeight * 4, 7), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_Memcpy1080pFrame)->Unit(benchmark::kMillisecond);
}  // namespace
