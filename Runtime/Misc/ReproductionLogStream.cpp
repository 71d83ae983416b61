#include "Runtime/Misc/ReproductionLogStream.h"
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ReproductionLogServices s_Services;
}

void SetReproductionLogServices(const ReproductionLogServices& services) { s_Services = services; }
const ReproductionLogServices& GetReproductionLogServices() { return s_Services; }

void WriteReproductionFloat(std::ostream& out, float& value)
{
    const float q = float(value * 1000.0f) + 0.5f;
    const int n = q >= 0.0f ? int(q) : int(q - 0.99999994f);
    out << n;
    value = float(n) / 1000.0f;
}

bool ReadReproductionFloat(std::istream& in, float& value)
{
    int n = 0;
    if (!(in >> n))
        return false;
    value = float(n) / 1000.0f;
    return true;
}

void WriteReproductionString(std::ostream& out, const EngineString& text)
{
    out << int(text.size());
    for (char c : text)
        out << ' ' << int(static_cast<signed char>(c));
    out << '\n';
    out.flush();
}

bool ReadReproductionString(std::istream& in, EngineString& text)
{
    text.clear();
    int length = 0;
    if (!(in >> length) || length < 0)
        return false;
    // Byte by byte: a damaged length costs no allocation beyond what the stream holds.
    for (int i = 0; i < length; ++i)
    {
        int byte = 0;
        if (!(in >> byte))
            return false;
        text.push_back(char(byte & 0xFF));
    }
    return true;
}

bool ReadReproductionTag(const char* tag, std::istream& in)
{
    if (!in)
        return false;
    const std::streampos start = in.tellg();
    EngineString token;
    if (in >> token && token == tag)
        return true;
    in.clear();
    if (start != std::streampos(-1))
        in.seekg(start);
    return false;
}

bool ReadReproductionTagOrAbort(const char* tag, std::istream& in)
{
    if (ReadReproductionTag(tag, in))
        return true;
    AbortReproduction(Format("Failed to read: %s", tag).c_str());
    return false;
}

void AbortReproduction(const char* message)
{
    const int frame = s_Services.getFrameCount != nullptr ? s_Services.getFrameCount() : 0;
    DebugStringToFile(Format("%s\nFrame: %d", message, frame), 0, __FILE__, __LINE__, kError);
    DebugStringToFile("Aborting Reproduction playback", 0, __FILE__, __LINE__, kLog);
    if (s_Services.exitProcess != nullptr)
        s_Services.exitProcess(1);
    else
        std::exit(1);
}
