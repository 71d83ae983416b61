// PrepareValues of a typical program (8 vectors, 2 matrices, 2 textures) against a plain
// memcpy of the same number of bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Shaders/PropertyValueSheet.h"

namespace
{
struct Fixture
{
    Prismel::PropertyValueSheet sheet;
    GpuProgramParamList params;
    Fixture()
    {
        const char* vectors[8] = { "_BV0", "_BV1", "_BV2", "_BV3", "_BV4", "_BV5", "_BV6", "_BV7" };
        // Vector i holds (i, 1, 2, 3) and takes index i, so the eight vectors fill 0 to 7 and the
        // matrices follow at 8 and 12, four rows each.
        for (int i = 0; i < 8; ++i)
        {
            sheet.SetVectorFromFloats(FastPropertyName(vectors[i]), float(i), 1, 2, 3);
            params.AddVectorParam(vectors[i], i, 4, -1);
        }
        const float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        sheet.SetMatrix(FastPropertyName("_BM0"), 16, m);
        params.AddMatrixParam("_BM0", 8, 4, 4, -1);
        // The list asks for _BM1, and below for _BT1, but the sheet is given neither, so a call
        // covers names with a value and names without one.
        params.AddMatrixParam("_BM1", 12, 4, 4, -1);
        sheet.GetOrCreateTexEnv(FastPropertyName("_BT0")).SetTextureInfo(20, 2);
        params.AddTextureParam("_BT0", 0, -1, 2);
        params.AddTextureParam("_BT1", 1, -1, 2);
    }
};

void BM_PrepareValues(benchmark::State& state)
{
    Fixture f;
    // Sized only after the fixture has added all its parameters, since the size comes from the
    // finished list.
    std::vector<UInt8> buffer(f.params.GetValuesSize());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.params.PrepareValues(&f.sheet, buffer.data()));
        // Makes the compiler treat the bytes written to the buffer as read, so the stores can't be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(buffer.size()));
}
BENCHMARK(BM_PrepareValues);

void BM_MemcpySameBytes(benchmark::State& state)
{
    Fixture f;
    // Both buffers take their size from an identical list, which keeps the two byte rates
    // comparable.
    std::vector<UInt8> source(f.params.GetValuesSize(), 1), buffer(f.params.GetValuesSize());
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), source.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(buffer.size()));
}
BENCHMARK(BM_MemcpySameBytes);
}
