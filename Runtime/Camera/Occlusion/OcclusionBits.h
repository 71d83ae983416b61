#pragma once
#include <cstdint>

// Bit i of a set packed into 32-bit words (cells and portals already visited by a traversal).
inline bool TestBit(const uint32_t* bits, uint32_t i) { return ((bits[i >> 5] >> (i & 31)) & 1) != 0; }
inline void SetBit(uint32_t* bits, uint32_t i) { bits[i >> 5] |= 1u << (i & 31); }

// Set bits of v, without the library call plain SSE2 builds make for a popcount.
inline uint32_t CountBits32(uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}
