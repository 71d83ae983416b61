#include "Runtime/Network/Peer/StringCompressor.h"
#include <cstring>
#include "Runtime/Network/Peer/BitStream.h"

// 31 characters of short English texts and identifiers, most frequent first; the 32nd slot
// (the terminator) is the escape code.
const char kStringCompressorAlphabet[32] = " etaoinsrhldcumfpgwybvkPRC_.012";

namespace
{
constexpr uint8_t kStringCompressorEscape = 31;

int StringCompressorCodeOf(char c)
{
    for (int i = 0; i < kStringCompressorEscape; ++i)
        if (kStringCompressorAlphabet[i] == c)
            return i;
    return -1;
}
}

namespace StringCompressor
{
void EncodeString(const char* text, BitStream& output, size_t maxChars)
{
    size_t count = text != nullptr ? std::strlen(text) : 0;
    if (count > maxChars)
        count = maxChars;
    if (count > 0xFFFF)
        count = 0xFFFF;
    output.WriteUInt16(uint16_t(count));
    for (size_t i = 0; i < count; ++i)
    {
        const int code = StringCompressorCodeOf(text[i]);
        if (code >= 0)
        {
            const uint8_t value = uint8_t(code);
            output.WriteBits(&value, 5);
        }
        else
        {
            output.WriteBits(&kStringCompressorEscape, 5);
            output.WriteUInt8(uint8_t(text[i]));
        }
    }
}

bool DecodeString(EngineString& output, BitStream& input, size_t maxChars)
{
    output.clear();
    uint16_t count = 0;
    // Every character takes at least 5 bits: a count the stream cannot hold is refused before
    // anything is reserved for it.
    if (!input.ReadUInt16(count) || count > maxChars || size_t(count) * 5 > input.GetNumberOfUnreadBits())
        return false;
    output.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t code = 0;
        if (!input.ReadBits(&code, 5))
            break;
        char c;
        if (code == kStringCompressorEscape)
        {
            uint8_t raw = 0;
            if (!input.ReadUInt8(raw) || raw == 0)
                break;
            c = char(raw);
        }
        else
            c = kStringCompressorAlphabet[code];
        output.push_back(c);
    }
    if (output.size() != count)
    {
        output.clear();
        return false;
    }
    return true;
}
}
