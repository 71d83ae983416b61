#pragma once
// The data-folder tool's "depthTextureShader" and "depthNormalTextureShader" fillers: a Shader
// becomes the built-in "Hidden/Camera-DepthTexture" or "Hidden/Camera-DepthNormalTexture", the
// replacement shaders a camera draws its depth textures with (tag "RenderType").
//
// Both have an "Opaque" subshader and a "TransparentCutout" one that discards fragments whose
// _Color.a * _MainTex.a is below _Cutoff, each one pass of a GLSL program for desktop OpenGL:
//   depth:          writes only the depth buffer (the colour is 0);
//   depth-normals:  rg = the view-space normal n encoded as (n.xy / (n.z + 1) / 1.7777) * 0.5 + 0.5,
//                   ba = the linear depth d = -z_view * _ProjectionParams.w (0 at the eye, 1 at
//                   the far plane) encoded as (frac(d), frac(255 d)) with the first less the
//                   second / 255, so d = b + a / 255.
#include <string>

class Object;

const char* GetBuiltinDepthTextureShaderText();
const char* GetBuiltinDepthNormalTextureShaderText();
bool FillDepthTextureShader(Object& object, std::string& error);
bool FillDepthNormalTextureShader(Object& object, std::string& error);
