// Channel copies between the plain and the deformable stream layouts against a memcpy
// of the same bytes, and the triangles of a long strip against meshoptimizer's unstripify.
#include <benchmark/benchmark.h>
#include <cstring>
#include <meshoptimizer.h>
#include <vector>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const UInt32 kVertexCount = 65000;
// The two masks share no bit and together give 0x3f, the channel mask passed to Resize: bits 0, 1
// and 5 go to the first stream, bits 2, 3 and 4 to the second.
const VertexStreamsLayout kDeformable = { { 0x23, 0x1c, 0, 0 } };
// A strip over all vertices, with a degenerate pair every 64 indices as strip joins have.
const UInt32 kStripLength = 65000;

// Gives the source defined contents to copy. The cast keeps the low byte, so i = 37 stores 259 -
// 256 = 3, and the pattern repeats after 256 bytes.
void FillBlock(VertexData& data)
{
    UInt8* bytes = data.GetDataPtr();
    for (UInt32 i = 0; i < data.GetDataSize(); ++i)
        bytes[i] = UInt8(i * 7);
}

// Both blocks have the same vertex count and channels and differ only in their streams, so the
// time is that of regrouping the data. Allocation and filling stay outside the loop.
void BM_CopyChannelsPlainToDeformable(benchmark::State& state)
{
    VertexData source, destination;
    source.Resize(kVertexCount, 0x3f, kVertexStreamsDefault, kVertexChannelsDefault);
    destination.Resize(kVertexCount, 0x3f, kDeformable, kVertexChannelsDefault);
    FillBlock(source);
    for (auto _ : state)
    {
        CopyChannels(kVertexCount, 0x3f, source.GetChannels(), source.GetStreams(), source.GetDataPtr(),
                     destination.GetChannels(), destination.GetStreams(), destination.GetDataPtr());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.GetDataSize());
}
BENCHMARK(BM_CopyChannelsPlainToDeformable);

// The bytes arrive in the source's arrangement, so the destination serves only as memory to write
// to. The setup and the byte count match the channel copy, which makes the two rates comparable.
void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    VertexData source, destination;
    source.Resize(kVertexCount, 0x3f, kVertexStreamsDefault, kVertexChannelsDefault);
    destination.Resize(kVertexCount, 0x3f, kDeformable, kVertexChannelsDefault);
    FillBlock(source);
    for (auto _ : state)
    {
        std::memcpy(destination.GetDataPtr(), source.GetDataPtr(), source.GetDataSize());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.GetDataSize());
}
BENCHMARK(BM_MemcpyOfTheSameBytes);

// Each run of 64 new indices adds 65 entries, since its last one is pushed twice. The loop
// therefore ends after i = 63999 with exactly 65,000 entries, and the modulo never wraps.
std::vector<UInt32> LongStrip()
{
    std::vector<UInt32> strip;
    for (UInt32 i = 0; strip.size() < kStripLength; ++i)
    {
        strip.push_back(i % kVertexCount);
        if (i % 64 == 63)
            strip.push_back(i % kVertexCount);
    }
    return strip;
}

void BM_MeshGetTrianglesOfStrip(benchmark::State& state)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    std::vector<Vector3f> positions(kVertexCount, Vector3f(0, 0, 0));
    mesh->SetVertices(positions.data(), kVertexCount);
    const std::vector<UInt32> strip = LongStrip();
    mesh->SetIndices(strip.data(), UInt32(strip.size()), 0, kTopologyTriangleStrip);
    Mesh::TemporaryIndexContainer triangles;
    for (auto _ : state)
    {
        mesh->GetTriangles(triangles);
        benchmark::DoNotOptimize(triangles.data());
    }
    // Items are the strip indices read, not the triangles written, as in the meshoptimizer
    // benchmark.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strip.size()));
    DestroySingleObject(mesh);
}
BENCHMARK(BM_MeshGetTrianglesOfStrip);

// The output is sized once for the worst case, so the loop allocates nothing here. The restart
// index ~0u does not occur in the strip, whose values stay below 65,000, so the joins are handled
// purely as degenerate triangles.
void BM_MeshoptUnstripify(benchmark::State& state)
{
    const std::vector<UInt32> strip = LongStrip();
    std::vector<unsigned int> triangles(meshopt_unstripifyBound(strip.size()));
    for (auto _ : state)
    {
        const size_t n = meshopt_unstripify(triangles.data(), strip.data(), strip.size(), ~0u);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(triangles.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(strip.size()));
}
BENCHMARK(BM_MeshoptUnstripify);
}

// A main of its own is needed because the benchmarks create Mesh objects: classes are registered
// first, then initialised, then the message tables are set up, all before a benchmark runs.
int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterMeshClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
