#include "Runtime/Utilities/GUID.h"
#include <sys/random.h>
#include <cerrno>
#include "Runtime/Utilities/LogAssert.h"

bool GenerateGUID(GUID& guid)
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes))
    {
        ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ErrorString("Failed to generate a GUID: the system random source is unavailable");
            guid = GUID{{0, 0, 0, 0}};
            return false;
        }
        got += size_t(n);
    }
    // Mark the bytes as a random (version 4, variant 1) identifier, as system GUID generators do.
    bytes[7] = (bytes[7] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    for (int w = 0; w < 4; ++w)
        guid.data[w] = uint32_t(bytes[w * 4]) | uint32_t(bytes[w * 4 + 1]) << 8 | uint32_t(bytes[w * 4 + 2]) << 16 |
                       uint32_t(bytes[w * 4 + 3]) << 24;
    return true;
}

void GUIDToHexDigits(const GUID& guid, char* buffer)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            buffer[i * 8 + k] = kDigits[(guid.data[i] >> (4 * k)) & 0xF];
}

EngineString GUIDToString(const GUID& guid)
{
    char buffer[32];
    GUIDToHexDigits(guid, buffer);
    return EngineString(buffer, sizeof(buffer));
}
