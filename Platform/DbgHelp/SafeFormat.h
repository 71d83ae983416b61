#pragma once
// A printf-style formatter that may run inside a signal handler: no allocation, no locks, no
// locale. It knows the conversions the crash report uses: %d %i %u %x %X %c %s %p %% with the
// flags '-' and '0', a field width, and the length modifiers l, ll and z.
#include <cstdarg>
#include <cstddef>

// Formats into out (size bytes, always terminated when size > 0). Returns the length written,
// which is cut to size - 1 when the text does not fit.
size_t SafeFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t SafeFormatV(char* out, size_t size, const char* format, va_list arguments);

// Writes the whole text to the file descriptor, retrying after interrupted or short writes.
// False when the descriptor refused it.
bool SafeWriteAll(int fd, const void* data, size_t size);
// Writes a terminated text.
bool SafeWriteText(int fd, const char* text);
// Copies the terminated text into out (size bytes, always terminated when size > 0, cut when
// longer). Returns the length copied.
size_t SafeCopyText(char* out, size_t size, const char* text);
// The part of a path after its last '/'.
const char* SafeLastPathComponent(const char* path);
