#pragma once
// CRC-32 (ISO-HDLC / IEEE 802.3 / zlib): reflected polynomial 0xEDB88320, initial
// value 0xFFFFFFFF, final complement. Safe to call from any thread.
#include <cstddef>
#include <cstdint>

inline uint32_t BeginCRC32() { return 0xFFFFFFFFu; }
// Running value after the bytes; chain calls over consecutive pieces of data.
uint32_t UpdateCRC32(uint32_t crc, const void* bytes, size_t length);
// The checksum: complement of the running value.
inline uint32_t FinishCRC32(uint32_t crc) { return ~crc; }
