#pragma once
#include <cstdint>

// Bit i of a set packed into 32-bit words (cells and portals already visited by a traversal).
inline bool TestBit(const uint32_t* bits, uint32_t i) { return ((bits[i >> 5] >> (i & 31)) & 1) != 0; }
inline void SetBit(uint32_t* bits, uint32_t i) { bits[i >> 5] |= 1u << (i & 31); }
