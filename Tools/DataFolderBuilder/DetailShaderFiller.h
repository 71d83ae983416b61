#pragma once
// The data-folder tool's "detailBillboardShader", "detailVertexLitShader" and "detailGrassShader"
// fillers: a Shader becomes one of the terrain's built-in detail shaders,
// "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit"
// or "Hidden/TerrainEngine/Details/WavingDoublePass".
//
// Each draws the detail atlas "_MainTex" times the vertex colour, both faces, cut where the alpha
// falls below "_Cutoff", lit as the built-in diffuse shader's FORWARDBASE pass lights (SH ambient
// plus 2 x _LightColor0 x max(0, N.L)). The waving ones sway the vertices whose colour alpha is
// above 0 (the tops of grass) by "_WaveAndDistance" (time, speed, amount), tint their colours
// towards "_WavingTint" by half that weight, and fade out towards the view distance
// ("_CameraPosition".w is 1 / distance squared); the billboard one first moves each vertex from
// its foot along "_CameraRight" and "_CameraUp" by its corner offset (tangent x, y).
// Fixed-function subshaders for devices without GLSL light the textured, coloured objects by the
// pass's lights (the vertex-lit path); the waving grass's first one, on a device with four texture
// units, tints them by their alpha as the programs do. Nothing sways there.
#include <string>

class Object;

// Mode 0, 1, 2 (the detail render modes).
const char* GetBuiltinDetailShaderText(int renderMode);
bool FillDetailBillboardShader(Object& object, std::string& error);
bool FillDetailVertexLitShader(Object& object, std::string& error);
bool FillDetailGrassShader(Object& object, std::string& error);
