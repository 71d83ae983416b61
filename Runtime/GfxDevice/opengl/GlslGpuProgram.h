#pragma once
// GLSL programs of the desktop OpenGL device: one text holding both stages (sections under
// VERTEX and FRAGMENT) compiled once behind "#define VERTEX\n" and once behind
// "#define FRAGMENT\n", linked into one program object, with one separately linked program
// per fog mode built on first use from the text the GLSL fog patcher rewrites.
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

class GpuProgramParamList;
class ShaderChannelBindings;
namespace Prismel { class ProgramVariant; }

class GlslGpuProgram : public GpuProgramGL
{
public:
    enum { kFogModes = 4 };
    // Builds the plain program; compile and link errors go to errors and leave the program not
    // supported, as do more sampler uniforms than the device has texture image units.
    GlslGpuProgram(Prismel::ProgramVariant& owner, const char* text, GpuProgramCreationOutput& errors);
    ~GlslGpuProgram() override;
    GlslGpuProgram(const GlslGpuProgram&) = delete;
    GlslGpuProgram& operator=(const GlslGpuProgram&) = delete;

    // The program object of a fog mode's variant (the plain one for fog off, an empty source or
    // a fog mode whose variant could not be built); builds the variant on first use.
    GLhandleARB GetForFog(int fogMode);
    // Fog uniforms of the current fog mode, then the value parameters, then each texture on the
    // unit its sampler reads (units in list order).
    void ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer) override;
    bool IsFogModeFailed(int fogMode) const { return fogMode >= 0 && fogMode < kFogModes && m_FailedFog[fogMode]; }
    // The program object of a fog mode's slot (0 = not built).
    GLhandleARB GetVariantHandle(int fogMode) const { return fogMode >= 0 && fogMode < kFogModes ? m_Programs[fogMode] : 0; }

private:
    bool BuildGlslProgram(const char* text, GpuProgramCreationOutput& errors);
    void DeleteVariant(int fogMode);

    Prismel::ProgramVariant& m_Owner;
    GLhandleARB m_Programs[kFogModes];
    GLhandleARB m_VertexShaders[kFogModes];
    GLhandleARB m_FragmentShaders[kFogModes];
    GLint m_FogColorLocations[kFogModes];
    GLint m_FogParamsLocations[kFogModes];
    bool m_FailedFog[kFogModes];
};

// Compiles one stage (GL_VERTEX_SHADER_ARB or GL_FRAGMENT_SHADER_ARB); on failure reports the
// log through OutputGLSLShaderError, deletes the shader and returns 0.
GLhandleARB CompileGlslShader(const char* source, GpuProgramCreationOutput& errors, GLenum stage);
// Reads the active uniforms of a linked program into the list (arrays expanded per element).
void EnumerateGlslUniforms(GLhandleARB program, GpuProgramParamList& params);
// Binds the program's active vertex attributes to engine channels.
void BindGlslAttributes(GLhandleARB program, ShaderChannelBindings& bindings);
// Adds a compile (kind 0 vertex, 1 fragment) or link (kind 2) log to errors with the line
// number the log gives (the number between its first '(' and first ')'; link errors line 0).
void OutputGLSLShaderError(const char* log, int kind, GpuProgramCreationOutput& errors);
// The "_vorna_FogParams" value of a fog record: (density / sqrt(ln 2), density / ln 2, z, w)
// with z = -s and w = s * end, s = 1 / (end - start), for linear fog, z = w = 0 otherwise.
void ComputeGlslFogParams(const GfxFogParams& fog, float out[4]);
// The OpenGL device's program creator: GLSL texts make a GlslGpuProgram, ARB texts an
// ArbGpuProgram (label kMemShader); other kinds make nothing.
GpuProgram* CreateGpuProgramGL(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                               Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output);
