#pragma once
// Byte-order reversal of 1-, 2-, 4- and 8-byte values (an 8-byte value is
// reversed as one 64-bit quantity).
#include <cstdint>
#include <cstring>

inline void SwapEndianBytes(uint16_t& v) { v = uint16_t((v >> 8) | (v << 8)); }
inline void SwapEndianBytes(uint32_t& v) { v = __builtin_bswap32(v); }
inline void SwapEndianBytes(uint64_t& v) { v = __builtin_bswap64(v); }

// Any trivially copyable value of 1, 2, 4 or 8 bytes.
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "basic value width");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t u; std::memcpy(&u, &value, 2); SwapEndianBytes(u); std::memcpy(&value, &u, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t u; std::memcpy(&u, &value, 4); SwapEndianBytes(u); std::memcpy(&value, &u, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t u; std::memcpy(&u, &value, 8); SwapEndianBytes(u); std::memcpy(&value, &u, 8);
    }
}
