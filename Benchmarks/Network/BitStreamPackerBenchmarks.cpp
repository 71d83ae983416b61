// Packing a state of 100 floats through the bit-stream packer, plain and against the previous
// state (delta, with a tenth of the values changed), beside a memcpy of the same values.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/Peer/BitStream.h"

namespace
{
constexpr int kStateValues = 100;

// Value i is i * 0.5, and every tenth one also gets the offset: with offset 1, index 10 gives 6
// instead of 5 while index 11 stays 5.5. Two states with different offsets thus differ in 10 of
// 100 values.
std::vector<float> MakeState(float offset)
{
    std::vector<float> values(kStateValues);
    for (int i = 0; i < kStateValues; ++i)
        values[size_t(i)] = float(i) * 0.5f + (i % 10 == 0 ? offset : 0.0f);
    return values;
}

void BM_PackStatePlain(benchmark::State& state)
{
    std::vector<float> values = MakeState(0.0f);
    BitStream stream;
    for (auto _ : state)
    {
        stream.Reset();
        BitStreamPacker packer(stream, false);
        for (float& v : values)
            packer.Serialize(v, 0.001f);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kStateValues);
}
BENCHMARK(BM_PackStatePlain);

void BM_PackStateDelta(benchmark::State& state)
{
    std::vector<float> previous = MakeState(0.0f);
    NetworkStateRecord record;
    // The record holds the raw bytes of the floats, 100 * 4 = 400 bytes, in the order the loop
    // below serializes them.
    record.assign(reinterpret_cast<const uint8_t*>(previous.data()),
                  reinterpret_cast<const uint8_t*>(previous.data() + previous.size()));
    std::vector<float> values = MakeState(1.0f);
    BitStream stream;
    NetworkStateRecord next;
    // Room for the whole state is reserved up front, and clear() keeps the capacity, so appending
    // up to 400 bytes does not reallocate in the timed loop.
    next.reserve(record.size());
    for (auto _ : state)
    {
        stream.Reset();
        next.clear();
        // next is never swapped into record, so each pass compares with the same previous state
        // and meets the same ten changes.
        BitStreamPacker packer(stream, &next, record.data(), int(record.size()), false);
        for (float& v : values)
            packer.Serialize(v, 0.001f);
        benchmark::DoNotOptimize(next.data());
    }
    state.SetItemsProcessed(state.iterations() * kStateValues);
}
BENCHMARK(BM_PackStateDelta);

void BM_PackStateMemcpy(benchmark::State& state)
{
    std::vector<float> values = MakeState(0.0f);
    std::vector<uint8_t> out(values.size() * sizeof(float));
    for (auto _ : state)
    {
        std::memcpy(out.data(), values.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        // Forces the compiler to assume the copied bytes are read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStateValues);
}
BENCHMARK(BM_PackStateMemcpy);
}  // namespace
