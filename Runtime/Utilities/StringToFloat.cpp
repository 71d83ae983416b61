/*
 * Scans for the end of the plain decimal form, then lets std::from_chars convert just that range,
 * so an exponent stays outside it.
 */
#include "Runtime/Utilities/StringToFloat.h"
#include <charconv>
#include <cstring>

float StringToFloat(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    const char* end = text;
    if (*end == '-')
        ++end;
    while (*end >= '0' && *end <= '9')
        ++end;
    if (*end == '.')
    {
        ++end;
        while (*end >= '0' && *end <= '9')
            ++end;
    }
    float value = 0.0f;
    const std::from_chars_result r = std::from_chars(text, end, value, std::chars_format::fixed);
    // A value outside float's range also gives 0.
    return r.ec == std::errc() ? value : 0.0f;
}
