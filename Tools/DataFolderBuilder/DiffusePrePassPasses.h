#pragma once
// The built-in diffuse shader's light pre-pass passes (desktop OpenGL GLSL):
//   PREPASSBASE:  the world normal * 0.5 + 0.5 into the normals buffer;
//   PREPASSFINAL: albedo x (the SH lighting of the vertex + the light buffer's light), the light
//                 read as (1 - value) x 2 from an 8-bit buffer, as is with HDR_LIGHT_PREPASS_ON.
#include <string>

std::string BuildDiffusePrePassPasses();
