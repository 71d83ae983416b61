#pragma once
// Meshes of position-and-colour vertices for the OpenGL ES 2.0 buffer tests.
#include <vector>
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

// Position and packed colour, 16 bytes.
struct ColoredVertex
{
    float position[3];
    UInt8 color[4];
};

// Four corners of the clip-space rectangle (x0, y0)-(x1, y1) at depth 0.5, counter-clockwise
// from bottom left.
inline void AddRect(std::vector<ColoredVertex>& out, float x0, float y0, float x1, float y1, const UInt8 color[4])
{
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
        out.push_back(ColoredVertex{{c[0], c[1], 0.5f}, {color[0], color[1], color[2], color[3]}});
}

// The vertices as one stream of position (3 floats) and colour (4 bytes).
inline VertexBufferData Describe(const std::vector<ColoredVertex>& vertices)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    data.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatColor, 1};
    data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    data.streams[0].stride = sizeof(ColoredVertex);
    data.buffer = reinterpret_cast<const UInt8*>(vertices.data());
    data.bufferSize = UInt32(vertices.size() * sizeof(ColoredVertex));
    data.vertexCount = UInt32(vertices.size());
    return data;
}

// Position to input 1 and colour to input 2.
inline ShaderChannelBindings PositionAndColor()
{
    ShaderChannelBindings channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelColor, 2);
    return channels;
}
