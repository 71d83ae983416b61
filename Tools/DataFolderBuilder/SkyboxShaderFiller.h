#pragma once
// The data-folder tool's "skyboxCubedShader" filler: a Shader becomes the built-in cube-map sky,
// one fixed-function pass that shows the cube map "_Tex" in the direction of each sky vertex
// (the sky routine hands every texture unit that direction), untinted, with no depth writes,
// culling or fog, in the background queue.
#include <string>

class Object;

const char* GetBuiltinSkyboxCubedShaderText();
bool FillSkyboxCubedShader(Object& object, std::string& error);
