#pragma once
// Optional libraries looked up by name at run time, over the dynamic loader. A library that
// does not exist here (the platform's own system libraries) gives null, and callers fall back.
#include "Platform/Win32/Win32Types.h"

typedef void* HMODULE;
typedef void (*FARPROC)();

// Null when the library cannot be loaded.
HMODULE LoadLibraryA(const char* name);
// Null when the library has no such symbol.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
