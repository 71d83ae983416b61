// Unpacking 65,000 positions (16-bit floats, 3 per vertex) and 65,000 16-bit-wide indices
// against a memcpy of the bytes they unpack to.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Filters/Mesh/PackedBitVector.h"

namespace PackedBitVectorBenchmarks
{

namespace
{
const int kVertexCount = 65000;

// Keeps the plain arrays beside their packed forms: the packed ones feed the unpack benchmarks,
// the plain ones the memcpy baselines. The fixed seed makes the data the same in each run.
struct Input
{
    std::vector<float> floats;
    std::vector<UInt32> ints;
    PackedFloatVector packedFloats;
    PackedIntVector packedInts;
    Input() : floats(kVertexCount * 3), ints(kVertexCount)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
        for (float& f : floats)
            f = coordinate(random);
        for (int i = 0; i < kVertexCount; ++i)
            ints[size_t(i)] = UInt32(random() % 65000);
        // Three floats per vertex at a stride of 12 bytes, so the source is read without gaps. At
        // 16 bits each, the 195,000 values need 390,000 bytes instead of 780,000.
        PackFloats(packedFloats, floats.data(), 3, 12, kVertexCount, 16, false);
        PackInts(packedInts, ints.data(), UInt32(ints.size()));
    }
};

// Packing happens on the first call, ahead of the timed loop, and the result is then shared by the
// four benchmarks.
const Input& GetInput()
{
    static Input input;
    return input;
}

void BM_UnpackFloats(benchmark::State& state)
{
    const Input& input = GetInput();
    std::vector<float> out(input.floats.size());
    for (auto _ : state)
    {
        // The call passes no length for out, so the buffer must already have room for all the
        // vertices. The 3 and 12 repeat the values used for packing.
        UnpackFloats(input.packedFloats, out.data(), 3, 12);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the bytes written, 780,000 per iteration, not the packed bytes read, so the rate can
    // be set against the memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(float)));
}
BENCHMARK(BM_UnpackFloats);

void BM_MemcpyFloats(benchmark::State& state)
{
    const Input& input = GetInput();
    std::vector<float> out(input.floats.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), input.floats.data(), out.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(float)));
}
BENCHMARK(BM_MemcpyFloats);

// The values are below 65,000 and fit 16 bits, but are widened to UInt32 on output. The rate
// therefore counts 260,000 bytes per iteration, as BM_MemcpyInts does.
void BM_UnpackInts(benchmark::State& state)
{
    const Input& input = GetInput();
    std::vector<UInt32> out(input.ints.size());
    for (auto _ : state)
    {
        UnpackInts(input.packedInts, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(UInt32)));
}
BENCHMARK(BM_UnpackInts);

void BM_MemcpyInts(benchmark::State& state)
{
    const Input& input = GetInput();
    std::vector<UInt32> out(input.ints.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), input.ints.data(), out.size() * sizeof(UInt32));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(UInt32)));
}
BENCHMARK(BM_MemcpyInts);
}  // namespace
}  // namespace PackedBitVectorBenchmarks
