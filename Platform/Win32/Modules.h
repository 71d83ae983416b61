#pragma once
// Libraries loaded by name. Each name the engine asks for is looked up in the layer's module map
// (without regard to ASCII case): a module of the layer itself, whose exports are the layer's own
// functions; one or more system libraries that the name stands for, searched in order; or a name
// that is absent on this platform. Names not in the map are opened with dlopen as given.
#include <cstddef>
#include "Platform/Win32/Win32Types.h"

struct Win32Module;
typedef Win32Module* HMODULE;
typedef void (*FARPROC)();

struct ModuleExport
{
    const char* name;
    FARPROC address;
};

struct ModuleMapEntry
{
    const char* name;
    // System libraries (null-terminated list, or null): all must open for the load to succeed.
    const char* const* libraries;
    // The layer's own exports, looked up before the libraries.
    const ModuleExport* exports;
    size_t exportCount;
    // Run on every load and release of the module (either may be null); false from open fails the load.
    bool (*open)();
    void (*close)();
};
// An entry with neither libraries nor exports is absent: loading it fails with ERROR_MOD_NOT_FOUND.

// Null with ERROR_MOD_NOT_FOUND when the module is absent or a library cannot be opened,
// ERROR_DLL_INIT_FAILED when the layer's module cannot start. Every handle is released once.
HMODULE LoadLibraryA(const char* name);
HMODULE LoadLibraryW(const WCHAR* name);
// Null with ERROR_PROC_NOT_FOUND when no export of the module has the name.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

// Replaces the module map (tests install fakes); null restores the layer's own. The entries must
// outlive their use.
void SetModuleNameMap(const ModuleMapEntry* entries, size_t count);
