#pragma once
// 128-bit identifiers: four 32-bit words, as serialized files store them.
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

struct GUID
{
    uint32_t data[4];

    bool operator==(const GUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const GUID& o) const { return !(*this == o); }
};

// Fills the four words from the system's random source (16 bytes as four
// little-endian words). Returns false, with an error logged and a zero GUID, when
// the system gives no random bytes.
bool GenerateGUID(GUID& guid);
// Writes 32 hex characters (no terminator): each word's eight digits, least significant first.
void GUIDToHexDigits(const GUID& guid, char* buffer);
EngineString GUIDToString(const GUID& guid);
