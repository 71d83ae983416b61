// ProceduralMaterial's preset text: every input written as one "presetinput" line, and a text of
// that form read back into queued input changes. Input names are XML-escaped on write and
// unescaped on read, so a name holding a quote or an ampersand survives the round trip.
#include "Runtime/Graphics/ProceduralMaterial.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/SubstanceSystem.h"

namespace
{
const int kImageInternalType = 5;

void AppendEscaped(std::string& out, const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        switch (*c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += *c; break;
        }
    }
}

std::string Unescape(const std::string& text)
{
    static const struct { const char* entity; char c; } kEntities[] = {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' },
    };
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        bool replaced = false;
        if (text[i] == '&')
        {
            for (const auto& e : kEntities)
            {
                const size_t length = std::strlen(e.entity);
                if (text.compare(i, length, e.entity) == 0)
                {
                    out += e.c;
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// The value between the double quotes of ` name="..."` in line, or false when it has none.
bool FindAttribute(const std::string& line, const char* name, std::string& value)
{
    const std::string key = std::string(" ") + name + "=\"";
    const size_t start = line.find(key);
    if (start == std::string::npos)
        return false;
    const size_t begin = start + key.size();
    const size_t end = line.find('"', begin);
    if (end == std::string::npos)
        return false;
    value = line.substr(begin, end - begin);
    return true;
}

// A whole decimal integer (no sign other than '-', no trailing characters).
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L)
        return false;
    value = int(parsed);
    return true;
}

// Exactly count comma-separated numbers.
bool ParseComponents(const std::string& text, int count, float out[4])
{
    size_t begin = 0;
    for (int c = 0; c < count; ++c)
    {
        const size_t comma = text.find(',', begin);
        const bool last = c == count - 1;
        if (last != (comma == std::string::npos))
            return false;
        const std::string part = text.substr(begin, last ? std::string::npos : comma - begin);
        if (part.empty())
            return false;
        char* end = nullptr;
        out[c] = std::strtof(part.c_str(), &end);
        if (*end != '\0')
            return false;
        begin = comma + 1;
    }
    return true;
}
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
            AppendEscaped(text, input.name.c_str());
            std::snprintf(number, sizeof(number), "\" uid=\"%u\" type=\"%d\" value=\"", unsigned(input.internalIdentifier),
                          input.internalType);
            text += number;
            const int components = input.internalType == kImageInternalType ? 0 : GetSubstanceComponentCount(input.internalType);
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

void ProceduralMaterial::SetPreset(const char* text)
{
    if (text == nullptr)
        return;
    std::vector<std::string> lines;
    for (const char* c = text;;)
    {
        const char* end = std::strchr(c, '\n');
        std::string line = end != nullptr ? std::string(c, end) : std::string(c);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == nullptr)
            break;
        c = end + 1;
    }
    if (lines[0].find("formatversion=\"1.0\"") == std::string::npos)
        return;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.find("/sbspreset") != std::string::npos)
            break;
        if (line.find("presetinput") == std::string::npos)
            continue;
        std::string identifier, typeText, valueText;
        int type = 0;
        if (!FindAttribute(line, "identifier", identifier) || !FindAttribute(line, "type", typeText) ||
            !FindAttribute(line, "value", valueText) || !ParseInt(typeText, type))
            continue;
        identifier = Unescape(identifier);
        if (identifier == "$normalformat" || identifier == "$outputsize")
            continue;
        int components = 0;
        {
            Mutex::AutoLock inputsLock(GetInputsLock());
            const SubstanceInput* input = FindInput(identifier.c_str());
            if (input == nullptr || input->internalType != type || type == kImageInternalType)
                continue;
            components = GetSubstanceComponentCount(type);
        }
        float value[4] = { 0, 0, 0, 0 };
        if (components == 0 || !ParseComponents(valueText, components, value))
            continue;
        SetProceduralVector(identifier.c_str(), value);
    }
}
