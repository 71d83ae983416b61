#pragma once
// The registry: keys of typed values under three roots, each root one file in a per-user store
// folder. Every call reads the file; every change rewrites it atomically (a temporary file
// renamed over it) under a lock shared by all processes, so a value is never lost or half
// written, even when a process dies in the middle. Key and value names compare without case.
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

enum : DWORD { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };
enum : DWORD { KEY_QUERY_VALUE = 0x0001, KEY_SET_VALUE = 0x0002, KEY_WOW64_64KEY = 0x0100, KEY_READ = 0x20019,
               KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F, DELETE = 0x10000 };

// Opens an existing key (ERROR_FILE_NOT_FOUND otherwise). Options and the access mask are
// accepted as given; every handle may read and write.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);
// Opens the key, creating it when missing. Key paths with an empty part ("Software\\\\Game", a
// leading or trailing '\') are refused with ERROR_INVALID_PARAMETER.
LONG RegCreateKeyA(HKEY root, const char* subKey, HKEY* result);
// Type and bytes of a value ("" or null: the key's default value). With data null only the
// type and size are given; a too small *size gives ERROR_MORE_DATA and the needed size.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Stores exactly size bytes (a REG_SZ caller includes the terminating zero).
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, const char* name);
LONG RegCloseKey(HKEY key);
// Deletes the key with every key and value below it.
LONG SHDeleteKeyA(HKEY root, const char* subKey);

// The folder of the store files; by default the user data folder's "Vorna/Registry".
// Tests point it at a temporary folder. Not to be changed while other threads use the registry.
void SetRegistryStoreFolder(const EngineString& folder);
EngineString GetRegistryStoreFolder();
