#pragma once
// A dynamic chunk of position and texture coordinate 0 covering the whole window as one quad, u
// running from 0 at the left edge to 1 at the right one, and the bindings of a pass that feeds
// texture coordinate 0 to unit 1 (BindChannels binding "texcoord" to texcoord1).
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

const UInt32 kTexCoordChunkMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

inline ShaderChannelBindings TexCoord0OnUnit1Bindings()
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    bindings.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord + 1);
    return bindings;
}

// Fills, releases and draws the quad at eye depth z with texture coordinate v everywhere.
inline bool DrawTexCoordChunk(DynamicVBO& dynamic, const ShaderChannelBindings& bindings, float z, float v)
{
    const float quad[4][5] = {{-1, -1, z, 0, v}, {1, -1, z, 1, v}, {1, 1, z, 1, v}, {-1, 1, z, 0, v}};
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!dynamic.GetChunk(kTexCoordChunkMask, 4, 0, kDrawQuads, &vertices, &indices) || vertices == nullptr)
        return false;
    std::memcpy(vertices, quad, sizeof(quad));
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(bindings);
    return true;
}

// The chunk's bindings: texture coordinate 0 on unit 1 when remapped, else on its natural unit 0.
inline ShaderChannelBindings TexCoordChunkBindings(bool remapped)
{
    if (remapped)
        return TexCoord0OnUnit1Bindings();
    ShaderChannelBindings natural;
    natural.Bind(kShaderChannelVertex, 1);
    natural.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord);
    return natural;
}

// The passes the coordinate-source cases draw a chunk of position, colour and both UV sets with:
// crossed, unit 0 reading the second UV set and unit 1 the first, without the colour input; and
// straight, both units on the first UV set, with the colour input. vertexSlot is where the
// backend's passes bind the position.
struct CoordinateSourcePasses
{
    ShaderChannelBindings crossed, straight;
    explicit CoordinateSourcePasses(int vertexSlot)
    {
        crossed.Bind(kShaderChannelVertex, vertexSlot);
        crossed.Bind(kShaderChannelTexCoord1, ShaderChannelBindings::kSlotFirstStageTexCoord + 0);
        crossed.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord + 1);
        straight.Bind(kShaderChannelVertex, vertexSlot);
        straight.Bind(kShaderChannelColor, 2);
        straight.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord + 0);
        straight.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord + 1);
    }
};

// Gets a strip chunk of three zeroed vertices of position, colour and both UV sets, releases it
// and draws it with the pass's channels; false when no chunk is handed out.
inline bool DrawCoordinateSourceChunk(DynamicVBO& dynamic, const ShaderChannelBindings& channels)
{
    const UInt32 mask = 1u << kShaderChannelVertex | 1u << kShaderChannelColor | 1u << kShaderChannelTexCoord0 |
                        1u << kShaderChannelTexCoord1;
    void* vertices = nullptr;
    if (!dynamic.GetChunk(mask, 3, 0, kDrawTriangleStrip, &vertices, nullptr) || vertices == nullptr)
        return false;
    std::memset(vertices, 0, 3 * (12 + 4 + 8 + 8));
    dynamic.ReleaseChunk(3, 0);
    dynamic.DrawChunk(channels);
    return true;
}

// The first and last columns of a window of size columns drawn by a program that writes set 1's
// (u, v, 0, 1): u of the column centre and v where unit 1 is fed; (0, 0) where it is not.
inline void ExpectTexCoordColumns(const unsigned char left[4], const unsigned char right[4], int size, bool fed, float v)
{
    const float scale = fed ? 255.0f : 0.0f;
    EXPECT_NEAR(std::lround(scale * 0.5f / size), left[0], 2) << (fed ? "fed" : "unfed");
    EXPECT_NEAR(std::lround(scale * (size - 0.5f) / size), right[0], 2) << (fed ? "fed" : "unfed");
    EXPECT_NEAR(std::lround(scale * v), right[1], 2) << (fed ? "fed" : "unfed");
}
