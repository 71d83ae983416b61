// Direct3D 9 device state and buffers over the recording layer: a dynamic chunk filled and drawn
// against memcpy of the same bytes, the render-state calls of a 1,000-draw frame cycling five
// blend states with and without the cache, and binding the current state object against a bare
// pointer comparison.
#include <benchmark/benchmark.h>
#include "Benchmarks/GfxDevice/d3d/D3D9BenchmarkDevice.h"
#include <cstring>
#include <vector>
#include "Platform/D3D9/D3D9Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"

namespace
{
enum { kChunkVertices = 4096, kChunkStride = 16 };  // position and colour

// withDraw false: the chunk's lock, fill and release alone (the layer records each draw's
// fetched vertices, which costs far more than a driver's draw call).
void RunDynamicChunk(benchmark::State& state, bool withDraw)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    std::vector<UInt8> source(kChunkVertices * kChunkStride, 0x3C);
    DynamicVBO& dynamic = setup.device->GetDynamicVBO();
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    for (auto _ : state)
    {
        void* vertices = nullptr;
        if (!dynamic.GetChunk(mask, kChunkVertices, 0, kDrawTriangleStrip, &vertices, nullptr))
        {
            state.SkipWithError("no chunk");
            return;
        }
        std::memcpy(vertices, source.data(), source.size());
        dynamic.ReleaseChunk(kChunkVertices, 0);
        if (withDraw)
            dynamic.DrawChunk(ShaderChannelBindings());
        GetD3D9Layer().calls.clear();
        GetD3D9Layer().draws.clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
void BM_DynamicChunkFillAndDraw(benchmark::State& state) { RunDynamicChunk(state, true); }
void BM_DynamicChunkFill(benchmark::State& state) { RunDynamicChunk(state, false); }
BENCHMARK(BM_DynamicChunkFillAndDraw);
BENCHMARK(BM_DynamicChunkFill);

void BM_MemcpyChunkBytes(benchmark::State& state)
{
    std::vector<UInt8> source(kChunkVertices * kChunkStride, 0x3C), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MemcpyChunkBytes);

// A frame of 1,000 blend-state binds cycling five states (each with an alpha test), cached or
// with every cache entry forgotten before each bind; reports the render-state calls per frame.
void RunBlendFrame(benchmark::State& state, bool cached)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GfxBlendStateObject* states[5];
    const BlendMode sources[5] = {kBlendOne, kBlendSrcAlpha, kBlendDstColor, kBlendOne, kBlendSrcAlpha};
    const BlendMode destinations[5] = {kBlendZero, kBlendOneMinusSrcAlpha, kBlendZero, kBlendOne, kBlendOne};
    for (int i = 0; i < 5; ++i)
    {
        GfxBlendState desc;
        desc.srcBlend = desc.srcBlendAlpha = sources[i];
        desc.dstBlend = desc.dstBlendAlpha = destinations[i];
        desc.alphaTest = kFuncGreater;
        states[i] = setup.device->CreateBlendState(desc);
    }
    size_t calls = 0;
    for (auto _ : state)
    {
        GetD3D9Layer().calls.clear();
        for (int draw = 0; draw < 1000; ++draw)
        {
            if (!cached)
                setup.device->InvalidateState();
            setup.device->SetBlendState(states[(draw / 200) % 5], 0.5f);
        }
        calls = size_t(GetD3D9Layer().CountCalls("SetRenderState"));
    }
    state.counters["renderStateCalls"] = double(calls);
}
void BM_BlendFrameCached(benchmark::State& state) { RunBlendFrame(state, true); }
void BM_BlendFrameUncached(benchmark::State& state) { RunBlendFrame(state, false); }
BENCHMARK(BM_BlendFrameCached);
BENCHMARK(BM_BlendFrameUncached);

void BM_BindCurrentDepthState(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    GfxDepthStateObject* depth = setup.device->CreateDepthState(GfxDepthState());
    setup.device->SetDepthState(depth);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(depth);
        setup.device->SetDepthState(depth);
    }
}
BENCHMARK(BM_BindCurrentDepthState);

void BM_BarePointerComparison(benchmark::State& state)
{
    GfxDepthStateObject object;
    const GfxDepthStateObject* current = &object;
    const GfxDepthStateObject* request = &object;
    int same = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(request);
        same += request == current ? 1 : 0;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_BarePointerComparison);
}
