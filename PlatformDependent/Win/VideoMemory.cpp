#include "PlatformDependent/Win/VideoMemory.h"
#include "PlatformDependent/Win/RegistryHelpers.h"
#include "Runtime/Utilities/Format.h"

namespace
{
AdapterMemoryQueryFn s_AdapterMemoryQuery = nullptr;
FileVersionReaderFn s_FileVersionReader = nullptr;
int s_WindowsVersionNumber = 0;

const char kVideoMapKey[] = "HARDWARE\\DEVICEMAP\\VIDEO";

// The driver key that a "\Device\VideoN" value points at: "SYSTEM\" and the value from
// "CurrentControlSet" on; empty when the value has no such part.
EngineString DriverKeyOfVideoEntry(int index)
{
    const EngineString value = GetRegistryStringValue(kVideoMapKey, Format("\\Device\\Video%d", index).c_str(), "");
    const size_t at = value.find("CurrentControlSet");
    return at == EngineString::npos ? EngineString() : "SYSTEM\\" + value.substr(at);
}

int GetVideoMemoryFromRegistry()
{
    for (int i = 0; i < 8; ++i)
    {
        const EngineString key = DriverKeyOfVideoEntry(i);
        if (key.empty())
            continue;
        const UInt32 bytes = UInt32(GetRegistryDwordValue(key.c_str(), "HardwareInformation.MemorySize", 0));
        if (bytes == 0)
            continue;
        if (GetRegistryStringValue(key.c_str(), "InstalledDisplayDrivers", "") == "vga")
            continue;
        return int(bytes >> 20);
    }
    return 0;
}
}

int GetVideoMemorySizeMB(HMONITOR monitor, const char** method)
{
    UInt64 dedicatedVideo = 0, dedicatedSystem = 0, sharedSystem = 0;
    if (s_AdapterMemoryQuery != nullptr && s_AdapterMemoryQuery(monitor, dedicatedVideo, dedicatedSystem, sharedSystem))
    {
        UInt64 mb = dedicatedVideo >> 20;
        if (mb == 0)
            mb = dedicatedSystem >> 20;
        else if (mb < 512)
            mb += sharedSystem >> 21;
        if (mb == 0)
            mb = sharedSystem >> 20;
        if (mb > 0)
        {
            if (method != nullptr)
                *method = "DXGI";
            return int(mb > 0x7FFFFFFF ? 0x7FFFFFFF : mb);
        }
    }
    const int registry = GetVideoMemoryFromRegistry();
    if (registry > 0)
    {
        if (method != nullptr)
            *method = "registry";
        return registry;
    }
    if (method != nullptr)
        *method = "fallback";
    return 64;
}

bool ReadVideoDriverRegistryInfo(EngineString* keyPath, EngineString* driverName, UInt32 version[2])
{
    const EngineString key = DriverKeyOfVideoEntry(0);
    if (key.empty())
        return false;
    if (keyPath != nullptr)
        *keyPath = key;
    const EngineString name = GetRegistryStringValue(key.c_str(), "InstalledDisplayDrivers", "");
    if (name.empty())
        return false;
    if (driverName != nullptr)
        *driverName = name;
    int parts[4] = {0, 0, 0, 0};
    if (s_FileVersionReader == nullptr || !s_FileVersionReader(name + ".dll", parts) || parts[0] == 0 || parts[1] == 0)
        return false;
    version[0] = (UInt32(parts[0]) << 16) | UInt32(parts[1] & 0xFFFF);
    version[1] = (UInt32(parts[2]) << 16) | UInt32(parts[3] & 0xFFFF);
    return true;
}

void SetAdapterMemoryQuery(AdapterMemoryQueryFn query) { s_AdapterMemoryQuery = query; }
void SetFileVersionReader(FileVersionReaderFn reader) { s_FileVersionReader = reader; }
int GetWindowsVersionNumber() { return s_WindowsVersionNumber; }
void SetWindowsVersionNumberForTesting(int number) { s_WindowsVersionNumber = number; }
