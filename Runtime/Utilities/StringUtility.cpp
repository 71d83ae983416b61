/*
 * Implements byte-wise string helpers that keep no state between calls: folding and comparison,
 * conversion between text and numbers, hex and version decoding, splitting, trimming and
 * replacing. Folding goes through the header's single-character ToLower, so the comparisons do not
 * depend on the locale. The C-string parsers rely on the terminating NUL to stop, while
 * SplitString works on a pointer and a length. Several overloads merely convert their arguments
 * and forward to another one.
 */
#include "Runtime/Utilities/StringUtility.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

EngineString ToLower(const EngineString& text)
{
    EngineString result(text);
    for (char& c : result)
        c = ToLower(c);
    return result;
}

bool BeginsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix differs at its NUL, where strncmp stops, so it needs no
    // length check.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool BeginsWithCaseInsensitive(const EngineString& text, const EngineString& prefix)
{
    // This test keeps text[i] in range in the loop below.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ToLower(text[i]) != ToLower(prefix[i]))
            return false;
    return true;
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Bytes from 0x80 up become negative and sort before ASCII: 0xE9 counts as -23.
        const signed char ca = static_cast<signed char>(ToLower(*a));
        const signed char cb = static_cast<signed char>(ToLower(*b));
        if (ca != cb)
            return int(ca) - int(cb);
        if (ca == 0)
            return 0;
    }
}

int StringToInt(const char* text) { return std::atoi(text); }

EngineString IntToString(int value)
{
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof(buffer), "%i", value);
    return EngineString(buffer, size_t(length));
}

EngineString FloatToString(float value, const char* format)
{
    // The special values get fixed spellings whatever the format is; NaN needs isnan because it
    // compares unequal even to itself.
    if (std::isnan(value))
        return "NaN";
    if (value == -INFINITY)
        return "-Infinity";
    if (value == INFINITY)
        return "Infinity";
    char buffer[256];
    // snprintf cuts overlong output at the buffer instead of writing past it.
    int length = std::snprintf(buffer, sizeof(buffer), format, double(value));
    if (length < 0)
        return EngineString();
    // snprintf returns the length the uncut text would have had, so it is brought back to the 255
    // bytes really written.
    if (length >= int(sizeof(buffer)))
        length = int(sizeof(buffer)) - 1;
    return EngineString(buffer, size_t(length));
}

bool IsNumberString(const char* text)
{
    // "-1,5" passes; "1-5" fails because a sign is accepted just at the first byte, and "-" or "."
    // fails for want of a digit.
    bool separatorSeen = false;
    bool digitSeen = false;
    for (const char* p = text; *p != 0; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
            digitSeen = true;
        else if ((c == '+' || c == '-') && p == text)
            continue;
        else if ((c == '.' || c == ',') && !separatorSeen)
            separatorSeen = true;
        else
            return false;
    }
    return digitSeen;
}

bool IsNumberString(const EngineString& text) { return IsNumberString(text.c_str()); }

float ParseSimpleFloat(const char* text, int* outCount)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Digits accumulate in long double and are narrowed to float once, at the return. "-2.5x"
    // gives -2.5 and a count of 4.
    long double value = 0.0L;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0L + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        long double f = 0.1L;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * f;
            f *= 0.1L;
        }
    }
    if (negative)
        value = -value;
    // The count includes a sign or dot even when no digit followed, so a nonzero count does not
    // prove that a number was read.
    if (outCount != nullptr)
        *outCount = int(p - text);
    return float(value);
}

static int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool HexStringToBytes(const char* text, size_t byteCount, void* output)
{
    unsigned char* out = static_cast<unsigned char*>(output);
    for (size_t i = 0; i < byteCount; ++i)
    {
        // The high digit is checked first, so a terminating NUL is never read past.
        const int high = HexDigitValue(text[2 * i]);
        if (high < 0)
            return false;
        const int low = HexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        // "1F" gives 1 << 4 | 15, which is 31.
        out[i] = static_cast<unsigned char>((high << 4) | low);
    }
    return true;
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bits 28-31 / 24-27 major tens / units, 20-23 minor, 16-19 patch, 12-15 release kind
// (d 2, a 4, b 6, f or r 8), 8-11 / 4-7 / 0-3 the build number's three digits.
int VersionStringToNumber(const char* text)
{
    // The first byte is stepped over unconditionally below, so empty text has to leave here or the
    // parse would read past the NUL.
    if (*text == 0)
        return 0;
    const char* p = text;
    int major = *p++ - '0';
    if (IsDigit(*p))
        major = major * 10 + (*p++ - '0');
    int minor = 0, patch = 0, build = 0;
    // Text without a suffix counts as a release: "4.2.0" packs into 0x04208000.
    char release = 'r';
    // Minor takes a single byte, so p moves over the dot and that byte together; testing p[1]
    // keeps p from passing the terminator. Patch works the same way.
    if (p[0] == '.' && p[1] != 0)
    {
        minor = p[1] - '0';
        p += 2;
    }
    if (p[0] == '.' && p[1] != 0)
    {
        patch = p[1] - '0';
        p += 2;
    }
    if (*p != 0)
    {
        release = *p++;
        for (int i = 0; i < 3 && IsDigit(*p); ++i)
            build = build * 10 + (*p++ - '0');
    }
    // With the version digits equal, the kind decides which number is larger: "4.2.0b1" gives
    // 0x04206001, below 0x04208001 for "4.2.0f1". An unknown letter leaves 0, below the named
    // kinds.
    int kind = 0;
    switch (ToLower(release))
    {
        case 'd': kind = 2; break;
        case 'a': kind = 4; break;
        case 'b': kind = 6; break;
        case 'f': case 'r': kind = 8; break;
        default: break;
    }
    major %= 100;
    minor %= 10;
    patch %= 10;
    build %= 1000;
    // Each field is masked to its four bits, so non-digit bytes cannot spill into the neighbouring fields.
    const unsigned packed = (unsigned(major / 10) & 0xF) << 28 | (unsigned(major % 10) & 0xF) << 24 |
                            (unsigned(minor) & 0xF) << 20 | (unsigned(patch) & 0xF) << 16 | unsigned(kind) << 12 |
                            (unsigned(build / 100) & 0xF) << 8 | (unsigned(build / 10 % 10) & 0xF) << 4 |
                            (unsigned(build % 10) & 0xF);
    return int(packed);
}

EngineString ConcatCStrings(const char* a, const char* b)
{
    const size_t lengthA = std::strlen(a), lengthB = std::strlen(b);
    EngineString result;
    result.reserve(lengthA + lengthB);
    result.append(a, lengthA);
    result.append(b, lengthB);
    return result;
}

EngineString Trim(const EngineString& text, const EngineString& characters)
{
    const size_t first = text.find_first_not_of(characters);
    if (first == EngineString::npos)
        return EngineString();
    // At least one byte lies outside the set here, so last is valid and not before first.
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

EngineStringVector SplitString(const char* begin, size_t length, char delimiter)
{
    EngineStringVector pieces;
    const char* end = begin + length;
    size_t count = 0;
    // Counting first lets the vector reserve once. A piece ends at a non-delimiter followed by the
    // delimiter or the end, so "a,,b" split at ',' counts 2.
    for (const char* p = begin; p != end; ++p)
        if (*p != delimiter && (p + 1 == end || p[1] == delimiter))
            ++count;
    pieces.reserve(count);
    const char* p = begin;
    while (p != end)
    {
        const char* q = static_cast<const char*>(std::memchr(p, delimiter, size_t(end - p)));
        if (q == nullptr)
            q = end;
        // q equals p when a delimiter stands at p itself, which would make an empty piece.
        if (q != p)
            pieces.emplace_back(p, q);
        // After the last piece q is already end; going on to q + 1 would jump over the loop's stop
        // condition.
        p = q == end ? end : q + 1;
    }
    return pieces;
}

EngineStringVector SplitString(const EngineString& text, char delimiter)
{
    return SplitString(text.data(), text.size(), delimiter);
}

// search and replacement are read by reference while text changes, so neither may be the same
// object as text.
void ReplaceString(EngineString& text, const EngineString& search, const EngineString& replacement, size_t start)
{
    // An empty search string matches at every position, and the loop would not end.
    if (search.empty())
        return;
    size_t position = text.find(search, start);
    while (position != EngineString::npos)
    {
        text.replace(position, search.size(), replacement);
        // Going on behind the inserted text lets the loop finish when the replacement contains the
        // search string: "a" to "aa" turns "aba" into "aabaa".
        position = text.find(search, position + replacement.size());
    }
}

void ReplaceString(EngineString& text, const EngineString& search, const char* replacement)
{
    ReplaceString(text, search, EngineString(replacement), 0);
}
