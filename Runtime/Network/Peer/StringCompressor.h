#pragma once
// StringCompressor: short texts (RPC names, host names) in few bits.
//
// Bit form: the character count as a 16-bit big-endian integer, then one code per character:
// a 5-bit index 0-30 into kStringCompressorAlphabet for the 31 frequent characters, or the
// 5-bit escape 31 followed by the character's 8 bits. Text holds no NUL character.
#include <cstddef>
#include "Runtime/Utilities/EngineString.h"

class BitStream;

extern const char kStringCompressorAlphabet[32];

namespace StringCompressor
{
// The longest text written or accepted unless the caller says otherwise.
constexpr size_t kDefaultMaxChars = 4096;

// Writes at most maxChars characters of text (the rest is cut off).
void EncodeString(const char* text, BitStream& output, size_t maxChars = kDefaultMaxChars);
// Reads one text; false (output empty, read position wherever the fault was found) when the
// count exceeds maxChars, the bits run out or a character decodes to NUL.
bool DecodeString(EngineString& output, BitStream& input, size_t maxChars = kDefaultMaxChars);
}
