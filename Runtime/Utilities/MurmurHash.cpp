/*
 * Hashes a byte range by mixing whole 8-byte words into the state, then the leftover bytes, then a
 * final scramble.
 */
#include "Runtime/Utilities/MurmurHash.h"
#include <cstring>

uint64_t MurmurHash64A(const void* bytes, size_t length, uint64_t seed)
{
    const uint64_t m = 0xC6A4A7935BD1E995ull;
    const int r = 47;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    // The length enters the starting state, so an empty input still gives a result that depends on
    // the seed.
    uint64_t h = seed ^ (uint64_t(length) * m);

    const size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; ++i)
    {
        // Blocks are read as little-endian words whatever the host's byte order.
        uint64_t k = 0;
        for (int b = 7; b >= 0; --b)
            k = (k << 8) | data[i * 8 + b];
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    const unsigned char* tail = data + blocks * 8;
    // Each case falls through to the lower ones: length 13 is one block plus 5 bytes and enters at
    // case 5. The multiply belongs to case 1, so a multiple of 8 skips it.
    switch (length & 7)
    {
        case 7: h ^= uint64_t(tail[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(tail[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(tail[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(tail[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(tail[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(tail[1]) << 8; [[fallthrough]];
        case 1: h ^= uint64_t(tail[0]); h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
