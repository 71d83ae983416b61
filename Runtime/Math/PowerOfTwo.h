#pragma once
#include <cstdint>

// The next power of two of v (v itself when it is one; 0 for 0).
inline int RoundUpToPowerOfTwo(int v)
{
    uint32_t x = uint32_t(v) - 1u;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return int(x + 1u);
}
