#include "Runtime/Utilities/Format.h"
#include <cstdio>

namespace
{
// Texts are cut to kFormatBufferSize - 1 characters. Most fit kShortFormatBufferSize:
// they are formatted once into that smaller buffer, which keeps the C runtime's
// formatting frames on the stack lines the caller has just used; longer ones are
// formatted again into the full buffer.
enum { kFormatBufferSize = 10240, kShortFormatBufferSize = 512 };

EngineString VFormatLong(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (length < 0)
        return EngineString();
    if (length >= int(sizeof(buffer)))
        length = int(sizeof(buffer)) - 1;
    return EngineString(buffer, size_t(length));
}
}

int FormatIntoBuffer(char* buffer, size_t bufferSize, const char* format, va_list args)
{
    return std::vsnprintf(buffer, bufferSize, format, args);
}

EngineString VFormat(const char* format, va_list args)
{
    char buffer[kShortFormatBufferSize];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (length >= 0 && length < int(sizeof(buffer)))
    {
        va_end(again);
        return EngineString(buffer, size_t(length));
    }
    EngineString result = length < 0 ? EngineString() : VFormatLong(format, again);
    va_end(again);
    return result;
}

EngineString Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = VFormat(format, args);
    va_end(args);
    return result;
}

EngineString FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return "Unknown";
    if (bytes < 512)
        return Format("%lld B", (long long)bytes);
    if (bytes < 512 * 1024)
        return Format("%01.1f KB", double(bytes) / 1024.0);
    const int64_t kb = bytes / 1024;
    if (kb < 512 * 1024)
        return Format("%01.1f MB", double(kb) / 1024.0);
    return Format("%01.2f GB", double(kb / 1024) / 1024.0);
}
