#pragma once
// A test mesh: `count` vertices with positions scale x (i, 2i, 3i) in stream 0 and nothing else.
#include <vector>
#include "Runtime/Shaders/VBO.h"

struct PositionMesh
{
    std::vector<float> positions;
    VertexBufferData data = {};
    explicit PositionMesh(UInt32 count, float scale = 1.0f)
    {
        for (UInt32 i = 0; i < count; ++i)
            positions.insert(positions.end(), {scale * float(i), scale * float(2 * i), scale * float(3 * i)});
        data.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
        data.streams[0] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
        data.buffer = reinterpret_cast<const UInt8*>(positions.data());
        data.bufferSize = UInt32(positions.size() * sizeof(float));
        data.vertexCount = count;
    }
};
