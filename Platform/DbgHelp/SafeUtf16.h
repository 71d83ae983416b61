#pragma once
// UTF-8 to UTF-16 little-endian by hand, into a caller's buffer (signal-safe).
#include <cstddef>

// Converts the terminated UTF-8 text; an invalid or cut sequence becomes U+FFFD. Returns the
// number of bytes written to out (never more than size; a unit that does not fit ends the text).
size_t ConvertUtf8ToUtf16LEBytes(const char* text, unsigned char* out, size_t size);
