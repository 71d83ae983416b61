#pragma once
// The fixed-function shader generator of the OpenGL ES 2.0 device: the key that captures a draw's
// fixed-function state, the GLSL ES vertex and fragment texts written from it (fixed to the
// character: their names are the contract with the built-in parameters and the attribute
// locations), and three process-wide caches (programs, vertex shaders, fragment shaders), each an
// ordered map comparing only the fields its text depends on, so that keys differing only in
// combiners share a vertex shader and keys differing only in lighting a fragment shader.
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"
#include "Runtime/Utilities/EngineString.h"

struct FixedFunctionStateGLES20
{
    enum { kMaxUnits = 8 };
    UInt32 colorCombiner[kMaxUnits];
    UInt32 alphaCombiner[kMaxUnits];
    UInt8 isCube[kMaxUnits];
    SInt32 texGen[kMaxUnits];
    SInt32 unitCount = 0;
    UInt8 lighting = 0;
    UInt8 separateSpecular = 1;
    UInt8 allLightsDirectional = 0;
    SInt8 lightCount = 0;
    SInt8 fogMode = 0;           // 0 none, 1 linear, 2 exponential, 3 exponential squared
    SInt8 alphaTest = 0;         // compare function of a failing fragment's test, 0 none
    UInt8 useConstantColor = 0;  // the draw has no per-vertex colour
    UInt8 colorMaterialAmbientDiffuse = 0;
    UInt8 colorMaterialEmission = 0;
    UInt8 reserved = 0;

    FixedFunctionStateGLES20();
};

// Orders of the three caches (strict weak orders over the fields each text depends on).
struct FixedFunctionProgramKeyLess
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionVertexKeyLess
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionFragmentKeyLess
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};

struct FixedFunctionProgramGLES20
{
    GLuint program = 0;          // 0 when linking failed
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GpuProgramParamList params;
};

// The generated texts of a key.
EngineString GenerateFixedFunctionVertexShader(const FixedFunctionStateGLES20& key);
EngineString GenerateFixedFunctionFragmentShader(const FixedFunctionStateGLES20& key);
// The cached program of a key, generating, compiling and linking what is missing. A shader that
// failed to compile and a program that failed to link stay cached: a failure is reported once.
const FixedFunctionProgramGLES20& GetFixedFunctionProgram(const FixedFunctionStateGLES20& key);
// Links the two shaders (attributes at the table's locations), sets "u_sampler0" to
// "u_sampler7" to units 0 to 7 and lists the uniforms; 0 without GLSL or when linking fails.
GLuint LinkFixedFunctionProgram(GLuint vertexShader, GLuint fragmentShader, GpuProgramParamList& params);
// Deletes every cached shader and program and empties the three caches.
void ClearFixedFunctionPrograms();
// Sizes of the three caches (programs, vertex shaders, fragment shaders).
void GetFixedFunctionCacheSizes(size_t& programs, size_t& vertexShaders, size_t& fragmentShaders);
