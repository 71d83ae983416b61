#include "Platform/Win32/Module.h"
#include <dlfcn.h>

HMODULE LoadLibraryA(const char* name)
{
    if (name == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMODULE module = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module) { return module != nullptr && dlclose(module) == 0 ? TRUE : FALSE; }
