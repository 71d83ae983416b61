/*
 * Compiles ARB assembly text into OpenGL programs and sends them their parameters. The constructor
 * uploads the plain text into slot 0 of m_Words and keeps the source once OpenGL has accepted it.
 * GetForFog patches a copy of that source for a fog mode and keeps the uploaded name in that
 * mode's slot, or marks the mode failed and falls back to slot 0. Both paths go through Upload,
 * which leaves its program bound and therefore makes the live device forget that stage.
 */
#include "Runtime/GfxDevice/opengl/ArbGpuProgram.h"
#include <cstring>
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GpuProgramsGL.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kFragmentHeader[] = "!!ARBfp1.0";
const char kLevel3Prefix[] = "3.0-!!";
const char* const kFogOptions[ArbGpuProgram::kFogModes] = {nullptr, "OPTION ARB_fog_linear;\n",
                                                           "OPTION ARB_fog_exp;\n", "OPTION ARB_fog_exp2;\n"};

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Binding a program name changes what OpenGL has bound at the stage of its kind.
void ForgetStageOfKind(int kind)
{
    if (GLGfxDevice* device = GLGfxDevice::GetLiveDevice())
        device->ForgetProgramStage(kind == kShaderProgramVertex ? kShaderVertex : kShaderFragment);
}
}

GLenum GetArbProgramTarget(int kind)
{
    switch (kind)
    {
    case kShaderProgramVertex: return GL_VERTEX_PROGRAM_ARB;
    case kShaderProgramFragment: return GL_FRAGMENT_PROGRAM_ARB;
    default: return 0;
    }
}

bool PatchArbFragmentFog(EngineString& text, int fogMode)
{
    // Mode 0 has a null option string, so it must be turned away before the insert.
    if (fogMode < 1 || fogMode >= ArbGpuProgram::kFogModes || text.find("OPTION ARB_fog_") != EngineString::npos)
        return false;
    const size_t header = text.find(kFragmentHeader);
    if (header == EngineString::npos)
        return false;
    size_t at = header + std::strlen(kFragmentHeader);
    // Skips the rest of the header line, then the whole run of line breaks, so CRLF and blank
    // lines are passed too. In "!!ARBfp1.0\r\nMOV" the scan starts at 10 and the option goes in at
    // 12, before MOV.
    while (at < text.size() && !IsLineBreak(text[at]))
        ++at;
    while (at < text.size() && IsLineBreak(text[at]))
        ++at;
    if (at >= text.size())
        return false;
    text.insert(at, kFogOptions[fogMode]);
    return true;
}

bool PatchArbVertexFog(EngineString& text)
{
    static const char kFogCoord[] = "result.fogcoord";
    if (text.find(kFogCoord) != EngineString::npos)
        return false;
    // A line that writes z alone already yields the depth. Only without one does the whole
    // position serve, and its copy must then select z itself.
    const char* target = "result.position.z";
    size_t found = text.find(target);
    const bool wholePosition = found == EngineString::npos;
    if (wholePosition)
    {
        target = "result.position";
        found = text.find(target);
        if (found == EngineString::npos)
            return false;
    }
    size_t lineStart = found;
    while (lineStart > 0 && !IsLineBreak(text[lineStart - 1]))
        --lineStart;
    size_t lineEnd = found;
    while (lineEnd < text.size() && !IsLineBreak(text[lineEnd]))
        ++lineEnd;

    EngineString line = text.substr(lineStart, lineEnd - lineStart);
    // The whole-position copy takes ".z" before its closing ';': a line ending otherwise cannot be
    // rewritten into a valid statement.
    if (wholePosition && line.back() != ';')
        return false;
    const size_t targetLength = std::strlen(target);
    // The search resumes 15 characters on, past the name just put in. "MOV result.position.z,
    // R0.z;" becomes "MOV result.fogcoord, R0.z;".
    for (size_t at = line.find(target); at != EngineString::npos; at = line.find(target, at + sizeof(kFogCoord) - 1))
        line.replace(at, targetLength, kFogCoord);
    if (wholePosition)
    {
        // Puts a z selection on the last operand: "MOV result.position, R0;" ends up as "MOV
        // result.fogcoord, R0.z;".
        line.erase(line.size() - 1);
        line += ".z;";
    }
    line += '\n';

    // The copy goes behind the line's own break, CRLF counting as one. A last line without a break
    // gets one first, or both statements would share a line.
    size_t insertAt = lineEnd;
    if (insertAt >= text.size())
    {
        text += '\n';
        insertAt = text.size();
    }
    else if (text[insertAt] == '\r' && insertAt + 1 < text.size() && text[insertAt + 1] == '\n')
        insertAt += 2;
    else
        ++insertAt;
    text.insert(insertAt, line);
    return true;
}

ArbGpuProgram::ArbGpuProgram(const char* text, GpuProgramType kind) : m_Level(2), m_FailedFog{}
{
    m_Type = kind;
    if (text == nullptr)
        text = "";
    if (std::strncmp(text, kLevel3Prefix, std::strlen(kLevel3Prefix)) == 0)
    {
        if (gGraphicsCaps.shaderCaps < 30)
        {
            m_NotSupported = true;
            return;
        }
        m_Level = 3;
        // The test above covers six characters, but only "3.0-" is skipped: the "!!" begins the
        // header OpenGL expects.
        text += 4;
    }
    const bool supported = (kind == kShaderProgramVertex && gGraphicsCaps.hasVertexPrograms) ||
                           (kind == kShaderProgramFragment && gGraphicsCaps.hasFragmentPrograms);
    if (!supported)
    {
        m_NotSupported = true;
        return;
    }
    const EngineString source(text);
    m_Words[0] = int(Upload(source, true));
    if (m_Words[0] == 0)
    {
        m_NotSupported = true;
        return;
    }
    // Kept only after a successful upload, so an empty source tells GetForFog that there is
    // nothing to patch.
    m_SourceCode = source;
}

ArbGpuProgram::~ArbGpuProgram()
{
    for (int& name : m_Words)
    {
        if (name != 0)
        {
            const GLuint glName = GLuint(name);
            gGL.glDeleteProgramsARB(1, &glName);
        }
        name = 0;
    }
}

GLuint ArbGpuProgram::Upload(const EngineString& text, bool logErrors)
{
    const GLenum target = GetArbProgramTarget(m_Type);
    GLuint name = 0;
    gGL.glGenProgramsARB(1, &name);
    gGL.glBindProgramARB(target, name);
    // The bind above went around the device's record of bound programs; a stale record could make
    // it skip a bind it needs.
    ForgetStageOfKind(m_Type);
    gGL.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.c_str());
    GLint errorPosition = -1;
    gGL.glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    if (errorPosition == -1)
        return name;
    if (logErrors)
    {
        const GLubyte* message = gGL.glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        ErrorString(Format("ARB shader compile error: %s for %s\n",
                           message != nullptr ? reinterpret_cast<const char*>(message) : "", text.c_str()));
    }
    // A rejected text also raises an OpenGL error, which a later check would blame on another
    // call. The limit of 10 ends the loop even if glGetError never reports a clean state.
    for (int i = 0; i < 10 && gGL.glGetError() != GL_NO_ERROR; ++i)
    {
    }
    gGL.glDeleteProgramsARB(1, &name);
    return 0;
}

GLuint ArbGpuProgram::GetForFog(int fogMode)
{
    if (fogMode <= 0 || fogMode >= kFogModes || m_SourceCode.empty() || m_FailedFog[fogMode])
        return GLuint(m_Words[0]);
    if (m_Words[fogMode] != 0)
        return GLuint(m_Words[fogMode]);
    EngineString patched = m_SourceCode;
    // The fog mode changes only the fragment patch. Vertex programs get the same text for modes 1
    // to 3, yet each mode fills its own slot.
    const bool patchedOk =
        m_Type == kShaderProgramFragment ? PatchArbFragmentFog(patched, fogMode) : PatchArbVertexFog(patched);
    const GLuint name = patchedOk ? Upload(patched, false) : 0;
    if (name == 0)
    {
        m_FailedFog[fogMode] = true;
        return GLuint(m_Words[0]);
    }
    m_Words[fogMode] = int(name);
    return name;
}

void ArbGpuProgram::ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer)
{
    if (buffer == nullptr)
        return;
    // The buffer has no tags: entries are read in list order, values before textures, so whoever
    // fills it must write exactly that sequence.
    for (const GpuProgramParamList::ValueParameter& param : params.GetValueParams())
    {
        if (param.rowCount == 1)
        {
            float values[4];
            std::memcpy(values, buffer, sizeof(values));
            UploadVectorParamGL(m_Type, param.index, values, param.colCount);
            buffer += GpuProgramParamList::kVectorBytes;
        }
        else
        {
            buffer = UploadMatrixEntryGL(m_Type, param.index, buffer);
        }
    }
    if (m_Type != kShaderProgramFragment)
        return;
    for (const GpuProgramParamList::TextureParameter& param : params.GetTextureParams())
    {
        Prismel::TexEnvData data;
        std::memcpy(&data, buffer, sizeof(data));
        Prismel::ApplyTexEnvData(param.index, param.index, data);
        buffer += GpuProgramParamList::kTextureBytes;
    }
}
