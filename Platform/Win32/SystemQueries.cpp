/*
 * Answers Win32-style system queries from Linux calls: sysinfo, uname, gethostname, getrandom, the
 * locale variables and os-release. The memory, host name, version and WOW64 queries go through
 * replaceable function pointers shared by the whole process; the memory and version calls check
 * the caller's size field before a replacement sees the record. COM state is merely a nesting
 * count per thread, with no library behind it. FormatMessageA allocates the text it returns, and
 * LocalFree must release it because both use the same memory label.
 */
#include "Platform/Win32/SystemQueries.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include "Platform/Win32/SystemFiles.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// The four pointers are plain process-wide variables read without a lock, so a replacement belongs
// in place before other threads start querying.
VersionQueryFn s_VersionQuery = nullptr;
Wow64QueryFn s_Wow64Query = nullptr;
MemoryStatusQueryFn s_MemoryStatusQuery = nullptr;
HostNameQueryFn s_HostNameQuery = nullptr;
// Counts unbalanced CoInitialize calls on this thread; other threads keep their own count.
thread_local int t_CoInitializeCount = 0;

struct LanguageCode
{
    const char* code;
    WORD primary;
};
// ISO 639-1 codes of the languages the engine names, with their primary language IDs.
const LanguageCode kLanguageCodes[] = {
    {"af", 0x36}, {"ar", 0x01}, {"eu", 0x2D}, {"be", 0x23}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04},
    {"cs", 0x05}, {"da", 0x06}, {"nl", 0x13}, {"en", 0x09}, {"et", 0x25}, {"fo", 0x38}, {"fi", 0x0B},
    {"fr", 0x0C}, {"de", 0x07}, {"el", 0x08}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"id", 0x21},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"lv", 0x26}, {"lt", 0x27}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A},
    {"bs", 0x1A}, {"sk", 0x1B}, {"sl", 0x24}, {"es", 0x0A}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
    {"uk", 0x22}, {"vi", 0x2A},
};

// Fills the record from uname and then os-release. Once the kernel version is known the result is
// TRUE, and a missing or unusable PRETTY_NAME just leaves the text empty.
BOOL SystemVersion(OSVERSIONINFOA* info)
{
    utsname name;
    if (uname(&name) != 0)
        return FALSE;
    unsigned major = 0, minor = 0, patch = 0;
    // Parsing stops at the first character that does not fit and the remaining numbers stay 0:
    // "6.8.0-45-generic" gives 6, 8, 0 and "5.15-custom" gives 5, 15, 0.
    sscanf(name.release, "%u.%u.%u", &major, &minor, &patch);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = patch;
    info->dwPlatformId = VER_PLATFORM_LINUX;
    info->szCSDVersion[0] = 0;
    EngineString release;
    if (!ReadSystemFile("etc/os-release", release) && !ReadSystemFile("usr/lib/os-release", release))
        return TRUE;
    const size_t at = release.find("PRETTY_NAME=");
    // The key counts only at the start of a line, so a longer key that ends in the same letters is
    // not taken for it. Position 0 has no preceding character to test.
    if (at != 0 && (at == EngineString::npos || release[at - 1] != '\n'))
        return TRUE;
    // 12 is the length of "PRETTY_NAME=". If the last line has no line end, find gives npos, the
    // count becomes huge and substr clamps it to the end of the text.
    EngineString value = release.substr(at + 12, release.find('\n', at) - at - 12);
    // Strips one matching pair of quotes. The size test keeps a lone quote, which is its own front
    // and back, from making size() - 2 wrap around.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // strncpy writes no terminator when the text fills its limit, so the last byte is set by hand;
    // at most 127 characters survive.
    strncpy(info->szCSDVersion, value.c_str(), sizeof(info->szCSDVersion) - 1);
    info->szCSDVersion[sizeof(info->szCSDVersion) - 1] = 0;
    return TRUE;
}

bool AppendUnsigned(EngineString& out, uintptr_t value)
{
    // A 64-bit value has at most 20 decimal digits, so 24 bytes hold it with its terminator.
    char digits[24];
    snprintf(digits, sizeof(digits), "%lu", (unsigned long)value);
    out += digits;
    return true;
}
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX))
        return FALSE;
    if (s_MemoryStatusQuery != nullptr)
        return s_MemoryStatusQuery(status);
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return FALSE;
    // sysinfo counts memory in blocks of mem_unit bytes; a unit of 0 is taken as 1 so that the
    // totals do not collapse to zero.
    const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    status->ullTotalPhys = uint64_t(info.totalram) * unit;
    status->ullAvailPhys = uint64_t(info.freeram) * unit;
    // The unit cancels out of the ratio, so raw counts do: 250 free of 1000 gives 100 - 25 = 75
    // percent in use. A total of 0 would divide by zero and reports 0 instead.
    status->dwMemoryLoad = info.totalram == 0 ? 0 : DWORD(100 - uint64_t(info.freeram) * 100 / info.totalram);
    return TRUE;
}

void SetMemoryStatusQuery(MemoryStatusQueryFn query) { s_MemoryStatusQuery = query; }

// Combines the primary ID with sublanguage 1 (0x0400): "de_DE.UTF-8" gives 0x0407. The country
// part is ignored, so "de_AT" gives the same value.
WORD LanguageIDFromLocaleName(const char* locale)
{
    const WORD english = 0x0409;
    if (locale == nullptr || locale[0] == 0 || strcmp(locale, "C") == 0 || strcmp(locale, "POSIX") == 0 ||
        strncmp(locale, "C.", 2) == 0)
        return english;
    // Counts the leading lowercase letters, so that a three-letter code such as "deu" is not
    // mistaken for "de"; it ends in the 0 below.
    size_t length = 0;
    while (locale[length] >= 'a' && locale[length] <= 'z')
        ++length;
    for (const LanguageCode& entry : kLanguageCodes)
    {
        if (length == 2 && strncmp(locale, entry.code, 2) == 0)
            return WORD(0x0400 | entry.primary);
    }
    return 0;
}

UINT GetWindowsDirectoryA(char* buffer, UINT size)
{
    // Leaves an empty string behind for a caller that reads the buffer without looking at the
    // result.
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return 0;
}

WORD GetUserDefaultLangID()
{
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names)
    {
        const char* value = getenv(name);
        // The first variable that is not empty decides, even if its language is unknown: LC_ALL=xx
        // gives 0 and LANG is not consulted.
        if (value != nullptr && value[0] != 0)
            return LanguageIDFromLocaleName(value);
    }
    return LanguageIDFromLocaleName(nullptr);
}

BOOL GetComputerNameW(WCHAR* buffer, DWORD* size)
{
    char name[256];
    const HostNameQueryFn query = s_HostNameQuery != nullptr ? s_HostNameQuery : &gethostname;
    if (buffer == nullptr || size == nullptr || query(name, sizeof(name)) != 0)
        return FALSE;
    // gethostname may leave a truncated name without a terminator, and strlen below needs one.
    name[sizeof(name) - 1] = 0;
    const size_t length = strlen(name);
    // The capacity must also hold the terminator: "box" needs 4, while the length reported back is
    // 3. On failure *size keeps the caller's value.
    if (length + 1 > *size)
        return FALSE;
    // Host names are ASCII (RFC 1123); anything else is refused rather than mis-decoded.
    for (size_t i = 0; i < length; ++i)
    {
        if ((unsigned char)name[i] >= 0x80)
            return FALSE;
        buffer[i] = WCHAR(name[i]);
    }
    buffer[length] = 0;
    *size = DWORD(length);
    return TRUE;
}

void SetHostNameQuery(HostNameQueryFn query) { s_HostNameQuery = query; }

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return FALSE;
    return s_VersionQuery != nullptr ? s_VersionQuery(info) : SystemVersion(info);
}
void SetVersionQuery(VersionQueryFn query) { s_VersionQuery = query; }

BOOL IsWow64Process(HANDLE, BOOL* wow64)
{
    if (wow64 == nullptr)
        return FALSE;
    if (s_Wow64Query != nullptr)
        return s_Wow64Query(wow64);
    *wow64 = FALSE;
    return TRUE;
}
void SetWow64Query(Wow64QueryFn query) { s_Wow64Query = query; }
// The value -1 is the pseudo-handle Windows uses for the calling process; it owns nothing and
// needs no closing.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(intptr_t(-1)); }

// The count also rises when S_FALSE is returned, so such a call needs its own CoUninitialize too.
HRESULT CoInitialize(void*) { return t_CoInitializeCount++ == 0 ? S_OK : S_FALSE; }
void CoUninitialize()
{
    // A surplus call is ignored; a negative count would make the next CoInitialize answer S_FALSE.
    if (t_CoInitializeCount > 0)
        --t_CoInitializeCount;
}
bool IsCoInitializedOnThisThread() { return t_CoInitializeCount > 0; }

HRESULT CoCreateGuid(GUID* guid)
{
    uint8_t bytes[16];
    size_t done = 0;
    // getrandom may deliver fewer bytes than asked, so the loop continues behind those already
    // received. The guid is written only after all 16 have arrived.
    while (done < sizeof(bytes))
    {
        const ssize_t n = getrandom(bytes + done, sizeof(bytes) - done, 0);
        if (n <= 0)
            return E_FAIL;
        done += size_t(n);
    }
    // The upper four bits become 4 and the lower four stay random: 0xAB turns into 0x4B. This byte
    // leads Data3, so the third group of the printed GUID starts with 4.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // The first bytes are joined most significant first, so the printed GUID shows them in the
    // order they were drawn.
    guid->Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    guid->Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    guid->Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    memcpy(guid->Data4, bytes + 8, 8);
    return S_OK;
}

int StringFromGUID2(const GUID& guid, WCHAR* buffer, int capacity)
{
    // 32 hex digits, 4 hyphens, 2 braces and the terminator make 39.
    if (buffer == nullptr || capacity < 39)
        return 0;
    char text[40];
    snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
             guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
             guid.Data4[6], guid.Data4[7]);
    for (int i = 0; i < 39; ++i)
        buffer[i] = WCHAR(text[i]);
    return 39;
}

DWORD FormatMessageA(DWORD flags, const char* source, DWORD, DWORD, char** buffer, DWORD, const uintptr_t* arguments,
                     DWORD count)
{
    if (flags != (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER) || source == nullptr || buffer == nullptr)
        return 0;
    *buffer = nullptr;
    EngineString out;
    for (const char* p = source; *p != 0; ++p)
    {
        if (*p != '%')
        {
            out += *p;
            continue;
        }
        if (p[1] == '%')
        {
            out += '%';
            ++p;
            continue;
        }
        // Parses an insert such as "%2!u!": strtoul stops at the first '!', end[1] is the kind and
        // end[2] the closing '!'.
        char* end = nullptr;
        const unsigned long index = strtoul(p + 1, &end, 10);
        // Testing end[1] for the terminator before reading end[2] keeps the scan inside the
        // template. Index 0 is refused because index - 1 would wrap around.
        if (end == p + 1 || index == 0 || index > count || end[0] != '!' || end[1] == 0 || end[2] != '!')
            return 0;
        const uintptr_t argument = arguments[index - 1];
        // A null string argument inserts nothing, and a number is cut to its low 32 bits.
        if (end[1] == 's')
            out += argument != 0 ? reinterpret_cast<const char*>(argument) : "";
        else if (end[1] == 'u')
            AppendUnsigned(out, uintptr_t(uint32_t(argument)));
        else
            return 0;
        // Stops on the closing '!'; the loop's own step then moves past it.
        p = end + 2;
    }
    // Allocated only after the whole template has been accepted, so a refused one leaves *buffer
    // null and nothing to free. An empty template also returns 0, but with a one-byte block that
    // still has to be freed.
    char* block = static_cast<char*>(VORNA_MALLOC(kMemString, out.size() + 1));
    memcpy(block, out.c_str(), out.size() + 1);
    *buffer = block;
    return DWORD(out.size());
}

void* LocalFree(void* block)
{
    VORNA_FREE(kMemString, block);
    return nullptr;
}

UINT GetCaretBlinkTime()
{
    return 500;
}
