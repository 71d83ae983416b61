#pragma once
// Machine and user queries of the platform stand-in: memory, language, computer name, version,
// the per-thread COM mark, GUIDs and message formatting from a template.
#include <cstddef>
#include <cstdint>
#include "Platform/Win32/HResult.h"
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"

struct MEMORYSTATUSEX
{
    DWORD dwLength; // set by the caller to sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    uint64_t ullTotalPhys;
    uint64_t ullAvailPhys;
};
// Total and available physical memory (sysinfo); FALSE when dwLength is wrong or the query fails.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
// Tests replace the answer (called with a checked record); null restores the system's.
typedef BOOL (*MemoryStatusQueryFn)(MEMORYSTATUSEX* status);
void SetMemoryStatusQuery(MemoryStatusQueryFn query);

// The text caret's blink period in milliseconds: the desktop's default of 500 (this system keeps
// no such setting).
UINT GetCaretBlinkTime();

// The Windows folder into buffer (size characters); its length, or 0 when there is none, as on
// this system (no Windows folder exists here).
UINT GetWindowsDirectoryA(char* buffer, UINT size);

// The user's language: primary ID in the low 10 bits, sublanguage 1, from the first of LC_ALL,
// LC_MESSAGES and LANG that is set. ISO 639 codes map to their primary IDs ("hr", "sr" and
// "bs" share 0x1A; "nb", "nn" and "no" 0x14); "C", "POSIX", unset and empty give English.
// An unknown code gives primary ID 0 (neutral).
WORD GetUserDefaultLangID();
// The primary ID of one locale text ("de_DE.UTF-8" gives 0x07).
WORD LanguageIDFromLocaleName(const char* locale);

// The host name as UTF-16 into buffer; *size is the capacity in, the length out. FALSE when the
// host name cannot be read or does not fit.
BOOL GetComputerNameW(WCHAR* buffer, DWORD* size);
// Tests replace the host-name source (gethostname's contract); null restores it.
typedef int (*HostNameQueryFn)(char* name, size_t size);
void SetHostNameQuery(HostNameQueryFn query);

enum : DWORD { VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2, VER_PLATFORM_WIN32_CE = 3,
               VER_PLATFORM_LINUX = 0x100 };
struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
// This platform reports VER_PLATFORM_LINUX: the kernel release's major, minor and patch numbers,
// and os-release's PRETTY_NAME as the service-pack text. FALSE when the size field is wrong.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// Tests replace the answer; null restores the system's.
typedef BOOL (*VersionQueryFn)(OSVERSIONINFOA* info);
void SetVersionQuery(VersionQueryFn query);

// A 64-bit process: never a 32-bit process on a 64-bit system.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);
// Tests replace the answer; null restores the system's.
typedef BOOL (*Wow64QueryFn)(BOOL* wow64);
void SetWow64Query(Wow64QueryFn query);
HANDLE GetCurrentProcess();

// Marks COM initialised on the calling thread (S_FALSE when it already was); each successful
// call is paired with CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
bool IsCoInitializedOnThisThread();

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
// A random (version 4) GUID from getrandom; E_FAIL when no random bytes are available.
HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with its terminator (39 characters); 0 when capacity < 39.
int StringFromGUID2(const GUID& guid, WCHAR* buffer, int capacity);

enum : DWORD { FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100, FORMAT_MESSAGE_FROM_STRING = 0x400 };
// Only FORMAT_MESSAGE_FROM_STRING with FORMAT_MESSAGE_ALLOCATE_BUFFER: inserts "%N!s!" (a string)
// and "%N!u!" (an unsigned number) from arguments (N from 1), "%%" is a percent sign. *buffer
// receives a block freed with LocalFree. Returns the characters written; 0 for an unknown
// insert, an index past count or other flags.
DWORD FormatMessageA(DWORD flags, const char* source, DWORD messageId, DWORD languageId, char** buffer,
                     DWORD size, const uintptr_t* arguments, DWORD count);
void* LocalFree(void* block);
