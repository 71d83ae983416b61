/*
 * Rewrites Direct3D 9 shader assembly so that shader model 3 programs compute fog themselves. The
 * vertex patch sends the position's z through an extra output register, and the pixel patch reads
 * it from the input of the same number and blends the fog colour in before the final output. Other
 * shader versions pass through unchanged with a true result. On false the text may already contain
 * the added declaration, so the caller must not go on using it as if it were untouched.
 */
#include "Runtime/GfxDevice/d3d/ShaderFogPatchD3D9.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include "Runtime/Utilities/Format.h"

namespace
{
// The cast is needed because std::isspace is undefined for negative char values.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// A decimal number at `at` as "%d" reads it (leading white space, a sign); -1 when there is none.
int ReadDecimal(const EngineString& text, size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return -1;
    // Held to 1,000,000 after each digit, so the next step reaches at most 10,000,009, which fits
    // a 32-bit long.
    long value = 0;
    // Register numbers are small: larger digit runs saturate instead of overflowing.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<long>(value * 10 + (text[at] - '0'), 1000000);
    return int(negative ? -value : value);
}

bool HasVersionPrefix(const EngineString& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Replaces every occurrence left to right, continuing after each replacement.
void ReplaceAll(EngineString& text, const char* from, const char* to)
{
    const size_t fromLength = std::strlen(from), toLength = std::strlen(to);
    for (size_t at = text.find(from); at != EngineString::npos; at = text.find(from, at + toLength))
        text.replace(at, fromLength, to);
}
}  // namespace

// Skips the rest of the dcl_ word and the white space, then compares the register's letter:
// "dcl_texcoord1 v3.xy" gives 3 for 'v' and is passed over for 'o'. The result is -1 when nothing
// matches.
int FindHighestDeclRegister(const EngineString& text, char letter)
{
    int highest = -1;
    for (size_t at = text.find("dcl_"); at != EngineString::npos; at = text.find("dcl_", at + 4))
    {
        size_t i = at + 4;
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i < text.size() && text[i] == letter)
            highest = std::max(highest, ReadDecimal(text, i + 1));
    }
    return highest;
}

bool InsertFogDeclaration(const char* registerName, EngineString& text)
{
    if (text.size() <= 6)
        return false;
    // Starts behind the six characters of "vs_3_0" or "ps_3_0", because the version must stay the
    // first line. "vs_3_0\ndcl_position v0" becomes "vs_3_0\ndcl_fog o9\ndcl_position v0"; a text
    // with nothing after the version line is refused.
    size_t at = 6;
    while (at < text.size() && !IsLineBreak(text[at]))
        ++at;
    if (at == text.size())
        return false;
    while (at < text.size() && IsLineBreak(text[at]))
        ++at;
    if (at == text.size())
        return false;
    text.insert(at, Format("dcl_fog %s\n", registerName).c_str());
    return true;
}

// Takes the highest constant used by parameters, built-in matrices and "def c" lines, plus one. A
// parameter at index 4 with 4 rows fills 4 to 7, so 8 is free; with no constants at all the answer
// is 0.
int FindFirstFreeConstantRegister(const GpuProgramParamList& params, const EngineString& text)
{
    int highest = -1;
    for (const GpuProgramParamList::ValueParameter& param : params.GetValueParams())
        highest = std::max(highest, param.index + int(param.rowCount) - 1);
    // A negative index marks a matrix the shader does not use; the others fill four registers.
    for (const BuiltinShaderParamIndices::MatrixParamData& matrix : params.GetBuiltinParams().mat)
        if (matrix.gpuIndex >= 0)
            highest = std::max(highest, matrix.gpuIndex + 3);
    for (size_t at = text.find("def c"); at != EngineString::npos; at = text.find("def c", at + 5))
        highest = std::max(highest, ReadDecimal(text, at + 5));
    return highest + 1;
}

bool PatchVertexShaderFog(EngineString& text)
{
    if (!HasVersionPrefix(text, "vs_3_0"))
        return true;
    if (FindHighestDeclRegister(text, 'o') >= kD3D9FogRegister)
        return false;
    if (!InsertFogDeclaration(Format("o%d", int(kD3D9FogRegister)).c_str(), text))
        return false;
    bool depthForm = true;
    // A separate write of z is preferred: "dp4 o0.z, c2, v0" is copied as "dp4 o9, c2, v0".
    // Otherwise the first write of all of o0 serves, and "mov o0, r0" is copied as "mov o9, r0.z".
    size_t position = text.find("o0.z,");
    if (position == EngineString::npos)
    {
        depthForm = false;
        position = text.find("o0,");
        if (position == EngineString::npos)
            return false;
    }
    const size_t lastBreak = text.find_last_of("\n\r", position);
    const size_t lineBegin = lastBreak == EngineString::npos ? 0 : lastBreak + 1;
    const size_t lineEnd = text.find_first_of("\n\r", position);
    // A position line that ends the text has no line break to insert after.
    if (lineEnd == EngineString::npos)
        return false;
    EngineString copy = text.substr(lineBegin, lineEnd - lineBegin);
    // The literal o9 here and below must match kD3D9FogRegister, which the declaration was built
    // from.
    if (depthForm)
        ReplaceAll(copy, "o0.z", "o9");
    else
    {
        ReplaceAll(copy, "o0", "o9");
        copy += ".z";
    }
    copy += '\n';
    // Placed directly after the original line, so the source registers still hold the same values.
    text.insert(lineEnd + 1, copy);
    return true;
}

bool PatchPixelShaderFog(EngineString& text, int fogMode, int colorRegister, int paramsRegister)
{
    if (!HasVersionPrefix(text, "ps_3_0"))
        return true;
    if (FindHighestDeclRegister(text, 'v') >= kD3D9FogRegister)
        return false;
    if (!InsertFogDeclaration(Format("v%d.x", int(kD3D9FogRegister)).c_str(), text))
        return false;
    // Sends the shader's own colour to a temporary that the fog code can read back. The literal
    // r30 must match kD3D9FogColorTemp.
    ReplaceAll(text, "oC0", "r30");
    // Without a line break the first added instruction would join the shader's last line.
    if (!IsLineBreak(text.back()))
        text += '\n';
    const int color = kD3D9FogColorTemp, factor = kD3D9FogFactorTemp, input = kD3D9FogRegister;
    // Each mode computes a factor where 1 keeps the shader's colour and 0 gives pure fog; lrp
    // writes rgb only, so alpha survives.
    switch (fogMode)
    {
    // Two to the power of -(x * depth) squared: x 0.5 at depth 2 gives 0.5.
    case 3:
        text += Format("mul r%d.x, c%d.x, v%d.x\n", factor, paramsRegister, input);
        text += Format("mul r%d.x, r%d.x, r%d.x\n", factor, factor, factor);
        text += Format("exp_sat r%d.x, -r%d.x\n", factor, factor);
        text += Format("lrp r%d.rgb, r%d.x, r%d, c%d\n", color, factor, color, colorRegister);
        break;
    // Two to the power of -(y * depth): y 0.5 at depth 4 gives 0.25, a quarter shader colour.
    case 2:
        text += Format("mul r%d.x, c%d.y, v%d.x\n", factor, paramsRegister, input);
        text += Format("exp_sat r%d.x, -r%d.x\n", factor, factor);
        text += Format("lrp r%d.rgb, r%d.x, r%d, c%d\n", color, factor, color, colorRegister);
        break;
    // Linear, depth * z + w held to 0-1: z -0.01 and w 1 at depth 25 give 0.75.
    case 1:
        text += Format("mad_sat r%d.x, c%d.z, v%d.x, c%d.w\n", factor, paramsRegister, input, paramsRegister);
        text += Format("lrp r%d.rgb, r%d.x, r%d, c%d\n", color, factor, color, colorRegister);
        break;
    default:
        break;
    }
    // Needed in every mode, even without fog, because the shader's writes to oC0 were all
    // redirected.
    text += Format("mov oC0, r%d\n", color);
    return true;
}
