#pragma once
// The data-folder tool's fillers of the internal shaders the camera pipeline finds by name:
//   "blitCopyShader":  "Hidden/BlitCopy", one pass that copies _MainTex (depth test always, no
//                      depth write, no culling, no fog): the image effects' and Graphics.Blit's copy.
//   "prePassLightingShader": "Hidden/Internal-PrePassLighting", one light of the light pre-pass into
//                      the light buffer from "_CameraDepthTexture" and "_CameraNormalsTexture" (world
//                      normals * 0.5 + 0.5), keywords POINT, DIRECTIONAL, SPOT. Pass 0 (8-bit buffer
//                      cleared to 1) subtracts light / 2; pass 1 (floating-point buffer cleared to 0)
//                      adds the light. The light is "_LightColor" x N.L x attenuation.
//   "prePassCollectShadowsShader": "Hidden/Internal-PrePassCollectShadows", a directional light's
//                      shadow map compared at every pixel's world position: 1 lit, else
//                      "_LightShadowData".x.
//   "combineDepthNormalsShader": "Internal-CombineDepthNormals.shader", the pre-pass normals and the
//                      camera depth in the encoding of "Hidden/Camera-DepthNormalTexture".
// The three pre-pass shaders carry GLSL for desktop OpenGL and its GLSL ES form for the ES 2.0
// device (the shadows also with "SHADOWS_NATIVE", sampled through the compare sampler); a filler
// refuses a text whose ES programs fail the tool's check.
#include <string>

class Object;

const char* GetBuiltinBlitCopyShaderText();
bool FillBlitCopyShader(Object& object, std::string& error);
const char* GetBuiltinPrePassLightingShaderText();
const char* GetBuiltinPrePassCollectShadowsShaderText();
const char* GetBuiltinCombineDepthNormalsShaderText();
bool FillPrePassLightingShader(Object& object, std::string& error);
bool FillPrePassCollectShadowsShader(Object& object, std::string& error);
bool FillCombineDepthNormalsShader(Object& object, std::string& error);
