/*
 * Builds GL programs from one combined GLSL ES text and feeds them their uniforms when a draw
 * needs them. The constructor splits the text into a vertex and a fragment source, links program 0
 * and reads its active uniforms into the holder's parameter list. Programs for the other fog modes
 * are made on first use, from patched copies of the kept sources, with the attribute locations of
 * program 0. At apply time the fog mode picks the variant, its program is made current, and then
 * values, textures and fog uniforms are uploaded. Program, shader and fog location arrays all
 * share the variant index.
 */
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Platform/Win32/DebugOutput.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GLESBuiltinUniformTable.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#ifndef GL_SAMPLER_2D_SHADOW_EXT
// Supplies the value when the GL headers lack it, so that the uniform switch in BuildParameterList
// can treat shadow samplers like plain 2D ones.
#define GL_SAMPLER_2D_SHADOW_EXT 0x8B62
#endif

namespace
{
const int kInfoLogSize = 4096;
const int kAttributeNameSize = 256;
const int kMaxArraySize = 99;
// The two fog uniforms stay out of the parameter lists: BuildParameterList skips them by these
// names, and ApplyGLES20Program uploads them through locations stored for each variant.
const char kFogParamsName[] = "_vorna_FogParams";
const char kFogColorName[] = "_vorna_FogColor";

// Each row holds the name searched for in the source, the attribute location, the channel name and
// the binding input. Locations rise down the table apart from the -1 row, which the limit check in
// BindAttributesFromSource relies on. For texture coordinates the location is the input minus 2
// (input 5, location 3), and the tangent search there uses the same arithmetic.
const GLES20VertexAttribute kAttributes[kGLES20VertexAttributeCount] = {
    {"_glesVertex", 0, "Vertex", 1},
    {"_glesColor", 1, "Color", 2},
    {"_glesNormal", 2, "Normal", 3},
    {"_gles_unused__", -1, "", 4},
    {"_glesMultiTexCoord0", 3, "TexCoord", 5},
    {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
    {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
    {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
    {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
    {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
    {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
    {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
};

// A name the driver wrote into a buffer of size bytes, ended at the length it reported but never
// past the buffer whatever length it gave.
void TerminateName(char* name, GLsizei length, int size)
{
    // With a size of 256, a length of 300 becomes 255 and a length of -5 becomes 0, so the write
    // below stays inside the buffer.
    if (length < 0 || length >= size)
        length = length < 0 ? 0 : size - 1;
    name[length] = '\0';
}


void WriteShaderSource(const char* format, GLuint shader)
{
    // Zero is normal here: when the vertex shader fails to compile, LinkProgram returns before a
    // fragment shader is created.
    if (shader == 0)
        return;
    GLint length = 0;
    gGLES20.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 0)
        return;
    // The reported length counts the terminating zero, while the written count does not: a source
    // of 10 characters reports 11 and writes 10. An implausible written count falls back to the
    // length minus 1.
    EngineString source(size_t(length), '\0');
    GLsizei written = 0;
    gGLES20.glGetShaderSource(shader, length, &written, &source[0]);
    source.resize(written >= 0 && written < length ? size_t(written) : size_t(length - 1));
    char line[128];
    // The format's %s gets an empty string, so this buffer holds the heading alone; the source
    // goes out separately and is not cut to 128 characters.
    std::snprintf(line, sizeof(line), format, "");
    OutputDebugStringA(line);
    OutputDebugStringA(source.c_str());
    OutputDebugStringA("\n");
}
}

const GLES20VertexAttribute* GetGLES20VertexAttributeTable() { return kAttributes; }

EngineString ReadProgramLogGLES20(GLuint program)
{
    char log[kInfoLogSize];
    // Starting from 0 means that a call which writes nothing gives an empty log instead of
    // uninitialised stack bytes.
    GLsizei length = 0;
    gGLES20.glGetProgramInfoLog(program, kInfoLogSize, &length, log);
    TerminateName(log, length, kInfoLogSize);
    return EngineString(log);
}

void ReadActiveUniformGLES20(GLuint program, GLuint index, GLES20ActiveUniform& out)
{
    GLsizei length = 0;
    // Cleared first, so that a query the driver rejects leaves type 0 and an empty name;
    // BuildParameterList then drops the entry in its type switch.
    out.size = 0;
    out.type = 0;
    gGLES20.glGetActiveUniform(program, index, GLES20ActiveUniform::kNameSize, &length, &out.size, &out.type, out.name);
    TerminateName(out.name, length, GLES20ActiveUniform::kNameSize);
}

void UseProgramGLES20(GLuint program)
{
    // The existence test has to come before the renderer is asked for, and the renderer test is
    // what justifies the static_cast. Using the device's own call, as ApplyGLES20Program does,
    // lets the device see program changes made while parameters are being built.
    if (IsGfxDevice() && GetRealGfxDevice().GetRenderer() == kGfxDeviceKindGLES20)
        static_cast<GLES20GfxDevice&>(GetRealGfxDevice()).UseProgramCached(program);
    else
        gGLES20.glUseProgram(program);
}

// Returns either a pointer from the table or the argument itself, so the result must not be used
// after the caller's name buffer is gone.
const char* TranslateGLES20UniformName(const char* name)
{
    const GLESBuiltinUniform* table = GetGLESBuiltinUniformTable();
    for (int i = 0; i < kGLESBuiltinUniformCount; ++i)
        if (std::strcmp(table[i].glslName, name) == 0)
            return table[i].builtinName;
    return name;
}


GlslGpuProgramGLES20* AsGlslGpuProgramGLES20(GpuProgram* program)
{
    // The type value alone does not prove the class, so the dynamic_cast below has the last word,
    // and a mismatch gives null.
    if (program == nullptr || program->GetType() != kShaderProgramCombinedGLSL)
        return nullptr;
    return dynamic_cast<GlslGpuProgramGLES20*>(program);
}

// Cuts the body of the first "#ifdef name" block out of the text by counting nested conditionals.
// From "#ifdef VERTEX\nA\n#endif\nB" the section is "\nA\n" and the remainder "B". When the marker
// or its closing "#endif" is not found, the section is empty, the remainder is left untouched and
// the answer is false.
bool ExtractShaderSection(const char* name, const EngineString& text, EngineString& section, EngineString& remainder)
{
    section.clear();
    const EngineString marker = EngineString("#ifdef ") + name;
    const size_t start = text.find(marker);
    if (start == EngineString::npos)
        return false;
    const size_t body = start + marker.size();
    size_t at = body;
    int depth = 1;
    while (depth > 0)
    {
        const size_t endif = text.find("#endif", at);
        if (endif == EngineString::npos)
            return false;
        // Searching for "#if" also finds "#ifdef" and "#ifndef", but not "#endif". An opening
        // before the next "#endif" raises the depth, so only the "#endif" that brings it back to 0
        // closes the section.
        const size_t nested = text.find("#if", at);
        if (nested != EngineString::npos && nested < endif)
        {
            ++depth;
            at = nested + 3;
            continue;
        }
        if (--depth > 0)
        {
            at = endif + 6;
            continue;
        }
        section = text.substr(body, endif - body);
        // The character after "#endif" (its line break) goes with it, when the text has one.
        const size_t after = std::min(text.size(), endif + 7);
        remainder = text.substr(0, start) + text.substr(after);
    }
    return true;
}

bool CompileGLSLShader(GLuint shader, const char* text)
{
    const GLES20Functions& gl = gGLES20;
    // The null length array tells GL that the text is zero-terminated. GL copies the source, so
    // the caller's string may go away after this call.
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return true;
    char log[kInfoLogSize];
    GLsizei length = 0;
    gl.glGetShaderInfoLog(shader, kInfoLogSize, &length, log);
    TerminateName(log, length, kInfoLogSize);
    // Without a message from the driver the source is not echoed either; the false result is then
    // the only sign from this function.
    if (log[0] == '\0')
        return false;
    if (text != nullptr)
    {
        LogPrintf("-------- GLSL source: \n");
        LogPrintLines(text);
    }
    LogPrintf("-------- GLSL error: %s\n\n", log);
    return false;
}

// Must run before the program is linked, because glBindAttribLocation takes effect only at the
// next link. An attribute counts as used when its name occurs anywhere in the source text; the
// matching channel is recorded in the bindings so that mesh data reaches the same input.
void BindAttributesFromSource(const EngineString& source, ShaderChannelBindings* bindings, GLuint program)
{
    for (const GLES20VertexAttribute& row : kAttributes)
    {
        if (source.find(row.name) == EngineString::npos)
            continue;
        // Later rows have higher locations still, so the loop can stop here. With a limit of 8,
        // "_glesMultiTexCoord5" at location 8 is the first one refused; the attributes bound
        // before it stay bound.
        if (row.location >= gGraphicsCaps.gles20.maxVertexAttribs)
        {
            ErrorString("Shader uses too many vertex attributes for this platform");
            break;
        }
        if (row.location >= 0)
            gGLES20.glBindAttribLocation(program, GLuint(row.location), row.name);
        const int channel = row.channel[0] != '\0' ? ShaderChannelFromName(row.channel) : -1;
        if (bindings != nullptr && channel >= 0)
            bindings->Bind(channel, row.input);
    }
    // One mention of the word is not enough; a declaration and a use make the two occurrences
    // needed for a tangent binding.
    const size_t first = source.find("TANGENT");
    if (first == EngineString::npos || source.find("TANGENT", first + 1) == EngineString::npos)
        return;
    const int tangent = ShaderChannelFromName("TANGENT");
    // The tangent takes the first input from 7 to 11 that has no source channel yet. If the source
    // uses "_glesMultiTexCoord2", input 7 is taken and the tangent goes to input 8, location 6. It
    // stays unbound when the location would pass the device limit or all five inputs are taken.
    for (int input = 7; input <= 11; ++input)
    {
        if (bindings != nullptr && bindings->GetSourceChannel(input) >= 0)
            continue;
        if (input - 2 >= gGraphicsCaps.gles20.maxVertexAttribs)
            break;
        if (bindings != nullptr)
            bindings->Bind(tangent, input);
        gGLES20.glBindAttribLocation(program, GLuint(input - 2), "_glesTANGENT");
        break;
    }
}

// Gives a fog variant the attribute locations of a program that is already linked, so the channel
// bindings recorded for the base program fit the variant too. It has to run before the variant is
// linked.
void CopyAttributeBindings(GLuint program, GLuint from)
{
    const GLES20Functions& gl = gGLES20;
    GLint count = 0;
    gl.glGetProgramiv(from, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint index = 0; index < count; ++index)
    {
        char name[kAttributeNameSize];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveAttrib(from, GLuint(index), kAttributeNameSize, &length, &size, &type, name);
        TerminateName(name, length, kAttributeNameSize);
        const GLint location = gl.glGetAttribLocation(from, name);
        // A location of -1 means that the name has none; cast to unsigned it would become a huge
        // index.
        if (location >= 0)
            gl.glBindAttribLocation(program, GLuint(location), name);
    }
}

void BuildParameterList(GLuint program, GpuProgramParamList& params)
{
    const GLES20Functions& gl = gGLES20;
    // glUniform1i below writes to the current program, so this one has to be made current first,
    // and it must already be linked.
    UseProgramGLES20(program);
    GLint count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    int textures = 0;
    for (GLint index = 0; index < count; ++index)
    {
        GLES20ActiveUniform uniform;
        ReadActiveUniformGLES20(program, GLuint(index), uniform);
        const char* reported = uniform.name;
        GLint size = uniform.size;
        const GLenum type = uniform.type;
        if (std::strcmp(reported, kFogParamsName) == 0 || std::strcmp(reported, kFogColorName) == 0)
            continue;
        const char* translated = TranslateGLES20UniformName(reported);
        if (std::strncmp(translated, "gl_", 3) == 0)
            continue;
        // The driver knows only the name in the shader, so locations are looked up with the
        // reported name while the parameter gets the translated one.
        const GLint location = gl.glGetUniformLocation(program, reported);

        // Only the matrix cases change rows, so rows == 1 separates vectors from matrices further
        // down.
        int dim = 0, rows = 1;
        switch (type)
        {
        case GL_FLOAT: dim = 1; break;
        case GL_FLOAT_VEC2: dim = 2; break;
        case GL_FLOAT_VEC3: dim = 3; break;
        case GL_FLOAT_VEC4: dim = 4; break;
        case GL_FLOAT_MAT3: dim = rows = 3; break;
        case GL_FLOAT_MAT4: dim = rows = 4; break;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW_EXT:
        case GL_SAMPLER_CUBE:
            // Samplers get units 0, 1, 2 in the order in which the driver reports them.
            // ApplyGLES20Program counts its units over the texture parameters in the same way, so
            // both must keep one order.
            gl.glUniform1i(location, textures++);
            params.AddTextureParam(translated, location, -1, type == GL_SAMPLER_CUBE ? kTexDimCUBE : kTexDim2D);
            continue;
        // Other types, such as integers, booleans and 2x2 matrices, get no parameter.
        default: continue;
        }

        bool isArrayName = false;
        const bool isArray = IsShaderParameterArray(translated, std::strlen(translated), size, &isArrayName);
        if (!isArray || size <= 1)
        {
            EngineString name(translated);
            // A one-element array reported as "_Foo[0]" is named "_Foo0", the same form the
            // elements of longer arrays get below.
            if (isArrayName)
                name = name.substr(0, name.size() - 3) + "0";
            if (rows == 1)
                params.AddVectorParam(name.c_str(), location, dim, -1);
            else
                params.AddMatrixParam(name.c_str(), location, rows, rows, -1);
            continue;
        }
        if (size > kMaxArraySize)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            size = kMaxArraySize;
        }
        // Element locations are read with the reported name, the parameters named by the base.
        EngineString reportedBase(reported), base(translated);
        // The two bases are trimmed separately because translation may have replaced the name. For
        // "_Bar[0]" with size 3, the locations of "_Bar[0]" to "_Bar[2]" are asked for and the
        // parameters are named "_Bar0" to "_Bar2".
        if (reportedBase.size() >= 3 && reportedBase.compare(reportedBase.size() - 3, 3, "[0]") == 0)
            reportedBase.resize(reportedBase.size() - 3);
        if (isArrayName)
            base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element)
        {
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), "[%d]", int(element));
            // Each element is looked up by itself, since ES 2.0 does not promise that the
            // locations of array elements are consecutive.
            const GLint elementLocation = gl.glGetUniformLocation(program, (reportedBase + suffix).c_str());
            std::snprintf(suffix, sizeof(suffix), "%d", int(element));
            const EngineString name = base + suffix;
            if (rows == 1)
                params.AddVectorParam(name.c_str(), elementLocation, dim, -1);
            else
                params.AddMatrixParam(name.c_str(), elementLocation, rows, rows, -1);
        }
    }
}

// Uploads to whichever program is current, so the caller must select the program these parameters
// were built from. Here param.index is the uniform location; GL ignores an upload to location -1.
void ApplyFixedFunctionParameters(const GpuProgramParamList& params, const Prismel::PropertyValueSheet* props)
{
    const GLES20Functions& gl = gGLES20;
    for (const GpuProgramParamList::ValueParameter& param : params.GetValueParams())
    {
        if (param.rowCount == 1)
        {
            if (param.colCount == 1)
            {
                const float value = Prismel::GetFloatProperty(props, param.nameID);
                gl.glUniform1fv(param.index, 1, &value);
                continue;
            }
            const float* value = Prismel::GetVectorProperty(props, param.nameID);
            switch (param.colCount)
            {
            case 2: gl.glUniform2fv(param.index, 1, value); break;
            case 3: gl.glUniform3fv(param.index, 1, value); break;
            default: gl.glUniform4fv(param.index, 1, value); break;
            }
            continue;
        }
        int floats = 0;
        const float* matrix = Prismel::GetMatrixProperty(props, param.nameID, 16, &floats);
        if (param.rowCount == 3)
        {
            // Picks the upper-left 3x3 from 16 floats stored in groups of four: indices 3, 7 and
            // 11 are dropped, and so is the last group, 12 to 15.
            const float m3[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5],
                                 matrix[6], matrix[8], matrix[9], matrix[10]};
            // ES 2.0 accepts only GL_FALSE for the transpose argument, so matrices have to arrive
            // in GL's column order.
            gl.glUniformMatrix3fv(param.index, 1, GL_FALSE, m3);
        }
        else
        {
            gl.glUniformMatrix4fv(param.index, 1, GL_FALSE, matrix);
        }
    }
}

GlslGpuProgramGLES20::GlslGpuProgramGLES20(Prismel::ProgramVariant& holder, const char* text)
    : m_Holder(holder), m_Programs{}, m_VertexShaders{}, m_FragmentShaders{}, m_FogColorLocations{-1, -1, -1, -1},
      m_FogParamsLocations{-1, -1, -1, -1}, m_VariantFailed{}
{
    m_Type = kShaderProgramCombinedGLSL;
    m_Holder.SetupFogVariants(true);
    // With no text the object stays without a program and is not marked unsupported;
    // ApplyGLES20Program then returns 0 at once.
    if (text == nullptr || text[0] == '\0')
        return;
    bool created = CreateProgramFromSource(text, m_Holder.GetChannels());
    if (created)
        BuildParameterList(m_Programs[0], GetParamList(0));
    // A program that links can still be refused: with a limit of 8 units, 9 texture parameters set
    // the flag.
    if (!created || int(GetParamList(0).GetTextureParams().size()) > gGraphicsCaps.maxTexImageUnits)
        m_NotSupported = true;
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    // These are GL deletions, so the context that owns the objects must be current on destruction.
    for (int variant = 0; variant < kFogModes; ++variant)
        DeleteVariant(variant);
    m_VertexSource.clear();
    m_SourceCode.clear();
}

GpuProgramParamList& GlslGpuProgramGLES20::GetParamList(int variant) { return *m_Holder.GetParamsForFogMode(variant); }

void GlslGpuProgramGLES20::DeleteVariant(int variant)
{
    const GLES20Functions& gl = gGLES20;
    if (m_VertexShaders[variant] != 0)
        gl.glDeleteShader(m_VertexShaders[variant]);
    if (m_FragmentShaders[variant] != 0)
        gl.glDeleteShader(m_FragmentShaders[variant]);
    if (m_Programs[variant] != 0)
        gl.glDeleteProgram(m_Programs[variant]);
    // Zero marks a variant as not built, which GetFogVariant tests, and makes a second call for
    // the same variant harmless.
    m_VertexShaders[variant] = m_FragmentShaders[variant] = m_Programs[variant] = 0;
}

bool GlslGpuProgramGLES20::CreateProgramFromSource(const char* text, ShaderChannelBindings& bindings)
{
    // Returning before glCreateProgram keeps m_Programs[0] at 0, the value ApplyGLES20Program
    // tests.
    if (!gGraphicsCaps.gles20.hasGLSL)
        return false;
    const GLES20Functions& gl = gGLES20;
    m_Programs[0] = gl.glCreateProgram();

    EngineString common(text), vertexSection, fragmentSection, remainder;
    // Each cut shrinks the common text, so what remains after both belongs to neither section and
    // is put in front of each. If a section is not found, its source is the common text alone.
    if (ExtractShaderSection("VERTEX", common, vertexSection, remainder))
        common = remainder;
    if (ExtractShaderSection("FRAGMENT", common, fragmentSection, remainder))
        common = remainder;
    const EngineString vertexSource = common + vertexSection;
    const EngineString fragmentSource = common + fragmentSection;
    if (LinkProgram(0, vertexSource, fragmentSource, &bindings))
    {
        // Kept only after a successful link; GetFogVariant takes an empty source as a sign that no
        // variant can be made.
        m_VertexSource = vertexSource;
        m_SourceCode = fragmentSource;
        return true;
    }
    const EngineString log = ReadProgramLogGLES20(m_Programs[0]);
    if (!log.empty())
        LogPrintf("-------- GLSL error: %s\n\n", log.c_str());
    WriteShaderSource("Vertex Shader:\n%s", m_VertexShaders[0]);
    WriteShaderSource("Fragment Shader:\n%s", m_FragmentShaders[0]);
    return false;
}

// Moves "#extension" lines, indented or not, to the front, because GLSL wants them before any
// non-preprocessor token and a precision statement is one. With the prefix "P\n", the text
// "a\n#extension X\nb" becomes "#extension X\nP\na\nb". Order within each group is kept.
EngineString PlaceExtensionDirectivesFirst(const EngineString& text, const char* prefix)
{
    EngineString extensions, rest;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        end = end == EngineString::npos ? text.size() : end + 1;
        size_t first = start;
        while (first < end && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        const bool directive = text.compare(first, 10, "#extension") == 0;
        (directive ? extensions : rest).append(text, start, end - start);
        // A directive on an unterminated last line would otherwise run into the prefix.
        if (directive && extensions.back() != '\n')
            extensions += '\n';
        start = end;
    }
    return extensions + prefix + rest;
}

// Expects m_Programs[variant] to exist already, and program 0 to be linked when the variant is not
// 0. On failure the shader objects stay in the arrays: CreateProgramFromSource still prints their
// sources, and GetFogVariant deletes them.
bool GlslGpuProgramGLES20::LinkProgram(int variant, const EngineString& vertexSource,
                                       const EngineString& fragmentSource, ShaderChannelBindings* bindings)
{
    const GLES20Functions& gl = gGLES20;
    const GLuint program = m_Programs[variant];
    m_VertexShaders[variant] = gl.glCreateShader(GL_VERTEX_SHADER);
    if (variant == 0)
        BindAttributesFromSource(vertexSource, bindings, program);
    else
        CopyAttributeBindings(program, m_Programs[0]);
    // No prefix is needed here, as the vertex language has a default float precision.
    const EngineString vertexText = PlaceExtensionDirectivesFirst(vertexSource, "");
    if (!CompileGLSLShader(m_VertexShaders[variant], vertexText.c_str()))
    {
        LogPrintf("GLES20: failed to compile vertex shader:\n%s\n", vertexText.c_str());
        return false;
    }

    m_FragmentShaders[variant] = gl.glCreateShader(GL_FRAGMENT_SHADER);
    // The ES 2.0 fragment language has no default precision for floats, so one is supplied ahead
    // of the source; a later precision statement in the source itself still takes over.
    const EngineString prefixed = PlaceExtensionDirectivesFirst(
        fragmentSource, gGraphicsCaps.gles20.isTegra ? "precision highp float;\n" : "precision mediump float;\n");
    if (!CompileGLSLShader(m_FragmentShaders[variant], prefixed.c_str()))
    {
        LogPrintf("GLES20: failed to compile fragment shader:\n%s\n", prefixed.c_str());
        return false;
    }

    gl.glAttachShader(program, m_VertexShaders[variant]);
    gl.glAttachShader(program, m_FragmentShaders[variant]);
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0;
}

// Returns an index that is valid for m_Programs, building the variant on its first request. Any
// mode out of range, or one that cannot be built, falls back to 0, the base program without fog
// patching.
int GlslGpuProgramGLES20::GetFogVariant(int fogMode)
{
    if (fogMode <= 0 || fogMode >= kFogModes)
        return 0;
    // The failure flag keeps a bad variant from being patched and compiled again at every apply.
    if (m_VariantFailed[fogMode] || m_VertexSource.empty() || m_SourceCode.empty())
        return 0;
    if (m_Programs[fogMode] != 0)
        return fogMode;

    // Patching works on copies, so the kept sources stay unpatched for the other fog modes.
    EngineString vertexSource = m_VertexSource, fragmentSource = m_SourceCode;
    if (!PatchGLSLESFog(vertexSource, fragmentSource, fogMode, true))
    {
        m_VariantFailed[fogMode] = true;
        return 0;
    }
    const GLES20Functions& gl = gGLES20;
    m_Programs[fogMode] = gl.glCreateProgram();
    if (LinkProgram(fogMode, vertexSource, fragmentSource, nullptr))
    {
        BuildParameterList(m_Programs[fogMode], GetParamList(fogMode));
        m_FogParamsLocations[fogMode] = gl.glGetUniformLocation(m_Programs[fogMode], kFogParamsName);
        m_FogColorLocations[fogMode] = gl.glGetUniformLocation(m_Programs[fogMode], kFogColorName);
        return fogMode;
    }
    // Without this the non-zero program name would remain and look like a finished variant.
    DeleteVariant(fogMode);
    m_VariantFailed[fogMode] = true;
    return 0;
}

int GlslGpuProgramGLES20::ApplyGLES20Program(GLES20GfxDevice& device, const Prismel::PropertyValueSheet* props)
{
    if (m_Programs[0] == 0)
        return 0;
    const GfxFogParams& fog = device.GetFogParams();
    // Building a variant can change the current program, so this has to come before
    // UseProgramCached, and the uniform uploads after it.
    const int variant = GetFogVariant(fog.mode);
    device.UseProgramCached(m_Programs[variant]);
    const GpuProgramParamList& params = GetParamList(variant);
    ApplyFixedFunctionParameters(params, props);

    int unit = 0;
    for (const GpuProgramParamList::TextureParameter& param : params.GetTextureParams())
    {
        if (Prismel::TexEnv* env = Prismel::GetTexEnvProperty(props, param.nameID, param.dim))
        {
            Prismel::TexEnvData data;
            env->PrepareData(unit, props, data);
            Prismel::ApplyTexEnvData(unit, unit, data);
        }
        // The unit advances even when no texture environment is found, so later samplers keep
        // their units: if the second of three has none, the third is still unit 2.
        ++unit;
    }

    if (variant > 0)
    {
        float fogParams[4];
        ComputeGlslFogParams(fog, fogParams);
        // The location is -1 when the linked program has no such active uniform, for instance
        // because the driver removed it as unused.
        if (m_FogColorLocations[variant] >= 0)
            gGLES20.glUniform4fv(m_FogColorLocations[variant], 1, fog.color);
        if (m_FogParamsLocations[variant] >= 0)
            gGLES20.glUniform4fv(m_FogParamsLocations[variant], 1, fogParams);
    }
    return variant;
}

GpuProgram* CreateGpuProgramGLES20(GpuProgramSourceKind kind, GpuProgramType, const char* source,
                                   Prismel::ProgramVariant& variant, GpuProgramCreationOutput&)
{
    if (kind != kGpuProgramSourceGLES)
        return nullptr;
    // An object comes back even if its source does not compile; the constructor records that in
    // m_NotSupported, while null stands for a source kind not handled here.
    return VORNA_NEW(GlslGpuProgramGLES20, kMemShader)(variant, source);
}
