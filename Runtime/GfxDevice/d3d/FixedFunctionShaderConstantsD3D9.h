#pragma once
// The per-draw set-up of the generated fixed-function vertex shaders: the key completed with the
// kinds of the enabled lights, its shader bound, and the constants its program reads written
// through the vertex constant cache (the light counts as integer constants).
#include "Runtime/GfxDevice/TransformState.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionStateD3D9.h"

class D3D9ShaderConstantCache;
class FixedFunctionVertexShadersD3D9;
class IDirect3DDevice9;

// Registers of the light records and the number of registers each takes.
enum { kFFLightRegisterD3D9 = 60, kFFRegistersPerLightD3D9 = 4 };

// key: bits 50-52 are rewritten from the enabled lights. skip: a vertex program is bound (then
// nothing is done).
void SetupFixedFunctionVertexShader(IDirect3DDevice9& device, const TransformState& transform,
                                    const float* deviceProjection, FixedFunctionStateD3D9& key,
                                    const FixedFunctionDataD3D9& data, FixedFunctionAppliedD3D9& applied,
                                    FixedFunctionVertexShadersD3D9& shaders, D3D9ShaderConstantCache& constants,
                                    bool skip);
