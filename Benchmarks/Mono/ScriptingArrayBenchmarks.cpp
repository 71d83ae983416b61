// A 65,000-element Vector3 array made from a 40-byte-stride vertex buffer
// (CreateScriptingArrayStride, the managed array included) against memcpy of the same
// 12-byte elements from the same strided buffer (into a kept buffer and into fresh pages), against
// one memcpy of the packed bytes, and the managed array's allocation alone against zeroing fresh
// pages of its size. The runtime zeroes every new array before the engine can write it, so the
// strided memcpy into fresh pages zeroed first is the least an engine filling such an array costs.
// A kept buffer zeroed and then filled shows what the read would cost were the runtime to reuse
// mapped memory for each new array.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Benchmarks/Mono/FreshPages.h"
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"

namespace
{
const size_t kVertexCount = 65000;
const size_t kStride = 40;

std::vector<unsigned char>& Vertices()
{
    static std::vector<unsigned char> vertices(kVertexCount * kStride, 0x3F);
    return vertices;
}

// The 12-byte position of every vertex, one memcpy each, packed into packed.
void CopyStridedPositions(Vector3f* packed)
{
    const unsigned char* source = Vertices().data();
    for (size_t i = 0; i < kVertexCount; ++i)
        std::memcpy(&packed[i], source + i * kStride, sizeof(Vector3f));
}

void BM_StridedVector3ToScriptingArray(benchmark::State& state)
{
    MonoClass* vector3 = StartBenchmarkRuntime() ? GetCommonScriptingClasses().vector3 : nullptr;
    if (vector3 == nullptr)
        return state.SkipWithError("runtime did not start");
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateScriptingArrayStride<Vector3f>(Vertices().data(), kVertexCount, vector3, kStride));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexCount * sizeof(Vector3f)));
}
BENCHMARK(BM_StridedVector3ToScriptingArray);

// The managed array alone: what the runtime's allocation (a large-object block) costs.
void BM_NewScriptingVector3Array(benchmark::State& state)
{
    MonoClass* vector3 = StartBenchmarkRuntime() ? GetCommonScriptingClasses().vector3 : nullptr;
    if (vector3 == nullptr)
        return state.SkipWithError("runtime did not start");
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_array_new(mono_domain_get(), vector3, kVertexCount));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexCount * sizeof(Vector3f)));
}
BENCHMARK(BM_NewScriptingVector3Array);

// The least a new zeroed array on fresh pages costs: the kernel's page faults and the zeroing.
void BM_ZeroFreshPagesOfVector3Array(benchmark::State& state)
{
    for (auto _ : state)
    {
        FreshPages array(kVertexCount * sizeof(Vector3f));
        if (array.Data() == nullptr)
            return state.SkipWithError("mmap failed");
        std::memset(array.Data(), 0, kVertexCount * sizeof(Vector3f));
        benchmark::DoNotOptimize(array.Data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexCount * sizeof(Vector3f)));
}
BENCHMARK(BM_ZeroFreshPagesOfVector3Array);

void BM_StridedMemcpyToPackedBuffer(benchmark::State& state)
{
    std::vector<Vector3f> packed(kVertexCount);
    for (auto _ : state)
    {
        CopyStridedPositions(packed.data());
        benchmark::DoNotOptimize(packed.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexCount * sizeof(Vector3f)));
}
BENCHMARK(BM_StridedMemcpyToPackedBuffer);

// A kept buffer zeroed whole and then filled each iteration: what the strided read would cost if
// the runtime handed out already mapped memory for each new array (it still zeroes it first).
void BM_StridedMemcpyToZeroedKeptBuffer(benchmark::State& state)
{
    std::vector<Vector3f> packed(kVertexCount);
    for (auto _ : state)
    {
        std::memset(static_cast<void*>(packed.data()), 0, kVertexCount * sizeof(Vector3f));
        benchmark::ClobberMemory();
        CopyStridedPositions(packed.data());
        benchmark::DoNotOptimize(packed.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexCount * sizeof(Vector3f)));
}
BENCHMARK(BM_StridedMemcpyToZeroedKeptBuffer);

// Each iteration maps fresh pages and copies the strided positions into them; with zeroFirst the
// pages are zeroed whole first, as the runtime zeroes a new array (with its page faults) before the
// engine writes it, without the runtime's own bookkeeping.
void StridedMemcpyIntoFreshPages(benchmark::State& state, bool zeroFirst)
{
    for (auto _ : state)
    {
        FreshPages pages(kVertexCount * sizeof(Vector3f));
        if (pages.Data() == nullptr)
            return state.SkipWithError("mmap failed");
        if (zeroFirst)
        {
            std::memset(pages.Data(), 0, kVertexCount * sizeof(Vector3f));
            benchmark::ClobberMemory();
        }
        CopyStridedPositions(static_cast<Vector3f*>(pages.Data()));
        benchmark::DoNotOptimize(pages.Data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexCount * sizeof(Vector3f)));
}

void BM_StridedMemcpyToFreshPages(benchmark::State& state) { StridedMemcpyIntoFreshPages(state, false); }
BENCHMARK(BM_StridedMemcpyToFreshPages);

void BM_StridedMemcpyToZeroedFreshPages(benchmark::State& state) { StridedMemcpyIntoFreshPages(state, true); }
BENCHMARK(BM_StridedMemcpyToZeroedFreshPages);

void BM_PackedMemcpy(benchmark::State& state)
{
    std::vector<Vector3f> packed(kVertexCount);
    for (auto _ : state)
    {
        std::memcpy(packed.data(), Vertices().data(), kVertexCount * sizeof(Vector3f));
        benchmark::DoNotOptimize(packed.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kVertexCount * sizeof(Vector3f)));
}
BENCHMARK(BM_PackedMemcpy);
}
