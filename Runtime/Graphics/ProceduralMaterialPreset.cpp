// ProceduralMaterial's preset text: every input written as one "presetinput" line, and a text of
// that form read back into queued input changes. Both sides are plain text code that other
// tools read and write too, so the layout is fixed to the byte; names are not escaped (a name
// holding a quote, a comma or a line feed does not read back).
#include "Runtime/Graphics/ProceduralMaterial.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/SubstanceSystem.h"

namespace
{
// Image inputs have no text form: GetPreset writes them with an empty value and SetPreset skips
// them.
const int kPresetImageInternalType = 5;
}

// With "a\nb" the first call returns "a" and leaves the cursor at 2, the second returns "b" and
// leaves it at 3, the size. At the end it returns an empty string, just as it does for a blank
// line, so callers test the cursor to stop.
std::string ReadPresetLine(const std::string& text, size_t& cursor)
{
    if (cursor >= text.size())
    {
        cursor = text.size();
        return std::string();
    }
    const size_t end = text.find('\n', cursor);
    std::string line = text.substr(cursor, end == std::string::npos ? std::string::npos : end - cursor);
    cursor = end == std::string::npos ? text.size() : end + 1;
    return line;
}

int ParsePresetAttribute(const std::string& line, const char* name, std::vector<std::string>& tokens)
{
    tokens.clear();
    const size_t found = line.find(name);
    if (found == std::string::npos)
        return 0;
    const size_t after = found + std::strlen(name);
    // At least three characters must follow the name, so both index reads stay inside the line.
    if (line.size() - after < 3 || line[after] != '=' || line[after + 1] != '"')
        return 0;
    std::string token;
    for (size_t i = after + 2; i < line.size() && line[i] != '"'; ++i)
    {
        if (line[i] == ',')
        {
            tokens.push_back(token);
            token.clear();
        }
        else
            token += line[i];
    }
    // An empty last token is dropped while an empty one before a comma is kept: "1,,2" gives three
    // tokens, "1," gives one and "" gives none.
    if (!token.empty())
        tokens.push_back(token);
    return int(tokens.size());
}

EngineString ProceduralMaterial::GetPreset()
{
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    text += " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n";
    {
        Mutex::AutoLock inputsLock(GetInputsLock());
        char number[64];
        for (const SubstanceInput& input : m_Inputs)
        {
            text += " <presetinput identifier=\"";
            text += input.name.c_str();
            // The identifier is printed as signed, so 0xFFFFFFFF appears as -1. SetPreset matches
            // inputs by name and never reads the uid.
            std::snprintf(number, sizeof(number), "\" uid=\"%d\" type=\"%d\" value=\"", int(input.internalIdentifier),
                          input.internalType);
            text += number;
            const int components = input.internalType == kPresetImageInternalType ? 0 : GetSubstanceComponentCount(input.internalType);
            for (int c = 0; c < components; ++c)
            {
                if (IsSubstanceIntegerType(input.internalType))
                    std::snprintf(number, sizeof(number), "%d", SaturatingFloatToInt(input.value.scalar[c]));
                else
                    std::snprintf(number, sizeof(number), "%f", double(input.value.scalar[c]));
                if (c > 0)
                    text += ',';
                text += number;
            }
            text += "\"/>\n";
        }
    }
    text += " </sbspreset>\n";
    text += "</sbspresets>\n";
    return EngineString(text.c_str());
}

bool ProceduralMaterial::SetPreset(const char* preset)
{
    const std::string text = preset != nullptr ? preset : "";
    size_t cursor = 0;
    if (ReadPresetLine(text, cursor).find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    std::vector<std::string> tokens;
    std::string line;
    // Reading stops after the first line holding "/sbspreset", so only the first preset of a text
    // is applied.
    while (cursor < text.size() && line.find("/sbspreset") == std::string::npos)
    {
        line = ReadPresetLine(text, cursor);
        if (line.find("presetinput") == std::string::npos)
            continue;
        if (ParsePresetAttribute(line, "identifier", tokens) != 1)
            continue;
        // Copied because the later ParsePresetAttribute calls refill tokens.
        const std::string name = tokens[0];
        // GetPreset writes these two like other inputs, but a preset never changes them here.
        if (name == "$normalformat" || name == "$outputsize")
            continue;
        // FindInput needs the lock, and it stays held while the returned pointer is in use. It is
        // taken anew for each line and is free again before RebuildTextures.
        Mutex::AutoLock inputsLock(GetInputsLock());
        const SubstanceInput* input = FindInput(name.c_str());
        if (input == nullptr || ParsePresetAttribute(line, "type", tokens) != 1)
            continue;
        const int type = std::atoi(tokens[0].c_str());
        if (type != input->internalType || type == kPresetImageInternalType)
            continue;
        const int components = GetSubstanceComponentCount(type);
        // The token count must match exactly: a three-component input given "1,2" keeps its old
        // value.
        if (components == 0 || ParsePresetAttribute(line, "value", tokens) != components)
            continue;
        float value[4] = {0, 0, 0, 0};
        for (int c = 0; c < components; ++c)
            value[c] = float(std::atof(tokens[c].c_str()));
        SetProceduralVector(name.c_str(), value);
    }
    // Runs even when no line matched an input; the result only tells that the header was accepted.
    RebuildTextures();
    return true;
}
