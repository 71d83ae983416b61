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

// The first and last columns of a window of size columns drawn by a program that writes set 1's
// (u, v, 0, 1): u of the column centre and v where unit 1 is fed; (0, 0) where it is not.
inline void ExpectTexCoordColumns(const unsigned char left[4], const unsigned char right[4], int size, bool fed, float v)
{
    const float scale = fed ? 255.0f : 0.0f;
    EXPECT_NEAR(std::lround(scale * 0.5f / size), left[0], 2) << (fed ? "fed" : "unfed");
    EXPECT_NEAR(std::lround(scale * (size - 0.5f) / size), right[0], 2) << (fed ? "fed" : "unfed");
    EXPECT_NEAR(std::lround(scale * v), right[1], 2) << (fed ? "fed" : "unfed");
}
