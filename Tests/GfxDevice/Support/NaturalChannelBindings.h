#pragma once
// The bindings a pass without BindChannels gives the channels of a mask: each on its natural
// input (position 1, normal 3, colour 2, texture coordinates 0 and 1 in 5 and 6, tangent 7).
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

inline ShaderChannelBindings NaturalChannelBindings(UInt32 channelMask)
{
    static const int kNaturalSlots[kShaderChannelCount] = {1, 3, 2, 5, 6, 7};
    ShaderChannelBindings bindings;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            bindings.Bind(c, kNaturalSlots[c]);
    return bindings;
}
