#include "Runtime/Utilities/CRC32.h"
#include <climits>
#include <zlib.h>

// zlib computes the same checksum with its hardware-tuned routine. It keeps the
// complemented value between calls, so the running value is complemented on the
// way in and out; zlib takes lengths as unsigned int, so longer data goes in pieces.
uint32_t UpdateCRC32(uint32_t crc, const void* bytes, size_t length)
{
    const Bytef* p = static_cast<const Bytef*>(bytes);
    uLong value = ~crc;
    while (length != 0)
    {
        const uInt piece = length > size_t(UINT_MAX) ? UINT_MAX : uInt(length);
        value = crc32(value, p, piece);
        p += piece;
        length -= piece;
    }
    return ~uint32_t(value);
}
