#pragma once
// The engine's path form (UTF-8, '/') and the platform's wide form (UTF-16, '\').
#include <string>
#include "Runtime/Utilities/EngineString.h"

typedef std::basic_string<char16_t, std::char_traits<char16_t>, stl_allocator<char16_t, kMemUTF16StringId, 2> >
    WideString;

// Wide characters of a path buffer handed to a file call, the terminating zero included.
enum { kMaxPathWideChars = 1040 };

// Converts NUL-terminated UTF-8 into buffer (capacity characters, terminator included).
// Returns the characters converted; 0 and an empty buffer when the text is illegal or does not fit.
int ConvertUTF8ToWideChars(const char* utf8, char16_t* buffer, int capacity);
// Empty on failure or for zero length.
void ConvertUTF8ToWideString(const char* utf8, int length, WideString& wide);
// UTF-8 of wide text, separators untouched.
EngineString ConvertWideToUTF8(const WideString& wide);
// Every '/' becomes '\'; empty when the path is not legal UTF-8.
WideString ConvertToWindowsPath(const EngineString& path);
// Into a caller buffer; false (and an empty buffer) when it does not fit.
bool ConvertToWindowsPathBuffer(const EngineString& path, char16_t* buffer, int capacity);
// Every '\' becomes '/'.
EngineString ConvertFromWindowsPath(const WideString& path);
// True when the path's wide form fits a kMaxPathWideChars buffer.
bool FitsWindowsPathBuffer(const EngineString& path);
