#include "Runtime/Misc/ReproductionLogStream.h"
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ReproductionLogServices s_ReproductionLogServices;
}

void SetReproductionLogServices(const ReproductionLogServices& services) { s_ReproductionLogServices = services; }
const ReproductionLogServices& GetReproductionLogServices() { return s_ReproductionLogServices; }

namespace
{
// q rounded down in single precision: negative values step below before truncation.
long long FloorOfSingle(float q)
{
    return q >= 0.0f ? (long long)(q) : (long long)(float(q - 0.99999994f));
}

// A quantised value fits the integer form (NaN and out-of-range values count as 0).
long long ClampedFloor(float q, long long limit)
{
    if (!(q > -float(limit) && q < float(limit)))
        return 0;
    return FloorOfSingle(q);
}

const long long kIntLimit = 2147483647LL;
const long long kInt64Limit = 9000000000000000000LL;
}

void WriteReproductionFloat(std::ostream& out, float& value)
{
    const int n = int(ClampedFloor(float(value * 1000.0f) + 0.5f, kIntLimit));
    out << n;
    value = float(n) / 1000.0f;
}

void WriteReproductionDouble(std::ostream& out, double& value)
{
    const int n = int(ClampedFloor(float(value * 1000.0) + 0.5f, kIntLimit));
    out << n;
    value = double(n) / 1000.0;
}

bool ReadReproductionDouble(std::istream& in, double& value)
{
    int n = 0;
    if (!(in >> n))
        return false;
    value = double(n) / 1000.0;
    return true;
}

void WriteReproductionRealtime(std::ostream& out, double& value)
{
    const long long n = ClampedFloor(float(value * 1000000.0) + 0.5f, kInt64Limit);
    out << n;
    value = double(n) / 1000000.0;
}

bool ReadReproductionRealtime(std::istream& in, double& value)
{
    long long n = 0;
    if (!(in >> n))
        return false;
    value = double(n) / 1000000.0;
    return true;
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
    // Every byte is at least a blank and a digit: a length the rest of the stream cannot
    // hold is damage, refused before anything is read.
    const std::streampos here = in.tellg();
    if (here != std::streampos(-1) && length > 0)
    {
        in.seekg(0, std::ios::end);
        const std::streamoff left = in.tellg() - here;
        in.seekg(here);
        if (left < std::streamoff(length) * 2)
            return false;
    }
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
    const int frame = s_ReproductionLogServices.getFrameCount != nullptr ? s_ReproductionLogServices.getFrameCount() : 0;
    DebugStringToFile(Format("%s\nFrame: %d", message, frame), 0, __FILE__, __LINE__, kError);
    DebugStringToFile("Aborting Reproduction playback", 0, __FILE__, __LINE__, kLog);
    if (s_ReproductionLogServices.exitProcess != nullptr)
        s_ReproductionLogServices.exitProcess(1);
    else
        std::exit(1);
}
