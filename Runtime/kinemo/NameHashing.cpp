/*
 * Turns names into 32-bit IDs by feeding their bytes to a begin, update, finish CRC chain. C
 * strings go through in one update. UTF-16 names are first turned into UTF-8 in a 256-byte stack
 * buffer, which is flushed whenever it runs short. A name without zero characters therefore gets
 * the same ID from its UTF-16 units as from its UTF-8 C string.
 */
#include "Runtime/kinemo/NameHashing.h"
#include <cstring>
#include "Runtime/Utilities/CRC32.h"

// The hash goes through the core's CRC-32, whose table is built once per process by zlib;
// the Kinemo runtime keeps no second table.
void BuildCrc32Table()
{
    static const char kProbe = 0;
    (void)UpdateCRC32(BeginCRC32(), &kProbe, 1);
}

uint32_t CRC32OfCString(const char* text)
{
    if (text == nullptr)
        return 0;
    return FinishCRC32(UpdateCRC32(BeginCRC32(), text, std::strlen(text)));
}

namespace
{
// Appends the UTF-8 form of one code point; stops the hash input at a zero code point.
size_t NameHashingEncodeUtf8(uint32_t c, unsigned char* out)
{
    // The code point's size picks the length, one to four bytes. For example, 0xE9 takes the
    // second branch and becomes C3 A9.
    if (c < 0x80)
    {
        out[0] = (unsigned char)c;
        return 1;
    }
    if (c < 0x800)
    {
        out[0] = (unsigned char)(0xC0 | (c >> 6));
        out[1] = (unsigned char)(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000)
    {
        out[0] = (unsigned char)(0xE0 | (c >> 12));
        out[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = (unsigned char)(0xF0 | (c >> 18));
    out[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (c & 0x3F));
    return 4;
}
}

int StringToHash(const uint16_t* units, size_t length)
{
    if (units == nullptr)
        return 0;
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = units[i] <= 127;

    uint32_t crc = BeginCRC32();
    unsigned char buffer[256];
    size_t used = 0;
    if (ascii)
    {
        // An ASCII unit is its own UTF-8 byte, so no encoding is needed and the buffer can be
        // filled to its last byte before a flush.
        for (size_t i = 0; i < length; ++i)
        {
            buffer[used++] = (unsigned char)units[i];
            if (used == sizeof(buffer))
            {
                crc = UpdateCRC32(crc, buffer, used);
                used = 0;
            }
        }
    }
    else
    {
        for (size_t i = 0; i < length; ++i)
        {
            uint32_t c = units[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra increment skips the low half, which would otherwise be hashed again as
                // U+FFFD.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
                ++i;
            }
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD; // a lone surrogate has no UTF-8 form
            if (c == 0)
                break;
            // One code point needs up to 4 bytes, so the flush comes before encoding while fewer
            // than 4 are free.
            if (used + 4 > sizeof(buffer))
            {
                crc = UpdateCRC32(crc, buffer, used);
                used = 0;
            }
            used += NameHashingEncodeUtf8(c, buffer + used);
        }
    }
    crc = UpdateCRC32(crc, buffer, used);
    return int32_t(FinishCRC32(crc));
}
