#pragma once
// Fog variants of compiled shader containers, made by patching the shader-model 4/5 tokens: the
// vertex (or domain) shader writes its clip-space depth to a "FOG" output in register 14; the
// pixel shader reads it and blends its colour towards the fog colour with the constants of
// buffer 11 (colour, then the factors). Every length, offset and size read from the container is
// checked; a container that cannot be patched gives false and is left unchanged.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

enum
{
    kShaderFogRegister = 14,
    kShaderFogConstantBuffer = 11,
};

// The position patch, the same for every fog mode.
bool PatchVertexShaderForFog(dynamic_array<UInt8>& bytecode);
// The colour patch of fog mode 1 (linear), 2 (exponential) or 3 (exponential squared).
bool PatchPixelShaderForFog(dynamic_array<UInt8>& bytecode, int fogMode);
