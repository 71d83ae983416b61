#pragma once
// The data-folder tool's "diffuseShader" filler: a Shader becomes the built-in diffuse shader
// behind "Default-Diffuse.mat" ("Diffuse": _Color times _MainTex).
//
// Its first subshader has GLSL programs for desktop OpenGL:
//   FORWARDBASE: albedo.rgb * (SH(n) + _LightColor0.rgb * max(0, n . L)), alpha albedo.a, where
//                SH(n) is the band 0-2 evaluation of the "vorna_SH*" vectors per vertex and
//                L = _WorldSpaceLightPos0.xyz (the main light's direction);
//   FORWARDADD:  added (Blend One One, no depth writes, black fog) albedo.rgb * _LightColor0.rgb *
//                max(0, n . L) * attenuation, with the variants "DIRECTIONAL" (no attenuation),
//                "POINT" (_LightTextureB0 at |_LightMatrix0 p|^2), "SPOT" (that times the
//                cookie _LightTexture0 at the projected position, zero behind the light),
//                "POINT_COOKIE" (the point attenuation times the cube cookie _LightTexture0 at
//                _LightMatrix0 p) and "DIRECTIONAL_COOKIE" (the cookie _LightTexture0 at the
//                xy of _LightMatrix0 p).
// The second subshader is a fixed-function lit pass for devices without GLSL.
#include <string>

class Object;

// The shader's text.
const char* GetBuiltinDiffuseShaderText();
bool FillDiffuseShader(Object& object, std::string& error);
