#pragma once
// The data-folder tool's "splatFirstPassShader" and "splatAddPassShader" fillers: a Shader becomes
// one of the terrain's built-in splat pass shaders, "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"
// or "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass" (tag "SplatCount" "4").
//
// Each pass blends four splats by the channels of its alphamap "_Control" (splat j tiled by
// "_Splatj_ST" over the patch's terrain uv) and lights the blend as the built-in diffuse shader's
// FORWARDBASE pass does: albedo * (SH(n) + _LightColor0.rgb * 2 max(0, n . L)). The first pass
// draws in "Geometry-100" and writes depth; the add pass draws in "Geometry-99", added (Blend One
// One, no depth writes, black fog), so the passes of a terrain sum to the lit blend of all its
// splats. The first pass names its add pass ("AddPassShader") and "Diffuse" ("BaseMapShader").
// A second, fixed-function subshader for devices without GLSL draws the lit basemap "_MainTex" in
// the first pass and nothing in the add pass.
#include <string>

class Object;

const char* GetBuiltinSplatFirstPassShaderText();
const char* GetBuiltinSplatAddPassShaderText();
bool FillSplatFirstPassShader(Object& object, std::string& error);
bool FillSplatAddPassShader(Object& object, std::string& error);
