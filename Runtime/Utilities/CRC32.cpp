#include "Runtime/Utilities/CRC32.h"
#include <cstdlib>

namespace
{
// Built once on first use (threads arriving meanwhile wait on the static guard); never freed.
const uint32_t* GetCRC32Table()
{
    static const uint32_t* const table = [] {
        uint32_t* t = static_cast<uint32_t*>(std::malloc(256 * sizeof(uint32_t)));
        if (t == nullptr)
            std::abort();
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k)
                r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}
}

uint32_t UpdateCRC32(uint32_t crc, const void* bytes, size_t length)
{
    const uint32_t* table = GetCRC32Table();
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFF];
    return crc;
}
