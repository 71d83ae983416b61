#pragma once
// The GLSL built-in uniforms that the OpenGL ES 2.0 backend feeds from the engine's built-in
// shader parameters: GLSL name, the built-in table and index it reads, and that entry's name.

enum GLESBuiltinSource
{
    kGLESBuiltinFromInstanceMatrix,  // per-object matrices (GetBuiltinInstanceMatrixParamName)
    kGLESBuiltinFromMatrix,          // global matrices (GetBuiltinMatrixParamName)
    kGLESBuiltinFromVector,          // vectors (GetBuiltinVectorParamName)
};

struct GLESBuiltinUniform
{
    const char* glslName;
    GLESBuiltinSource source;
    int index;
    const char* builtinName;
};

enum { kGLESBuiltinUniformCount = 31 };

// The table in its fixed order, from "gl_ProjectionMatrix" to "_glesLightModel.ambient".
// Constant data: usable from static initialisers and any thread.
const GLESBuiltinUniform* GetGLESBuiltinUniformTable();
