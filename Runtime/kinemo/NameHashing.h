#pragma once
// Name IDs of the Kinemo runtime: the CRC-32 of a name. Safe on any thread once
// BuildCrc32Table has run.
#include <cstddef>
#include <cstdint>

// Prepares the hashing table; calling it again gives the same table.
void BuildCrc32Table();
// CRC-32 of the bytes before the terminating zero; 0 for null.
uint32_t CRC32OfCString(const char* text);
// The ID of a managed name given as its UTF-16 code units (null units: a null string, 0).
// All-ASCII names hash their units, U+0000 included; others hash their UTF-8 bytes up to the
// first zero byte. The 32-bit value comes back as a signed int.
int StringToHash(const uint16_t* units, size_t length);
