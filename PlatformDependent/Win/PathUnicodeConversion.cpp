#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Misc/UTF8.h"
#include <cstring>

namespace
{
// Units of the UTF-8 text, or -1 when it is illegal or needs more than capacity units.
int ConvertUnits(const char* utf8, int length, char16_t* buffer, int capacity)
{
    UTF16Array units(size_t(length > 0 ? length : 0));
    int written = 0;
    if (!ConvertUTF8toUTF16(utf8, length, units.data(), &written) || written > capacity)
        return -1;
    for (int i = 0; i < written; ++i)
        buffer[i] = char16_t(units[size_t(i)]);
    return written;
}
}

int ConvertUTF8ToWideChars(const char* utf8, char16_t* buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    const int n = ConvertUnits(utf8, int(std::strlen(utf8)), buffer, capacity - 1);
    buffer[n < 0 ? 0 : n] = 0;
    return n < 0 ? 0 : n;
}

void ConvertUTF8ToWideString(const char* utf8, int length, WideString& wide)
{
    wide.assign(size_t(length > 0 ? length : 0), char16_t(0));
    const int n = length > 0 ? ConvertUnits(utf8, length, &wide[0], length) : 0;
    wide.resize(n < 0 ? 0 : size_t(n));
}

EngineString ConvertWideToUTF8(const WideString& wide)
{
    UTF16Array units(wide.begin(), wide.end());
    EngineString utf8;
    ConvertUTF16ToUTF8String(units, utf8);
    return utf8;
}

WideString ConvertToWindowsPath(const EngineString& path)
{
    WideString wide;
    ConvertUTF8ToWideString(path.data(), int(path.size()), wide);
    for (char16_t& c : wide)
        if (c == u'/')
            c = u'\\';
    return wide;
}

bool ConvertToWindowsPathBuffer(const EngineString& path, char16_t* buffer, int capacity)
{
    if (capacity <= 0)
        return false;
    const int n = ConvertUnits(path.data(), int(path.size()), buffer, capacity - 1);
    if (n < 0)
    {
        buffer[0] = 0;
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (buffer[i] == u'/')
            buffer[i] = u'\\';
    buffer[n] = 0;
    return true;
}

EngineString ConvertFromWindowsPath(const WideString& path)
{
    EngineString utf8 = ConvertWideToUTF8(path);
    for (char& c : utf8)
        if (c == '\\')
            c = '/';
    return utf8;
}

bool FitsWindowsPathBuffer(const EngineString& path)
{
    // A UTF-8 path never has fewer bytes than UTF-16 units, so short paths need no conversion.
    if (path.size() < size_t(kMaxPathWideChars))
        return true;
    UTF16Array units(path.size());
    int written = 0;
    return ConvertUTF8toUTF16(path.data(), int(path.size()), units.data(), &written) && written < kMaxPathWideChars;
}
