#include "Runtime/Utilities/CRC32.h"
#include <cstdlib>

namespace
{
// table[0] is the classic byte table; table[k][i] advances table[k - 1][i] by one
// more zero byte, so eight input bytes fold in with eight lookups ("slicing by 8").
// Built once on first use (threads arriving meanwhile wait on the static guard); never freed.
typedef uint32_t CRC32Tables[8][256];

const CRC32Tables& GetCRC32Tables()
{
    static const CRC32Tables* const tables = [] {
        CRC32Tables* t = static_cast<CRC32Tables*>(std::malloc(sizeof(CRC32Tables)));
        if (t == nullptr)
            std::abort();
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k)
                r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
            (*t)[0][i] = r;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                (*t)[k][i] = ((*t)[k - 1][i] >> 8) ^ (*t)[0][(*t)[k - 1][i] & 0xFF];
        return t;
    }();
    return *tables;
}
}

uint32_t UpdateCRC32(uint32_t crc, const void* bytes, size_t length)
{
    const CRC32Tables& t = GetCRC32Tables();
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (length >= 8)
    {
        // Bytes are combined explicitly, so the result does not depend on the host's byte order.
        const uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        length -= 8;
    }
    while (length-- != 0)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}
