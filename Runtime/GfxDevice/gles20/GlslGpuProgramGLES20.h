#pragma once
// GLSL ES programs of the OpenGL ES 2.0 device (kind 6): one text whose "#ifdef VERTEX" and
// "#ifdef FRAGMENT" sections hold the two stages (everything outside both is common to both and
// comes first), the fragment stage behind a precision prefix, vertex attributes bound to fixed
// locations and engine channels, one program per fog mode built on first use from the texts the
// GLSL ES fog patcher rewrites. Also the routines the fixed-function generator shares.
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"
#include "Runtime/Utilities/EngineString.h"

class GpuProgramParamList;
class ShaderChannelBindings;
class GLES20GfxDevice;
namespace Prismel
{
class ProgramVariant;
class PropertyValueSheet;
}

// One row of the vertex attribute table: name, location (-1 never bound), engine channel name
// (empty for none) and vertex input.
struct GLES20VertexAttribute
{
    const char* name;
    int location;
    const char* channel;
    int input;
};
enum { kGLES20VertexAttributeCount = 12 };
const GLES20VertexAttribute* GetGLES20VertexAttributeTable();

class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
    enum { kFogModes = 4 };
    // An empty text leaves the program unusable; a failed build, or more texture parameters than
    // texture image units, marks it not supported.
    GlslGpuProgramGLES20(Prismel::ProgramVariant& holder, const char* text);
    ~GlslGpuProgramGLES20() override;
    GlslGpuProgramGLES20(const GlslGpuProgramGLES20&) = delete;
    GlslGpuProgramGLES20& operator=(const GlslGpuProgramGLES20&) = delete;

    // Does nothing: the device applies the program in its per-draw set-up (ApplyGLES20Program).
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}

    // The variant usable for a fog mode, building it on first use; 0 as the fallback.
    int GetFogVariant(int fogMode);
    // Makes the variant of the device's fog mode current and sets its parameters, textures and
    // fog values; answers the variant used (0 also when creation failed and nothing was applied).
    int ApplyGLES20Program(GLES20GfxDevice& device, const Prismel::PropertyValueSheet* props);

    GLuint GetProgramName(int variant) const { return variant >= 0 && variant < kFogModes ? m_Programs[variant] : 0; }
    bool IsVariantFailed(int variant) const { return variant >= 0 && variant < kFogModes && m_VariantFailed[variant]; }
    GpuProgramParamList& GetParamList(int variant);

private:
    bool CreateProgramFromSource(const char* text, ShaderChannelBindings& bindings);
    bool LinkProgram(int variant, const EngineString& vertexSource, const EngineString& fragmentSource,
                     ShaderChannelBindings* bindings);
    void DeleteVariant(int variant);

    Prismel::ProgramVariant& m_Holder;
    EngineString m_VertexSource;
    GLuint m_Programs[kFogModes];
    GLuint m_VertexShaders[kFogModes];
    GLuint m_FragmentShaders[kFogModes];
    GLint m_FogColorLocations[kFogModes];
    GLint m_FogParamsLocations[kFogModes];
    bool m_VariantFailed[kFogModes];
};

// The program of kind 6 behind a GpuProgram, or null.
GlslGpuProgramGLES20* AsGlslGpuProgramGLES20(GpuProgram* program);

// Splits the section under "#ifdef <name>" out of text (nested "#if" blocks stay inside). False,
// with the section empty and the remainder untouched, when the "#ifdef" is missing; an "#endif"
// that never closes it gives an empty section. The remainder is the text before the "#ifdef"
// followed by the text after the closing "#endif" and the one character after it (when present).
bool ExtractShaderSection(const char* name, const EngineString& text, EngineString& section, EngineString& remainder);
// The stage text as compiled: its "#extension" lines first (GLSL ES takes them only before every
// other token, and the fog patch and the precision line go in front of the text), then the
// prefix, then the rest of the text in order.
EngineString PlaceExtensionDirectivesFirst(const EngineString& text, const char* prefix);
// Sets the text and compiles; on failure logs the text and the driver's log (when it has one).
bool CompileGLSLShader(GLuint shader, const char* text);
// Binds the table's attributes that occur in the source to their locations and the engine
// channels to their inputs (bindings may be null); a location beyond the device's attributes
// reports "Shader uses too many vertex attributes for this platform" and stops the binding.
void BindAttributesFromSource(const EngineString& source, ShaderChannelBindings* bindings, GLuint program);
// Gives program the attribute locations that program from has.
void CopyAttributeBindings(GLuint program, GLuint from);
// Reads the active uniforms of a linked program into the list (arrays one entry per element, at
// most 99; samplers get their units in the order the driver reports them).
void BuildParameterList(GLuint program, GpuProgramParamList& params);
// Sets the value parameters of the current program from the sheet (no textures, no fog).
void ApplyFixedFunctionParameters(const GpuProgramParamList& params, const Prismel::PropertyValueSheet* props);
// One active uniform of a linked program: its name, ended inside the 1024-byte buffer whatever
// length the driver reports, its array size and its type.
struct GLES20ActiveUniform
{
    enum { kNameSize = 1024 };
    char name[kNameSize];
    GLint size;
    GLenum type;
};
void ReadActiveUniformGLES20(GLuint program, GLuint index, GLES20ActiveUniform& out);
// The program's info log (up to 4096 bytes).
EngineString ReadProgramLogGLES20(GLuint program);
// Makes a program current through the registered OpenGL ES 2.0 device's cache (so that the cache
// stays true), directly when no such device is registered.
void UseProgramGLES20(GLuint program);
// The engine name of a uniform: the built-in one of the GLSL name table, or the name itself.
const char* TranslateGLES20UniformName(const char* name);
// The device's program creator for "!!GLES" texts (label kMemShader); other kinds make nothing.
GpuProgram* CreateGpuProgramGLES20(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                                   Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output);
