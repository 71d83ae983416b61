#include "Platform/Win32/Modules.h"
#include <dlfcn.h>
#include <cstring>
#include <strings.h>
#include "Platform/Win32/GLESEGLLayer.h"
#include "Platform/Win32/Shell.h"
#include "Platform/Win32/SystemQueries.h"
#include "Platform/Win32/XInput.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/UTF8.h"

struct Win32Module
{
    const ModuleMapEntry* entry; // null for a library opened by its own name
    void* libraries[4];
    int libraryCount;
};

namespace
{
const int kMaxLibraries = 4;

template <typename T> FARPROC Export(T function) { return reinterpret_cast<FARPROC>(function); }

const char* const kGLES1Libraries[] = {"libGLESv1_CM.so.1", "libEGL.so.1", nullptr};
const char* const kGLES2Libraries[] = {"libGLESv2.so.2", nullptr};
const char* const kEGLLibraries[] = {"libEGL.so.1", nullptr};
const ModuleExport kXInputExports[] = {{"XInputGetState", Export(&XInputGetState)}};
const ModuleExport kShellExports[] = {{"ShellExecuteW", Export(&ShellExecuteW)}};
const ModuleExport kKernelExports[] = {{"IsWow64Process", Export(&IsWow64Process)}};

// The Direct3D libraries have no counterpart here: "dxgi.dll", "d3d9.dll" and "d3d11.dll" are absent.
const ModuleMapEntry kLayerModules[] = {
    {"xinput1_3.dll", nullptr, kXInputExports, 1, &OpenXInputModule, &CloseXInputModule},
    {"libGLES_CM.dll", kGLES1Libraries, kGLES1EGLExports, kGLES1EGLExportCount, nullptr, nullptr},
    {"libGLESv2.dll", kGLES2Libraries, nullptr, 0, nullptr, nullptr},
    {"libEGL.dll", kEGLLibraries, kGLES2EGLExports, kGLES2EGLExportCount, nullptr, nullptr},
    {"shell32.dll", nullptr, kShellExports, 1, nullptr, nullptr},
    {"kernel32", nullptr, kKernelExports, 1, nullptr, nullptr},
    {"kernel32.dll", nullptr, kKernelExports, 1, nullptr, nullptr},
    {"dxgi.dll", nullptr, nullptr, 0, nullptr, nullptr},
    {"d3d9.dll", nullptr, nullptr, 0, nullptr, nullptr},
    {"d3d11.dll", nullptr, nullptr, 0, nullptr, nullptr},
};

const ModuleMapEntry* s_Map = kLayerModules;
size_t s_MapSize = sizeof(kLayerModules) / sizeof(kLayerModules[0]);

const ModuleMapEntry* FindEntry(const char* name)
{
    for (size_t i = 0; i < s_MapSize; ++i)
    {
        if (strcasecmp(s_Map[i].name, name) == 0)
            return &s_Map[i];
    }
    return nullptr;
}

void CloseLibraries(Win32Module& module)
{
    for (int i = 0; i < module.libraryCount; ++i)
        dlclose(module.libraries[i]);
    module.libraryCount = 0;
}

HMODULE Fail(Win32Module* module, DWORD error)
{
    CloseLibraries(*module);
    VORNA_DELETE(module, kMemDefault);
    SetLastError(error);
    return nullptr;
}
}

HMODULE LoadLibraryA(const char* name)
{
    if (name == nullptr || name[0] == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Win32Module* module = VORNA_NEW(Win32Module, kMemDefault)();
    module->entry = FindEntry(name);
    module->libraryCount = 0;
    const char* const single[] = {name, nullptr};
    const char* const* libraries = module->entry != nullptr ? module->entry->libraries : single;
    if (module->entry != nullptr && libraries == nullptr && module->entry->exportCount == 0)
        return Fail(module, ERROR_MOD_NOT_FOUND);
    for (int i = 0; libraries != nullptr && i < kMaxLibraries && libraries[i] != nullptr; ++i)
    {
        void* library = dlopen(libraries[i], RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return Fail(module, ERROR_MOD_NOT_FOUND);
        module->libraries[module->libraryCount++] = library;
    }
    if (module->entry != nullptr && module->entry->open != nullptr && !module->entry->open())
        return Fail(module, ERROR_DLL_INIT_FAILED);
    return module;
}

HMODULE LoadLibraryW(const WCHAR* name)
{
    EngineString utf8;
    int length = 0;
    while (name != nullptr && name[length] != 0)
        ++length;
    if (name == nullptr || !ConvertUTF16ToUTF8String(reinterpret_cast<const uint16_t*>(name), length, utf8))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryA(utf8.c_str());
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (module == nullptr || name == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (module->entry != nullptr)
    {
        for (size_t i = 0; i < module->entry->exportCount; ++i)
        {
            if (strcmp(module->entry->exports[i].name, name) == 0)
                return module->entry->exports[i].address;
        }
    }
    for (int i = 0; i < module->libraryCount; ++i)
    {
        if (void* address = dlsym(module->libraries[i], name))
            return reinterpret_cast<FARPROC>(address);
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (module->entry != nullptr && module->entry->close != nullptr)
        module->entry->close();
    CloseLibraries(*module);
    VORNA_DELETE(module, kMemDefault);
    return TRUE;
}

void SetModuleNameMap(const ModuleMapEntry* entries, size_t count)
{
    s_Map = entries != nullptr ? entries : kLayerModules;
    s_MapSize = entries != nullptr ? count : sizeof(kLayerModules) / sizeof(kLayerModules[0]);
}
