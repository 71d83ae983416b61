// The Direct3D 11 device's buffers and per-draw set-up over the recording layer: a dynamic chunk
// (get, fill, release, draw) in MB/s against memcpy of the same bytes; a static upload through
// the staging buffer against memcpy; BeforeDrawCall with nothing changed against an empty call,
// and with one texture changed against the layer's resource call alone. The layer's records are
// emptied every 256 iterations inside the timing (their cost is part of the figures).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Benchmarks/GfxDevice/d3d11/D3D11BenchmarkDevice.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

namespace
{
struct D3D11BuffersBenchmarkDevice : D3D11BenchmarkDevice
{
    // The base constructor has already run, so device is either made or null here. The state is
    // invalidated once, before any benchmark starts its timing.
    D3D11BuffersBenchmarkDevice()
    {
        if (device != nullptr)
            device->InvalidateState();
    }
};

// The caller owns the counter and starts it at 0: calls 1 to 255 return at once, the 256th empties
// both lists and starts the count again. The records therefore never hold more than 256
// iterations' worth plus what the set-up left.
void TrimLayerRecords(int& counter)
{
    if (++counter < 256)
        return;
    counter = 0;
    GetD3D11Layer().calls.clear();
    GetD3D11Layer().draws.clear();
}

// Binds through the layer's resource call, as the texture store would.
struct LayerBinder : D3D11TextureBinder
{
    // Whatever the shader type or texture, a null view goes to the pixel stage at the given unit.
    // The work is thus the same single call that BM_D3D11LayerResourceCall times, and the rest of
    // the measured time is the device's own.
    bool SetTexture(ShaderType, int unit, int, GfxTextureId, float) override
    {
        ID3D11ShaderResourceView* const none[1] = {nullptr};
        GetD3D11Context()->PSSetShaderResources(UINT(unit), 1, none);
        return true;
    }
    void ForgetSamplers() override {}
};

void BM_D3D11DynamicChunk(benchmark::State& state)
{
    const UInt32 vertices = UInt32(state.range(0));
    D3D11BuffersBenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    DynamicVBO& dynamic = setup.device->GetDynamicVBO();
    // Position and colour make 16 bytes a vertex, which the size of source relies on: 64 vertices
    // copy 1024 bytes. Adding a channel here means changing that 16 and the memcpy arguments
    // below.
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    std::vector<UInt8> source(vertices * 16, 0x3C);
    int counter = 0;
    for (auto _ : state)
    {
        void* destination = nullptr;
        // The order is fixed: the pointer is filled between GetChunk and ReleaseChunk, and the
        // draw comes after the release. On failure the function must leave the loop at once, as
        // the benchmark library requires after SkipWithError.
        if (!dynamic.GetChunk(mask, vertices, 0, kDrawTriangleStrip, &destination, nullptr))
            return state.SkipWithError("no chunk");
        std::memcpy(destination, source.data(), source.size());
        dynamic.ReleaseChunk(vertices, 0);
        dynamic.DrawChunk(ShaderChannelBindings());
        TrimLayerRecords(counter);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_D3D11DynamicChunk)->Arg(64)->Arg(1024);

// memcpy of range(0) vertices of range(1) bytes.
void BM_MemcpyD3D11VertexBytes(benchmark::State& state)
{
    // destination is declared after source in the same statement, so it can take its size from it.
    std::vector<UInt8> source(size_t(state.range(0)) * size_t(state.range(1)), 0x3C), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        // Makes the compiler assume that memory is read here, so the copy is not dropped as a dead
        // store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
// The chunks' bytes (16 per vertex), then the uploads' (12 per vertex).
BENCHMARK(BM_MemcpyD3D11VertexBytes)->Args({64, 16})->Args({1024, 16})->Args({1024, 12})->Args({16384, 12});

void BM_D3D11StaticUpload(benchmark::State& state)
{
    const UInt32 vertices = UInt32(state.range(0));
    D3D11BuffersBenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    std::vector<float> positions(vertices * 3, 1.5f);
    VertexBufferData data = {};
    // Three floats at offset 0 of stream 0, hence the stride of 12 in the stream and the 12 in
    // bufferSize: 1024 vertices make 12288 bytes. These figures must change together.
    data.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    data.streams[0] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
    // Only a pointer is stored, so positions has to outlive every UpdateVertexData call below.
    data.buffer = reinterpret_cast<const UInt8*>(positions.data());
    data.bufferSize = vertices * 12;
    data.vertexCount = vertices;
    VBO* vbo = setup.device->CreateVBO();
    // The first upload is left out of the timing, so the loop measures repeated uploads of the
    // same size into a VBO that has already been filled once.
    vbo->UpdateVertexData(data);
    int counter = 0;
    for (auto _ : state)
    {
        vbo->UpdateVertexData(data);
        TrimLayerRecords(counter);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.bufferSize));
    // Must come before the function ends, because the destructor of setup deletes the device that
    // made the VBO.
    setup.device->DeleteVBO(vbo);
}
BENCHMARK(BM_D3D11StaticUpload)->Arg(1024)->Arg(16384);

void BM_D3D11BeforeDrawCallUnchanged(benchmark::State& state)
{
    D3D11BuffersBenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    D3D11GfxDevice& device = *setup.device;
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    // This first call deals with the states set just above, so the timed calls find nothing new to
    // apply.
    device.BeforeDrawCall(false);
    int counter = 0;
    for (auto _ : state)
    {
        device.BeforeDrawCall(false);
        TrimLayerRecords(counter);
    }
}
BENCHMARK(BM_D3D11BeforeDrawCallUnchanged);

// Without noinline the call could vanish into the loop; DoNotOptimize gives the body an effect, so
// the call cannot be removed either.
__attribute__((noinline)) void EmptyCall(int* value) { benchmark::DoNotOptimize(value); }

void BM_D3D11EmptyFunctionCall(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        EmptyCall(&value);
}
BENCHMARK(BM_D3D11EmptyFunctionCall);

void BM_D3D11BeforeDrawCallWithChangedTexture(benchmark::State& state)
{
    D3D11BuffersBenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    D3D11GfxDevice& device = *setup.device;
    LayerBinder binder;
    // The device is handed the address of a local that is destroyed before setup is. It is
    // therefore taken back after the loop, before the device's destructor can run.
    device.SetTextureBinder(&binder);
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    GfxTextureId texture = 1;
    int counter = 0;
    for (auto _ : state)
    {
        // Goes 2, 1, 2, 1 and so on, so each SetTexture names a different texture from the one
        // before and no iteration falls into the unchanged case.
        texture = texture == 1 ? 2 : 1;
        device.SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0f);
        device.BeforeDrawCall(false);
        TrimLayerRecords(counter);
    }
    device.SetTextureBinder(nullptr);
}
BENCHMARK(BM_D3D11BeforeDrawCallWithChangedTexture);

void BM_D3D11LayerResourceCall(benchmark::State& state)
{
    D3D11BuffersBenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    ID3D11ShaderResourceView* const none[1] = {nullptr};
    int counter = 0;
    for (auto _ : state)
    {
        GetD3D11Context()->PSSetShaderResources(0, 1, none);
        TrimLayerRecords(counter);
    }
}
BENCHMARK(BM_D3D11LayerResourceCall);
}  // namespace
