// A Direct3D 9 frame through the device object (BeginFrame, EndFrame, PresentFrame with its
// event-query fence) against the layer's bare BeginScene, EndScene and Present. Both run over
// the recording layer, whose call log is emptied every frame in both.
#include <benchmark/benchmark.h>
#include "Benchmarks/GfxDevice/d3d/D3D9BenchmarkDevice.h"
#include "Platform/D3D9/D3D9Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"

namespace
{
void BM_DeviceFrameWithFence(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state)
    {
        setup.device->BeginFrame();
        setup.device->EndFrame();
        setup.device->PresentFrame();
        GetD3D9Layer().calls.clear();
    }
}
BENCHMARK(BM_DeviceFrameWithFence);

void BM_BareLayerFrame(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state)
    {
        device->BeginScene();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        GetD3D9Layer().calls.clear();
    }
}
BENCHMARK(BM_BareLayerFrame);
}
