/*
 * Builds the table that ties GLSL uniform names to entries of the engine's built-in parameter
 * tables. kRows holds the fixed part; the constructor of Table copies it and adds the engine's
 * name for each entry through BuiltinName. GetGLESBuiltinUniformTable builds a single Table and
 * hands out the same rows on every call.
 */
#include "Runtime/GfxDevice/GLESBuiltinUniformTable.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace
{
struct Row
{
    const char* glslName;
    GLESBuiltinSource source;
    int index;
};

// The index counts within the table that source selects, so equal numbers under different sources
// mean different parameters. Numbered names add their number to a base: gl_TextureMatrix3 is 6 + 3
// = 9, and the position of light 2 is 8 + 2 = 10. These numbers must change together with the
// tables behind BuiltinShaderParams.h. A missing row would leave null names at the end, while one
// too many would not compile.
const Row kRows[kGLESBuiltinUniformCount] = {
    {"gl_ProjectionMatrix", kGLESBuiltinFromMatrix, 1},
    {"gl_NormalMatrix", kGLESBuiltinFromInstanceMatrix, 14},
    {"gl_ModelViewProjectionMatrix", kGLESBuiltinFromInstanceMatrix, 0},
    {"gl_ModelViewMatrixTranspose", kGLESBuiltinFromInstanceMatrix, 4},
    {"gl_ModelViewMatrixInverseTranspose", kGLESBuiltinFromInstanceMatrix, 5},
    {"gl_ModelViewMatrix", kGLESBuiltinFromInstanceMatrix, 1},
    {"gl_TextureMatrix0", kGLESBuiltinFromInstanceMatrix, 6},
    {"gl_TextureMatrix1", kGLESBuiltinFromInstanceMatrix, 7},
    {"gl_TextureMatrix2", kGLESBuiltinFromInstanceMatrix, 8},
    {"gl_TextureMatrix3", kGLESBuiltinFromInstanceMatrix, 9},
    {"gl_TextureMatrix4", kGLESBuiltinFromInstanceMatrix, 10},
    {"gl_TextureMatrix5", kGLESBuiltinFromInstanceMatrix, 11},
    {"gl_TextureMatrix6", kGLESBuiltinFromInstanceMatrix, 12},
    {"gl_TextureMatrix7", kGLESBuiltinFromInstanceMatrix, 13},
    {"_glesLightSource[0].diffuse", kGLESBuiltinFromVector, 0},
    {"_glesLightSource[1].diffuse", kGLESBuiltinFromVector, 1},
    {"_glesLightSource[2].diffuse", kGLESBuiltinFromVector, 2},
    {"_glesLightSource[3].diffuse", kGLESBuiltinFromVector, 3},
    {"_glesLightSource[0].position", kGLESBuiltinFromVector, 8},
    {"_glesLightSource[1].position", kGLESBuiltinFromVector, 9},
    {"_glesLightSource[2].position", kGLESBuiltinFromVector, 10},
    {"_glesLightSource[3].position", kGLESBuiltinFromVector, 11},
    {"_glesLightSource[0].spotDirection", kGLESBuiltinFromVector, 16},
    {"_glesLightSource[1].spotDirection", kGLESBuiltinFromVector, 17},
    {"_glesLightSource[2].spotDirection", kGLESBuiltinFromVector, 18},
    {"_glesLightSource[3].spotDirection", kGLESBuiltinFromVector, 19},
    {"_glesLightSource[0].atten", kGLESBuiltinFromVector, 24},
    {"_glesLightSource[1].atten", kGLESBuiltinFromVector, 25},
    {"_glesLightSource[2].atten", kGLESBuiltinFromVector, 26},
    {"_glesLightSource[3].atten", kGLESBuiltinFromVector, 27},
    {"_glesLightModel.ambient", kGLESBuiltinFromVector, 32},
};

// The three index ranges overlap, so the source decides which lookup applies; an index outside its
// table gives null.
const char* BuiltinName(const Row& row)
{
    switch (row.source)
    {
        case kGLESBuiltinFromInstanceMatrix: return GetBuiltinInstanceMatrixParamName(row.index);
        case kGLESBuiltinFromMatrix: return GetBuiltinMatrixParamName(row.index);
        case kGLESBuiltinFromVector: return GetBuiltinVectorParamName(row.index);
    }
    return nullptr;
}

struct Table
{
    GLESBuiltinUniform rows[kGLESBuiltinUniformCount];
    Table()
    {
        for (int i = 0; i < kGLESBuiltinUniformCount; ++i)
            rows[i] = GLESBuiltinUniform{kRows[i].glslName, kRows[i].source, kRows[i].index, BuiltinName(kRows[i])};
    }
};
}

const GLESBuiltinUniform* GetGLESBuiltinUniformTable()
{
    // Filled on first use from the constant name tables.
    static const Table s_Table;
    // The rows have no end marker, so callers must stop at kGLESBuiltinUniformCount.
    return s_Table.rows;
}
