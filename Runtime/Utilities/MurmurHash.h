#pragma once
// MurmurHash64A: the 64-bit MurmurHash2 variant. Results are the same on every platform.
#include <cstddef>
#include <cstdint>

uint64_t MurmurHash64A(const void* bytes, size_t length, uint64_t seed);
