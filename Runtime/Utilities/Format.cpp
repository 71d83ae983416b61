#include "Runtime/Utilities/Format.h"
#include <cstdio>

namespace { enum { kFormatBufferSize = 10240 }; }

int FormatIntoBuffer(char* buffer, size_t bufferSize, const char* format, va_list args)
{
    return std::vsnprintf(buffer, bufferSize, format, args);
}

EngineString VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (length < 0)
        return EngineString();
    if (length >= int(sizeof(buffer)))
        length = int(sizeof(buffer)) - 1;
    return EngineString(buffer, size_t(length));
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
