#include "PlatformDependent/Win/SystemInfo.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include "Platform/Win32/Modules.h"
#include "Platform/Win32/SystemFiles.h"
#include "Platform/Win32/SystemQueries.h"
#include "Platform/Win32/Wmi.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/Win/RegistryHelpers.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/Format.h"

// Index: language table; OS text; names; WMI collection; registry GUID; identifier.

namespace
{
EngineString s_ComputerName, s_ProcessorType, s_DeviceId;

struct LanguageEntry
{
    int primary;
    int engine;
};
const LanguageEntry kLanguages[] = {
    {0x36, 0}, {0x01, 1}, {0x2D, 2}, {0x23, 3}, {0x02, 4}, {0x03, 5}, {0x04, 6}, {0x05, 7}, {0x06, 8}, {0x13, 9},
    {0x09, 10}, {0x25, 11}, {0x38, 12}, {0x0B, 13}, {0x0C, 14}, {0x07, 15}, {0x08, 16}, {0x0D, 17}, {0x0E, 18},
    {0x0F, 19}, {0x21, 20}, {0x10, 21}, {0x11, 22}, {0x12, 23}, {0x26, 24}, {0x27, 25}, {0x14, 26}, {0x15, 27},
    {0x16, 28}, {0x18, 29}, {0x19, 30}, {0x1A, 31}, {0x1B, 32}, {0x24, 33}, {0x0A, 34}, {0x1D, 35}, {0x1E, 36},
    {0x1F, 37}, {0x22, 38}, {0x2A, 39},
};

const char* WindowsName(const OSVERSIONINFOA& info)
{
    const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    if (info.dwPlatformId == VER_PLATFORM_LINUX)
        return "Linux";
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && major == 4)
        return "Windows 9x";
    if (info.dwPlatformId == VER_PLATFORM_WIN32_CE)
        return "Windows CE";
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return nullptr;
    if (major <= 4)
        return "Windows NT";
    if (major == 5 && minor == 0)
        return "Windows 2000";
    if (major == 5 && minor == 1)
        return "Windows XP";
    if (major == 5 && minor == 2)
        return "Windows 2003 Server";
    if (major == 6 && minor == 0)
        return "Windows Vista";
    if (major == 6 && minor == 1)
        return "Windows 7";
    if (major == 6 && minor == 2)
        return "Windows 8";
    return nullptr;
}

// The name the registry holds; on this platform the stand-in's cpuinfo "model name" when the
// registry has none.
EngineString RawProcessorName()
{
    EngineString name = GetRegistryStringValue("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                               "ProcessorNameString", "");
    if (!name.empty())
        return name;
    EngineString cpuinfo;
    if (!ReadSystemFile("proc/cpuinfo", cpuinfo, 1024 * 1024))
        return "Unknown";
    size_t at = 0;
    while (at < cpuinfo.size())
    {
        const size_t end = std::min(cpuinfo.find('\n', at), cpuinfo.size());
        const EngineString line = cpuinfo.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != EngineString::npos && TrimSystemValue(line.substr(0, colon)) == "model name")
        {
            EngineString value = line.substr(colon + 1);
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1); // the separator after the colon
            return value.empty() ? EngineString("Unknown") : value;
        }
        at = end + 1;
    }
    return "Unknown";
}

bool IsBlank(char c) { return isspace((unsigned char)c) != 0; }

// Values of one property over all instances: trimmed of blanks and tabs, empty ones dropped,
// sorted by byte, joined without separator.
EngineString CollectProperty(WbemServices* services, const char* className, const char* property)
{
    WbemPropertyValues values;
    if (WbemEnumerateProperty(services, className, property, values) != S_OK)
        return EngineString();
    std::vector<EngineString, stl_allocator<EngineString, kMemStringId> > kept;
    for (const WbemPropertyValue& value : values)
    {
        if (value.isNull)
            continue;
        const size_t first = value.text.find_first_not_of(" \t");
        if (first != EngineString::npos)
            kept.push_back(value.text.substr(first, value.text.find_last_not_of(" \t") - first + 1));
    }
    std::sort(kept.begin(), kept.end());
    EngineString joined;
    for (const EngineString& text : kept)
        joined += text;
    return joined;
}

// The WMI connection of the identifier; released when it goes away.
class WmiConnection
{
public:
    WmiConnection()
    {
        if (WbemConnectServer("root\\cimv2", &m_Services) != S_OK)
            m_Services = nullptr;
    }
    ~WmiConnection()
    {
        if (m_Services != nullptr)
            WbemReleaseServices(m_Services);
    }
    WmiConnection(const WmiConnection&) = delete;
    WmiConnection& operator=(const WmiConnection&) = delete;
    bool IsConnected() const { return m_Services != nullptr; }
    EngineString Collect(const char* className, const char* property) const
    {
        return CollectProperty(m_Services, className, property);
    }

private:
    WbemServices* m_Services = nullptr;
};

const char kDeviceIdKey[] = "Software\\Vorna Technologies";
const char kZeroGuid[] = "{00000000-0000-0000-0000-000000000000}";

// The stored GUID text: REG_SZ of at most 128 bytes, UTF-16 ending at its first NUL.
bool ReadDeviceIdGuid(HKEY key, EngineString& guid)
{
    BYTE data[128];
    DWORD type = 0, size = sizeof(data);
    if (RegQueryValueExA(key, "DeviceId", nullptr, &type, data, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    WideString wide;
    for (DWORD i = 0; i + 1 < size; i += 2)
    {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        wide += c;
    }
    guid = ConvertWideToUTF8(wide);
    return !guid.empty();
}
}

int SystemLanguageFromLangID(int langID)
{
    const int primary = langID & 0x3FF;
    for (const LanguageEntry& entry : kLanguages)
    {
        if (entry.primary == primary)
            return entry.engine;
    }
    return 40;
}

int GetPhysicalMemoryMB()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    return int((status.ullTotalPhys + 0xFFFFF) >> 20);
}

int GetSystemLanguage() { return SystemLanguageFromLangID(GetUserDefaultLangID()); }

EngineString FormatMessageString(const char* format, const uintptr_t* arguments, unsigned count)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format, 0, 0,
                                        &buffer, 0, arguments, count);
    EngineString result = length != 0 && buffer != nullptr ? EngineString(buffer, length) : EngineString();
    if (buffer != nullptr)
        LocalFree(buffer);
    return result;
}

EngineString GetOSVersionString()
{
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return "unknown Windows version";
    const char* name = WindowsName(info);
    if (name == nullptr)
        return "unknown Windows version";
    // Looked up by name: older systems have no such entry point.
    BOOL wow64 = FALSE;
    if (HMODULE kernel = LoadLibraryA("kernel32"))
    {
        typedef BOOL (*IsWow64ProcessFn)(HANDLE process, BOOL* wow64);
        IsWow64ProcessFn query = reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"));
        if (query == nullptr || !query(GetCurrentProcess(), &wow64))
            wow64 = FALSE;
        FreeLibrary(kernel);
    }
    info.szCSDVersion[sizeof(info.szCSDVersion) - 1] = 0;
    const uintptr_t arguments[6] = {uintptr_t(name), uintptr_t(info.szCSDVersion), info.dwMajorVersion,
                                    info.dwMinorVersion, info.dwBuildNumber & 0xFFFF,
                                    uintptr_t(wow64 ? " 64bit" : "")};
    return FormatMessageString("%1!s! %2!s! (%3!u!.%4!u!.%5!u!)%6!s!", arguments, 6);
}

EngineString GetComputerNameString()
{
    if (!s_ComputerName.empty())
        return s_ComputerName;
    WCHAR buffer[1024];
    DWORD size = 1024;
    if (GetComputerNameW(buffer, &size) && size > 0)
        s_ComputerName = ConvertWideToUTF8(WideString(buffer, size));
    if (s_ComputerName.empty())
        s_ComputerName.assign(1, '.');
    return s_ComputerName;
}

EngineString GetProcessorName()
{
    const EngineString raw = RawProcessorName();
    EngineString name;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const char c = raw[i];
        const bool last = i + 1 == raw.size();
        if (IsBlank(c) && !last && (name.empty() || IsBlank(raw[i + 1])))
            continue;
        name += c;
    }
    return name;
}

EngineString GetProcessorTypeString()
{
    if (s_ProcessorType.empty())
        s_ProcessorType = Format("%s (%d MB)", GetProcessorName().c_str(), GetPhysicalMemoryMB());
    return s_ProcessorType;
}

EngineString GetOrCreateDeviceIdGuid()
{
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kDeviceIdKey, &key) != ERROR_SUCCESS)
        return kZeroGuid;
    EngineString guid;
    if (!ReadDeviceIdGuid(key, guid))
    {
        GUID created;
        WCHAR text[64];
        const int length = CoCreateGuid(&created) == S_OK ? StringFromGUID2(created, text, 64) : 0;
        if (length > 0 &&
            RegSetValueExA(key, "DeviceId", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(length * 2)) ==
                ERROR_SUCCESS)
            guid = ConvertWideToUTF8(WideString(text, size_t(length - 1)));
    }
    RegCloseKey(key);
    return guid.empty() ? EngineString(kZeroGuid) : guid;
}

EngineString GetDeviceUniqueIdentifier()
{
    if (!s_DeviceId.empty())
        return s_DeviceId;
    EngineString serials;
    {
        WmiConnection wmi;
        if (wmi.IsConnected())
        {
            serials += wmi.Collect("Win32_BaseBoard", "SerialNumber");
            serials += wmi.Collect("Win32_BIOS", "SerialNumber");
            serials += wmi.Collect("Win32_Processor", "UniqueId");
            serials += wmi.Collect("Win32_DiskDrive", "SerialNumber");
            if (!serials.empty())
                serials += wmi.Collect("Win32_OperatingSystem", "SerialNumber");
        }
    }
    if (serials.empty())
        serials = GetOrCreateDeviceIdGuid();
    s_DeviceId = CachingManager::GenerateHash(serials.data(), serials.size());
    return s_DeviceId;
}

void ResetSystemInfoCachesForTesting()
{
    s_ComputerName.clear();
    s_ProcessorType.clear();
    s_DeviceId.clear();
}
