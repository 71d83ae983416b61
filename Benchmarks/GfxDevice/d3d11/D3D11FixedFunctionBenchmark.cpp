// The Direct3D 11 fixed-function emulation over the recording layer: applying a pair's constants
// per draw against the same constants written by SetByIndex alone; a pair-cache lookup among 64
// records against a std::map keyed by the record's bytes; immediate vertices per second through
// the ring against memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <array>
#include <cstring>
#include <map>
#include <vector>
#include "Benchmarks/GfxDevice/d3d11/D3D11BenchmarkDevice.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionProgramD3D11.h"

namespace
{
// Lit by two lights with specular, two texture stages reading the constant, alpha test, fog.
D3D11FixedFunctionState TypicalRecord(int variant = 0)
{
    D3D11FixedFunctionState state;
    std::memset(&state, 0, sizeof(state));
    state.lighting = 1;
    state.separateSpecular = 1;
    state.lightCount = 2;
    state.stageCount = 2;
    state.texCoordSources = 0x10;
    state.colorCombiners[0] = state.alphaCombiners[0] = 0x01010102;
    state.colorCombiners[1] = 0x01000102;
    state.alphaCombiners[1] = 0x01050004;
    state.alphaTest = 5;
    state.fogMode = 1;
    // Variants differ in the light count, the stage count and the fog mode.
    state.lightCount = variant % 9;
    state.stageCount = 1 + (variant / 9) % 4;
    state.fogMode = (variant / 36) % 4;
    return state;
}

// The device with the typical record's pair made.
struct TypicalPair : D3D11BenchmarkDevice
{
    D3D11FixedFunctionProgram* program = device != nullptr ? &device->GetFixedFunctionProgram(TypicalRecord()) : nullptr;
    BuiltinShaderParamValues* values = device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
    D3D11ConstantBufferSet* buffers = device != nullptr ? &device->GetConstantBuffers() : nullptr;
};

void BM_D3D11ApplyFixedFunctionProgram(benchmark::State& state)
{
    TypicalPair pair;
    if (pair.device == nullptr)
        return state.SkipWithError("no device");
    for (auto _ : state)
    {
        pair.program->ApplyFixedFunctionProgram(*pair.values, *pair.buffers);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_D3D11ApplyFixedFunctionProgram);

// The same entries, found once, written by SetByIndex.
void BM_D3D11SetByIndexOfThePairsConstants(benchmark::State& state)
{
    TypicalPair pair;
    if (pair.device == nullptr)
        return state.SkipWithError("no device");
    const BuiltinShaderParamValues& values = *pair.values;
    D3D11ConstantBufferSet& buffers = *pair.buffers;
    const D3D11FixedFunctionParams& vertex = pair.program->GetVertexParams();
    const D3D11FixedFunctionParams& pixel = pair.program->GetPixelParams();
    const int vertexIndex = buffers.FindAndBind(vertex.bufferName, 1, 0, vertex.bufferSize);
    const int pixelIndex = buffers.FindAndBind(pixel.bufferName, 2, 0, pixel.bufferSize);
    for (auto _ : state)
    {
        for (const D3D11FixedFunctionParam& p : vertex.entries)
            buffers.SetByIndex(vertexIndex, p.offset, values.GetVectorParam(p.builtinIndex), p.size);
        for (const D3D11FixedFunctionParam& p : pixel.entries)
            buffers.SetByIndex(pixelIndex, p.offset, values.GetVectorParam(p.builtinIndex), p.size);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_D3D11SetByIndexOfThePairsConstants);

const int kRecords = 64;

// Runs the lookup on the keys in turn, one an iteration.
template <typename T, typename Lookup>
void CycleThrough(benchmark::State& state, const std::vector<T>& keys, Lookup lookup)
{
    size_t which = 0;
    for (auto _ : state)
    {
        lookup(keys[which]);
        which = (which + 1) % keys.size();
    }
}

void BM_D3D11PairCacheLookup(benchmark::State& state)
{
    D3D11BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    std::vector<D3D11FixedFunctionState> records;
    for (int i = 0; i < kRecords; ++i)
    {
        records.push_back(TypicalRecord(i * 2));
        setup.device->GetFixedFunctionProgram(records.back());
    }
    CycleThrough(state, records, [&](const D3D11FixedFunctionState& record) {
        benchmark::DoNotOptimize(&setup.device->GetFixedFunctionProgram(record));
    });
}
BENCHMARK(BM_D3D11PairCacheLookup);

void BM_StdMapOfRecordBytesLookup(benchmark::State& state)
{
    typedef std::array<unsigned char, sizeof(D3D11FixedFunctionState)> Key;
    std::map<Key, int> map;
    std::vector<Key> keys;
    for (int i = 0; i < kRecords; ++i)
    {
        const D3D11FixedFunctionState record = TypicalRecord(i * 2);
        Key key;
        std::memcpy(key.data(), &record, key.size());
        keys.push_back(key);
        map[key] = i;
    }
    CycleThrough(state, keys, [&](const Key& key) { benchmark::DoNotOptimize(map.find(key)); });
}
BENCHMARK(BM_StdMapOfRecordBytesLookup);

// Batches of 300 coloured, textured triangle vertices through ImmediateBegin ... ImmediateEnd.
const int kBatchVertices = 300;

void BM_D3D11ImmediateVertices(benchmark::State& state)
{
    D3D11BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    D3D11GfxDevice& device = *setup.device;
    device.InvalidateState();
    for (auto _ : state)
    {
        device.ImmediateBegin(kPrimitiveTriangles);
        for (int v = 0; v < kBatchVertices; ++v)
        {
            device.ImmediateColor(1.0f, 0.5f, 0.25f, 1.0f);
            device.ImmediateTexCoordAll(float(v), 0.5f, 0.0f);
            device.ImmediateVertex(float(v), 1.0f, 2.0f);
        }
        device.ImmediateEnd();
        // The recording layer keeps every call and draw: dropped so that memory stays flat.
        GetD3D11Layer().calls.clear();
        GetD3D11Layer().draws.clear();
    }
    state.SetItemsProcessed(state.iterations() * kBatchVertices);
}
BENCHMARK(BM_D3D11ImmediateVertices);

void BM_MemcpyImmediateVertices(benchmark::State& state)
{
    std::vector<unsigned char> source(size_t(kBatchVertices) * 124, 1), target(source.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(source.data());
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatchVertices);
}
BENCHMARK(BM_MemcpyImmediateVertices);
}  // namespace
