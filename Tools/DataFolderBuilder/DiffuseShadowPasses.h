#pragma once
// The shadow passes of the built-in diffuse shader and the built-in screen-space shadow blur
// shaders ("shadowBlurShader", "shadowBlurRotatedShader" fillers), GLSL for desktop OpenGL:
//   SHADOWCASTER:    "SHADOWS_DEPTH" writes depth only, pushed away from the light by
//                    vorna_LightShadowBias.x world units; "SHADOWS_CUBE" writes the distance to the
//                    light over its range (_LightPositionRange) packed in RGBA (d = r + g / 255 +
//                    b / 255^2 + a / 255^3);
//   SHADOWCOLLECTOR: r = the main directional light's shadow term (_LightShadowData.x where the
//                    map's depth lies before the receiver's, else 1; four taps at _ShadowOffsets0-3
//                    with "SHADOWS_SOFT"; the cascade by split sphere or view depth; plus the fade),
//                    g + b / 255 = the view depth over the far plane;
//   blur:            r = the mean of the pixel and those of its eight _BlurOffsets taps whose depth
//                    lies within vorna_ShadowBlurParams.x + .y x its depth (the rotated shader
//                    turns the taps by an angle per pixel), g, b, a kept.
#include <string>

class Object;

// "#define K\n" for each keyword of the space-separated list, and its Keywords { "K" ... } block.
std::string ShaderKeywordDefines(const char* keywords);
std::string ShaderKeywordsBlock(const char* keywords);
// Appended to the diffuse shader's first subshader after its additive pass.
std::string BuildDiffuseShadowPasses();
const char* GetBuiltinShadowBlurShaderText();
const char* GetBuiltinShadowBlurRotatedShaderText();
bool FillShadowBlurShader(Object& object, std::string& error);
bool FillShadowBlurRotatedShader(Object& object, std::string& error);
