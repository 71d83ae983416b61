/*
 * Turns one GLSL text into linked OpenGL program objects and feeds them their uniforms. The
 * constructor builds the plain program in slot 0, then reads its uniforms and attributes into the
 * owner's parameter list and channel bindings. GetForFog later patches the kept source and builds
 * a further slot per fog mode, falling back to slot 0 when that fails. ApplyGpuProgram sets fog
 * uniforms only for a slot that already exists, so GetForFog has to run first for a fog mode to
 * take effect. It then walks a byte buffer whose entries must lie in the order of the parameter
 * list, values before textures.
 */
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/ArbGpuProgram.h"
#include "Runtime/GfxDevice/opengl/GpuProgramsGL.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kInfoLogSize = 4096;
const int kNameBufferSize = 1024;

// Ends a name the driver wrote into a kNameBufferSize buffer at the length it reported, never
// past the buffer whatever length it gave.
void TerminateReportedName(char* name, GLsizei length)
{
    // A length of 1024 ends the name at index 1023, the last byte; a negative one gives an empty
    // name.
    if (length < 0 || length >= kNameBufferSize)
        length = length < 0 ? 0 : kNameBufferSize - 1;
    name[length] = '\0';
}

const char kFogParamsName[] = "_vorna_FogParams";
const char kFogColorName[] = "_vorna_FogColor";

EngineString ReadInfoLog(GLhandleARB object)
{
    char log[kInfoLogSize];
    GLsizei length = 0;
    gGL.glGetInfoLogARB(object, kInfoLogSize, &length, log);
    // The buffer starts uninitialised and the string is built from the reported length, so that
    // length is first forced into 0 to 4095. Longer logs are cut.
    if (length < 0 || length >= kInfoLogSize)
        length = length < 0 ? 0 : kInfoLogSize - 1;
    return EngineString(log, size_t(length));
}

// Compiles both stages of text into the two shader slots; on failure deletes what was made.
bool CompileBothStages(const EngineString& text, GpuProgramCreationOutput& errors, GLhandleARB& vs, GLhandleARB& fs)
{
    vs = CompileGlslShader((EngineString("#define VERTEX\n") + text).c_str(), errors, GL_VERTEX_SHADER_ARB);
    if (vs == 0)
        return false;
    fs = CompileGlslShader((EngineString("#define FRAGMENT\n") + text).c_str(), errors, GL_FRAGMENT_SHADER_ARB);
    // If this stage fails, the vertex shader is still in its slot. GetForFog frees it through
    // DeleteVariant; for the plain program it stays until the destructor.
    return fs != 0;
}

// Attaches both shaders and links; reports a failed link as kind 2.
bool LinkProgram(GLhandleARB program, GLhandleARB vs, GLhandleARB fs, GpuProgramCreationOutput& errors)
{
    gGL.glAttachObjectARB(program, vs);
    gGL.glAttachObjectARB(program, fs);
    gGL.glLinkProgramARB(program);
    GLint linked = 0;
    gGL.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked)
        return true;
    OutputGLSLShaderError(ReadInfoLog(program).c_str(), 2, errors);
    return false;
}

// One built-in attribute: the name matched against the driver's, the input code passed to Bind,
// and the engine channel name, null where there is none. Codes 1 to 12 belong to this table;
// BindGlslAttributes numbers the shader's own attributes from 13.
struct BuiltinAttribute
{
    const char* name;
    int input;
    const char* channel;
};
// Longer names first where one is a prefix of another, since names compare over each entry's length.
const BuiltinAttribute kBuiltinAttributes[] = {
    {"gl_Vertex", 1, "Vertex"},
    {"gl_Color", 2, "Color"},
    {"gl_Normal", 3, "Normal"},
    {"gl__unused__", 4, nullptr},
    {"gl_MultiTexCoord0", 5, "TexCoord"},
    {"gl_MultiTexCoord1", 6, "TexCoord1"},
    {"gl_MultiTexCoord2", 7, "TexCoord2"},
    {"gl_MultiTexCoord3", 8, "TexCoord3"},
    {"gl_MultiTexCoord4", 9, "TexCoord4"},
    {"gl_MultiTexCoord5", 10, "TexCoord5"},
    {"gl_MultiTexCoord6", 11, "TexCoord6"},
    {"gl_MultiTexCoord7", 12, "TexCoord7"},
};
}

GLhandleARB CompileGlslShader(const char* source, GpuProgramCreationOutput& errors, GLenum stage)
{
    GLhandleARB shader = gGL.glCreateShaderObjectARB(stage);
    // The null length array tells GL that the source ends at its terminating zero.
    gGL.glShaderSourceARB(shader, 1, &source, nullptr);
    gGL.glCompileShaderARB(shader);
    GLint compiled = 0;
    gGL.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (compiled)
        return shader;
    OutputGLSLShaderError(ReadInfoLog(shader).c_str(), stage == GL_VERTEX_SHADER_ARB ? 0 : 1, errors);
    gGL.glDeleteObjectARB(shader);
    return 0;
}

static bool IsGlslLogDigit(char c)
{
    return c >= '0' && c <= '9';
}

void OutputGLSLShaderError(const char* log, int kind, GpuProgramCreationOutput& errors)
{
    static const char* const kPrefixes[3] = {"GLSL Error in Vertex Shader: ", "GLSL Error in Fragment Shader: ",
                                             "GLSL Error while linking: "};
    if (kind < 0 || kind > 2)
        kind = 2;
    const EngineString message = EngineString(kPrefixes[kind]) + (log != nullptr ? log : "");
    int line = 0;
    if (kind != 2)
    {
        // The search covers the prefix as well, which works because no prefix contains a
        // parenthesis. A reworded prefix must keep it that way.
        const size_t open = message.find('(');
        const size_t close = open == EngineString::npos ? open : message.find(')', open);
        if (open != EngineString::npos && close != EngineString::npos)
        {
            // "FILE(LINE)" puts the line between the parentheses; Mesa's "FILE:LINE(COLUMN)" puts
            // the column there and the line between the colon and the parenthesis.
            size_t first = open + 1, last = close;
            // Walks back over digits before the parenthesis to tell the two forms apart. "0(12)"
            // has no colon before its 0, so the line is 12. In "0:7(15)" the walk stops at 7,
            // finds a colon with a digit before it, and the line is 7.
            size_t digits = open;
            while (digits > 0 && IsGlslLogDigit(message[digits - 1]))
                --digits;
            if (digits < open && digits > 0 && message[digits - 1] == ':' && digits - 1 > 0 &&
                IsGlslLogDigit(message[digits - 2]))
            {
                first = digits;
                last = open;
            }
            // Decimal digits in that place; anything else there leaves line 0.
            for (size_t i = first; i < last && IsGlslLogDigit(message[i]) && line < 100000000; ++i)
                line = line * 10 + (message[i] - '0');
        }
    }
    errors.AddShaderError(message, line, false);
}

void EnumerateGlslUniforms(GLhandleARB program, GpuProgramParamList& params)
{
    GLint count = 0;
    gGL.glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    for (GLint u = 0; u < count; ++u)
    {
        char name[kNameBufferSize];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.glGetActiveUniformARB(program, GLuint(u), kNameBufferSize, &length, &size, &type, name);
        TerminateReportedName(name, length);
        // Built-in uniforms are GL's own state, and the two fog uniforms are set by
        // ApplyGpuProgram from locations GetForFog looks up. Listing them would make the buffer
        // carry values for them.
        if (std::strncmp(name, "gl_", 3) == 0 || std::strcmp(name, kFogParamsName) == 0 ||
            std::strcmp(name, kFogColorName) == 0)
            continue;
        const GLint location = gGL.glGetUniformLocationARB(program, name);

        int dim = 0, textureDim = 0;
        bool matrix = false;
        switch (type)
        {
        case GL_FLOAT: dim = 1; break;
        case GL_FLOAT_VEC2_ARB: dim = 2; break;
        case GL_FLOAT_VEC3_ARB: dim = 3; break;
        case GL_FLOAT_VEC4_ARB: dim = 4; break;
        case GL_FLOAT_MAT4_ARB: matrix = true; break;
        case GL_SAMPLER_2D_ARB:
        case GL_SAMPLER_2D_SHADOW_ARB:
        case GL_SAMPLER_2D_RECT_ARB: textureDim = kTexDim2D; break;
        case GL_SAMPLER_3D_ARB: textureDim = kTexDim3D; break;
        case GL_SAMPLER_CUBE_ARB: textureDim = kTexDimCUBE; break;
        // This continue goes on with the next uniform, so types not listed above, such as integers
        // or 3x3 matrices, never reach the parameter list.
        default: continue;
        }
        if (textureDim != 0)
        {
            params.AddTextureParam(name, location, -1, textureDim);
            continue;
        }

        // A driver may report an array as "name[0]". The length test asks for at least one
        // character before the suffix.
        const bool endsInZero = length >= 4 && std::strcmp(name + length - 3, "[0]") == 0;
        // An array of one element reported with "[0]" is not a plain uniform: it goes on to the
        // loop and is listed as "name0".
        if (size <= 1 && !endsInZero)
        {
            if (matrix)
                params.AddMatrixParam(name, location, 4, 4, -1);
            else
                params.AddVectorParam(name, location, dim, -1);
            continue;
        }
        if (size >= 100)
        {
            AssertString("GLSL: array sizes larger than 99 not supported");
            size = 99;
        }
        // "_Colors[0]" with length 10 and size 3 has base length 7 and yields _Colors0, _Colors1
        // and _Colors2 at location, location + 1 and location + 2.
        const size_t baseLength = endsInZero ? size_t(length) - 3 : size_t(length);
        for (GLint i = 0; i < size; ++i)
        {
            // Four extra bytes are enough: a base of up to 1023 characters, an index of at most
            // two digits (98 is the highest) and the terminator.
            char element[kNameBufferSize + 4];
            std::snprintf(element, sizeof(element), "%.*s%d", int(baseLength), name, int(i));
            if (matrix)
                params.AddMatrixParam(element, location + i, 4, 4, -1);
            else
                params.AddVectorParam(element, location + i, dim, -1);
        }
    }
}

void BindGlslAttributes(GLhandleARB program, ShaderChannelBindings& bindings)
{
    GLint count = 0;
    gGL.glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, &count);
    for (GLint a = 0; a < count; ++a)
    {
        char name[kNameBufferSize];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.glGetActiveAttribARB(program, GLuint(a), kNameBufferSize, &length, &size, &type, name);
        TerminateReportedName(name, length);
        int input = 0;
        const char* channelName = name;
        if (std::strncmp(name, "gl_", 3) != 0)
        {
            // The shader's own attributes use their name as the channel name. Location 0 becomes
            // input 13, just past the built-in codes.
            input = gGL.glGetAttribLocationARB(program, name) + 13;
        }
        else
        {
            channelName = nullptr;
            bool found = false;
            for (const BuiltinAttribute& entry : kBuiltinAttributes)
            {
                // Compares only over the entry's length, so whatever the driver appends to the
                // name is ignored.
                if (std::strncmp(name, entry.name, std::strlen(entry.name)) == 0)
                {
                    input = entry.input;
                    channelName = entry.channel;
                    found = true;
                    break;
                }
            }
            if (!found)
                AssertString(EngineString("Unrecognized vertex attribute: ") + name);
        }
        const int channel = ShaderChannelFromName(channelName);
        // A negative channel means the engine has no such channel, and the attribute stays
        // unbound.
        if (channel >= 0)
            bindings.Bind(channel, input);
    }
}

void ComputeGlslFogParams(const GfxFogParams& fog, float out[4])
{
    out[0] = fog.density * 1.2011224f;
    out[1] = fog.density * 1.442695f;
    out[2] = 0.0f;
    out[3] = 0.0f;
    if (fog.mode == kFogLinear)
    {
        const float range = fog.end - fog.start;
        // Start and end that nearly coincide give s = 0 instead of a division by zero. With start
        // 10 and end 110, s is 0.01, out[2] is -0.01 and out[3] is 1.1, so distance * out[2] +
        // out[3] runs from 1 at the start to 0 at the end.
        const float s = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        out[2] = -s;
        out[3] = s * fog.end;
    }
}

// All slots start at 0, which lets the destructor clean up after a build that stopped halfway. An
// empty text returns early without being marked as not supported; its source stays empty, so
// GetForFog keeps returning slot 0.
GlslGpuProgram::GlslGpuProgram(Prismel::ProgramVariant& owner, const char* text, GpuProgramCreationOutput& errors)
    : m_Owner(owner), m_Programs{}, m_VertexShaders{}, m_FragmentShaders{}, m_FogColorLocations{-1, -1, -1, -1},
      m_FogParamsLocations{-1, -1, -1, -1}, m_FailedFog{}
{
    m_Type = kShaderProgramCombinedGLSL;
    m_Owner.SetupFogVariants(true);
    if (text == nullptr || text[0] == '\0')
        return;
    if (!BuildGlslProgram(text, errors))
    {
        m_NotSupported = true;
        return;
    }
    GpuProgramParamList& params = *m_Owner.GetParamsForFogMode(0);
    EnumerateGlslUniforms(m_Programs[0], params);
    BindGlslAttributes(m_Programs[0], m_Owner.GetChannels());
    // The parameters are already filled in by now; a program with too many samplers is only
    // flagged.
    if (int(params.GetTextureParams().size()) > gGraphicsCaps.maxTexImageUnits)
        m_NotSupported = true;
}

GlslGpuProgram::~GlslGpuProgram()
{
    for (int fog = 0; fog < kFogModes; ++fog)
        DeleteVariant(fog);
}

// Zeroing each slot makes a second call harmless and lets GetForFog see the mode as not built. GL
// keeps a deleted shader alive while it is attached, so deleting the shaders before their program
// is allowed.
void GlslGpuProgram::DeleteVariant(int fogMode)
{
    for (GLhandleARB* slot : {&m_VertexShaders[fogMode], &m_FragmentShaders[fogMode], &m_Programs[fogMode]})
    {
        if (*slot != 0)
            gGL.glDeleteObjectARB(*slot);
        *slot = 0;
    }
}

bool GlslGpuProgram::BuildGlslProgram(const char* text, GpuProgramCreationOutput& errors)
{
    if (!gGraphicsCaps.gl.hasGLSL)
        return false;
    m_Programs[0] = gGL.glCreateProgramObjectARB();
    const EngineString source(text);
    if (!CompileBothStages(source, errors, m_VertexShaders[0], m_FragmentShaders[0]))
        return false;
    if (!LinkProgram(m_Programs[0], m_VertexShaders[0], m_FragmentShaders[0], errors))
        return false;
    // Kept only after a successful link, since GetForFog takes an empty source to mean that there
    // is nothing to patch.
    m_SourceCode = source;
    return true;
}

GLhandleARB GlslGpuProgram::GetForFog(int fogMode)
{
    if (fogMode <= 0 || fogMode >= kFogModes || m_SourceCode.empty() || m_FailedFog[fogMode])
        return m_Programs[0];
    if (m_Programs[fogMode] != 0)
        return m_Programs[fogMode];

    EngineString patched = m_SourceCode;
    if (!PatchGLSLFog(patched, fogMode))
    {
        // Remembers the failure so that later calls return the plain program at once instead of
        // patching and compiling again.
        m_FailedFog[fogMode] = true;
        return m_Programs[0];
    }
    // Messages of fog variants are not reported: the plain program runs instead.
    GpuProgramCreationOutput discarded;
    m_Programs[fogMode] = gGL.glCreateProgramObjectARB();
    if (CompileBothStages(patched, discarded, m_VertexShaders[fogMode], m_FragmentShaders[fogMode]) &&
        LinkProgram(m_Programs[fogMode], m_VertexShaders[fogMode], m_FragmentShaders[fogMode], discarded))
    {
        // Each variant fills its own list because uniform locations belong to one linked program
        // and may differ from those of slot 0.
        EnumerateGlslUniforms(m_Programs[fogMode], *m_Owner.GetParamsForFogMode(fogMode));
        m_FogParamsLocations[fogMode] = gGL.glGetUniformLocationARB(m_Programs[fogMode], kFogParamsName);
        m_FogColorLocations[fogMode] = gGL.glGetUniformLocationARB(m_Programs[fogMode], kFogColorName);
        return m_Programs[fogMode];
    }
    DeleteVariant(fogMode);
    m_FailedFog[fogMode] = true;
    return m_Programs[0];
}

// glUniform calls act on the program in use, so the caller must have bound the one GetForFog
// returned and must pass the parameter list of that same fog mode.
void GlslGpuProgram::ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer)
{
    const GfxFogParams& fog = GetRealGfxDevice().GetFogParams();
    // An unbuilt slot means the plain program is running, which has no fog uniforms to set. This
    // step comes before the null test, so fog is updated even without a buffer.
    if (fog.mode > 0 && fog.mode < kFogModes && m_Programs[fog.mode] != 0)
    {
        float fogParams[4];
        ComputeGlslFogParams(fog, fogParams);
        // GL ignores location -1, so a fog uniform the linker dropped needs no check.
        gGL.glUniform4fvARB(m_FogColorLocations[fog.mode], 1, fog.color);
        gGL.glUniform4fvARB(m_FogParamsLocations[fog.mode], 1, fogParams);
    }
    if (buffer == nullptr)
        return;
    for (const GpuProgramParamList::ValueParameter& param : params.GetValueParams())
    {
        if (param.rowCount == 1)
        {
            float values[4];
            // Copied out because the byte buffer need not be aligned for floats. Four floats are
            // read whatever the dimension; colCount tells the upload how many count.
            std::memcpy(values, buffer, sizeof(values));
            UploadVectorParamGL(kShaderProgramCombinedGLSL, param.index, values, param.colCount);
            buffer += GpuProgramParamList::kVectorBytes;
        }
        else
        {
            // The upload returns the position after the matrix, which keeps the walk in step with
            // the list.
            buffer = UploadMatrixEntryGL(kShaderProgramCombinedGLSL, param.index, buffer);
        }
    }
    // Samplers read texture units in list order; each unit gets its prepared texture.
    GLint unit = 0;
    for (const GpuProgramParamList::TextureParameter& param : params.GetTextureParams())
    {
        // param.index is the sampler's uniform location, and the value written is the unit number:
        // three textures get units 0, 1 and 2.
        gGL.glUniform1ivARB(param.index, 1, &unit);
        Prismel::TexEnvData data;
        std::memcpy(&data, buffer, sizeof(data));
        Prismel::ApplyTexEnvData(unit, unit, data);
        ++unit;
        // Advances by the entry size of the list, not by sizeof(data), since the buffer is laid
        // out by the former.
        buffer += GpuProgramParamList::kTextureBytes;
    }
}

// Returns a new object even when a GLSL text fails to build; the caller learns of it from output
// and the not supported mark, not from null. Null means an unknown source kind.
GpuProgram* CreateGpuProgramGL(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                               Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output)
{
    switch (kind)
    {
    case kGpuProgramSourceGLSL: return VORNA_NEW(GlslGpuProgram, kMemShader)(variant, source, output);
    case kGpuProgramSourceARBVertex:
    case kGpuProgramSourceARBFragment: return VORNA_NEW(ArbGpuProgram, kMemShader)(source, type);
    default: return nullptr;
    }
}
