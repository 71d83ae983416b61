#pragma once
// printf-style formatting into engine strings, and byte sizes for messages.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

// Formats into a 10240-byte stack buffer (output cut to 10239 characters), then copies into the result.
EngineString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString VFormat(const char* format, va_list args);
// The C runtime's vsnprintf, unchanged.
int FormatIntoBuffer(char* buffer, size_t bufferSize, const char* format, va_list args);
// "512 B", "0.5 KB", "1.3 MB", "0.50 GB"; "Unknown" for a negative count. Units switch at 512 of the unit.
EngineString FormatBytes(int64_t bytes);
