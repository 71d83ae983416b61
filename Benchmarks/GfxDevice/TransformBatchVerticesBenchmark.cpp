// Dynamic batching's vertex transform of 1,000 meshes of 24 vertices (position, normal, colour,
// tangent) against a plain memcpy of the bytes it writes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxBatching.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/VBO.h"

namespace TransformBatchVerticesBenchmark
{

namespace
{
const int kMeshes = 1000;
const int kVertices = 24;
const UInt32 kChannelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                            (1u << kShaderChannelColor) | (1u << kShaderChannelTangent);
// Position, normal, colour and tangent in that order, 44 bytes in all; the channel offsets 0, 12,
// 24 and 28 set below follow from these sizes.
const int kSourceStride = 12 + 12 + 4 + 16;

struct Meshes
{
    // Holds the vertices of all the meshes one after another. The descriptors point into it, so it
    // must not be resized once they are filled in.
    std::vector<UInt8> bytes;
    std::vector<VertexBufferData> descs;
    std::vector<UInt8> destination;
    UInt32 destinationStride;
    Matrix4x4f matrix;

    Meshes() : bytes(size_t(kMeshes) * kVertices * kSourceStride), descs(kMeshes)
    {
        for (size_t i = 0; i < bytes.size() / 4; ++i)
        {
            // Cycles through 97 finite values from -6 to 96 * 0.125 - 6 = 6. The colour's four
            // bytes receive the bits of such a float too, as the fill ignores channel boundaries.
            const float value = float(i % 97) * 0.125f - 6.0f;
            std::memcpy(&bytes[i * 4], &value, 4);
        }
        for (int m = 0; m < kMeshes; ++m)
        {
            VertexBufferData& d = descs[size_t(m)];
            // Clears the descriptor first, so channels and streams not named below stay zeroed.
            d = VertexBufferData{};
            d.channels[kShaderChannelVertex] = ChannelInfo{ 0, 0, 0, 3 };
            d.channels[kShaderChannelNormal] = ChannelInfo{ 0, 12, 0, 3 };
            d.channels[kShaderChannelColor] = ChannelInfo{ 0, 24, 2, 1 };
            d.channels[kShaderChannelTangent] = ChannelInfo{ 0, 28, 0, 4 };
            d.streams[0] = StreamInfo{ kChannelMask, 0, 0, UInt8(kSourceStride), 0 };
            // A mesh takes 24 * 44 = 1056 bytes, so mesh 2 starts at byte 2112.
            d.buffer = &bytes[size_t(m) * kVertices * kSourceStride];
            d.bufferSize = UInt32(kVertices * kSourceStride);
            d.vertexCount = kVertices;
        }
        ChannelInfo layout[kShaderChannelCount];
        // Only the returned stride is kept. The destination is sized from it and not from the
        // 44-byte source stride, so it follows the layout chosen for the channel mask.
        destinationStride = CalcDefaultChannelLayout(kChannelMask, layout);
        destination.resize(size_t(kMeshes) * kVertices * destinationStride);
        matrix.SetTRS(Vector3f(3, -2, 5), Quaternionf(0.2f, 0.4f, 0.1f, 0.8854f), Vector3f(1, 1, 1));
    }
};

void BM_TransformBatchVertices(benchmark::State& state)
{
    Meshes meshes;
    const size_t meshBytes = size_t(kVertices) * meshes.destinationStride;
    for (auto _ : state)
    {
        // Each mesh writes its own block of meshBytes, so the outputs lie back to back without
        // overlapping.
        for (int m = 0; m < kMeshes; ++m)
            TransformBatchVertices(&meshes.destination[size_t(m) * meshBytes], meshes.matrix, meshes.descs[size_t(m)], 0,
                                   kVertices, kChannelMask);
        benchmark::ClobberMemory();
    }
    // The destination holds all 1,000 meshes, which is what one iteration writes.
    state.SetBytesProcessed(state.iterations() * int64_t(meshes.destination.size()));
}
BENCHMARK(BM_TransformBatchVertices);

// The same meshes and destination bytes, copied mesh by mesh.
void BM_MemcpyBatchBytes(benchmark::State& state)
{
    Meshes meshes;
    // Taken from the destination stride, as in the transform benchmark, so both report their rate
    // over the same number of bytes.
    const size_t meshBytes = size_t(kVertices) * meshes.destinationStride;
    for (auto _ : state)
    {
        for (int m = 0; m < kMeshes; ++m)
            std::memcpy(&meshes.destination[size_t(m) * meshBytes], meshes.descs[size_t(m)].buffer, meshBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(meshes.destination.size()));
}
BENCHMARK(BM_MemcpyBatchBytes);
}
}  // namespace TransformBatchVerticesBenchmark
