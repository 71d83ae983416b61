#include "Runtime/Utilities/GLSLUtilities.h"
#include <cstring>
#include "Runtime/Utilities/StringUtility.h"

namespace
{
const char kDesktopFogDeclarations[] =
    "uniform vec4 _vorna_FogColor; uniform vec4 _vorna_FogParams;\nvarying float _vorna_FogVar;\n";
const char kDesktopFogVertex[] = "_vorna_FogVar = gl_Position.z;\n";

// Computes _patchFog in the desktop fragment stage; null for modes without fog arithmetic.
const char* DesktopFogPrologue(int fogMode)
{
    switch (fogMode)
    {
        case kGLSLFogLinear:
            return "  float _patchFog = clamp (_vorna_FogParams.z * _vorna_FogVar + _vorna_FogParams.w, 0.0, 1.0);\n  ";
        case kGLSLFogExp:
            return "  float _patchFog = _vorna_FogParams.y * _vorna_FogVar;\n"
                   "  _patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n  ";
        case kGLSLFogExp2:
            return "  float _patchFog = _vorna_FogParams.x * _vorna_FogVar;\n"
                   "  _patchFog = _patchFog * _patchFog;\n"
                   "  _patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n  ";
        default:
            return nullptr;
    }
}

#define VORNA_FOG_PREMUL_TAIL "; _vorna_FogVar.a = 1.0;\n  _vorna_FogColorPreMul = _vorna_FogColor * (vec4(1.0)-_vorna_FogVar);\n"

// The ES vertex stage's fog factor (and premultiplied colour); empty for modes without fog arithmetic.
const char* ESFogVertex(int fogMode, bool premultiplied)
{
    switch (fogMode)
    {
        case kGLSLFogLinear:
            return premultiplied ? "  _vorna_FogVar = vec4(clamp (_vorna_FogParams.z * gl_Position.z + _vorna_FogParams.w, 0.0, 1.0))"
                                   VORNA_FOG_PREMUL_TAIL
                                 : "  _vorna_FogVar = clamp (_vorna_FogParams.z * gl_Position.z + _vorna_FogParams.w, 0.0, 1.0);\n";
        case kGLSLFogExp:
            return premultiplied ? "  float _patchFog = _vorna_FogParams.y * gl_Position.z;\n"
                                   "  _vorna_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0))" VORNA_FOG_PREMUL_TAIL
                                 : "  float _patchFog = _vorna_FogParams.y * gl_Position.z;\n"
                                   "  _vorna_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
        case kGLSLFogExp2:
            return premultiplied ? "  float _patchFog = _vorna_FogParams.x * gl_Position.z;\n"
                                   "  _patchFog = _patchFog * _patchFog;\n"
                                   "  _vorna_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0))" VORNA_FOG_PREMUL_TAIL
                                 : "  float _patchFog = _vorna_FogParams.x * gl_Position.z;\n"
                                   "  _patchFog = _patchFog * _patchFog;\n"
                                   "  _vorna_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
        default:
            return "";
    }
}
#undef VORNA_FOG_PREMUL_TAIL

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsStatementSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The colour output the fragment stage writes: "gl_FragData[0]" wins over "gl_FragColor".
const char* FindColorOutput(const EngineString& text, size_t from, size_t& outPosition)
{
    static const char* const kOutputs[] = {"gl_FragData[0]", "gl_FragColor"};
    for (const char* output : kOutputs)
    {
        outPosition = text.find(output, from);
        if (outPosition != EngineString::npos)
            return output;
    }
    return nullptr;
}

// Finds "gl_Position" at or after from and returns the position after its statement.
bool FindAfterPositionStatement(const EngineString& text, size_t from, size_t& outPosition)
{
    outPosition = text.find("gl_Position", from);
    return outPosition != EngineString::npos && SkipToNextStatement(outPosition, text);
}
}

int FindLineAfterDirective(const char* directive, const EngineString& text)
{
    const size_t found = text.find(directive);
    if (found == EngineString::npos)
        return -1;
    size_t pos = text.find_first_of("\n\r", found);
    if (pos == EngineString::npos)
        return -1;
    while (pos < text.size() && IsLineBreak(text[pos]))
        ++pos;
    if (pos >= text.size())
        return -1;
    return int(pos);
}

bool SkipToNextStatement(size_t& position, const EngineString& text)
{
    size_t pos = text.find(';', position);
    if (pos == EngineString::npos)
        return false;
    ++pos;
    while (pos < text.size() && IsLineBreak(text[pos]))
        ++pos;
    if (pos >= text.size())
        return false;
    position = pos;
    return true;
}

size_t FindStatementStart(size_t position, const EngineString& text)
{
    if (text.empty())
        return 0;
    size_t pos = position < text.size() ? position : text.size() - 1;
    while (pos > 0 && text[pos] != ';' && text[pos] != '{')
        --pos;
    // A statement at the very start of the text begins at 0, not one character in.
    if (text[pos] == ';' || text[pos] == '{')
        ++pos;
    while (pos < text.size() && IsStatementSpace(text[pos]))
        ++pos;
    return pos;
}

bool PatchGLSLFog(EngineString& source, int fogMode)
{
    source.insert(0, kDesktopFogDeclarations);

    const int vertexStart = FindLineAfterDirective("#ifdef VERTEX", source);
    if (vertexStart < 0)
        return false;
    size_t vertexInsert = 0;
    if (!FindAfterPositionStatement(source, size_t(vertexStart), vertexInsert))
        return false;
    source.insert(vertexInsert, kDesktopFogVertex);

    const int fragmentStart = FindLineAfterDirective("#ifdef FRAGMENT", source);
    if (fragmentStart < 0)
        return false;
    size_t fragmentInsert = 0;
    const char* output = FindColorOutput(source, size_t(fragmentStart), fragmentInsert);
    if (output == nullptr || !SkipToNextStatement(fragmentInsert, source))
        return false;
    if (const char* prologue = DesktopFogPrologue(fogMode))
    {
        EngineString blend(prologue);
        blend += output;
        blend += ".rgb = mix (_vorna_FogColor.rgb, ";
        blend += output;
        blend += ".rgb, _patchFog);\n";
        source.insert(fragmentInsert, blend);
    }
    return true;
}

bool PatchGLSLESFog(EngineString& vertexSource, EngineString& fragmentSource, int fogMode, bool premultiplied)
{
    if (premultiplied)
    {
        vertexSource.insert(0, "uniform highp vec4 _vorna_FogParams;\nuniform lowp vec4 _vorna_FogColor;\n"
                               "varying lowp vec4 _vorna_FogColorPreMul;\nvarying lowp vec4 _vorna_FogVar;\n");
        fragmentSource.insert(0, "varying lowp vec4 _vorna_FogColorPreMul;\nvarying lowp vec4 _vorna_FogVar;\n");
    }
    else
    {
        vertexSource.insert(0, "uniform highp vec4 _vorna_FogParams;\nvarying lowp float _vorna_FogVar;\n");
        fragmentSource.insert(0, "uniform lowp vec4 _vorna_FogColor;\nvarying lowp float _vorna_FogVar;\n");
    }

    size_t vertexInsert = 0;
    if (!FindAfterPositionStatement(vertexSource, 0, vertexInsert))
        return false;
    vertexSource.insert(vertexInsert, ESFogVertex(fogMode, premultiplied));

    size_t outputStart = 0;
    const char* output = FindColorOutput(fragmentSource, 0, outputStart);
    if (output == nullptr)
        return false;
    ReplaceString(fragmentSource, EngineString(output), "_patchFragColor");
    size_t statementEnd = outputStart;
    if (!SkipToNextStatement(statementEnd, fragmentSource))
        return false;
    const size_t statementStart = FindStatementStart(outputStart, fragmentSource);

    static const char kLocalColor[] = "lowp vec4 _patchFragColor;\n";
    fragmentSource.insert(statementStart, kLocalColor);
    EngineString blend(premultiplied ? "  _patchFragColor = _patchFragColor * _vorna_FogVar + _vorna_FogColorPreMul; "
                                     : "  _patchFragColor.rgb = mix (_vorna_FogColor.rgb, _patchFragColor.rgb, _vorna_FogVar); ");
    blend += output;
    blend += " = _patchFragColor;\n";
    fragmentSource.insert(statementEnd + (sizeof(kLocalColor) - 1), blend);
    return true;
}

bool IsShaderParameterArray(const char* name, size_t nameLength, int size, bool* outIsArrayName)
{
    const bool isArrayName = name != nullptr && nameLength >= 4 && std::memcmp(name + nameLength - 3, "[0]", 3) == 0;
    if (outIsArrayName != nullptr)
        *outIsArrayName = isArrayName;
    return size > 1 || isArrayName;
}
