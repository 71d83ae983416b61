#include "PlatformDependent/Win/VideoMemory.h"
#include "Platform/Win32/DXGI.h"
#include "Platform/Win32/Modules.h"
#include "PlatformDependent/Win/FileVersionInfo.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/Win/RegistryHelpers.h"
#include "Runtime/Utilities/Format.h"

namespace
{
int s_WindowsVersionNumber = 0;
thread_local bool t_COMInitializedForVideoQuery = false;

const char kVideoMapKey[] = "HARDWARE\\DEVICEMAP\\VIDEO";

struct AdapterMemory
{
    UInt64 dedicatedVideo, dedicatedSystem, sharedSystem;
};

// True when one of the adapter's outputs shows the monitor.
bool AdapterDrivesMonitor(IDXGIAdapter& adapter, HMONITOR monitor)
{
    bool drives = false;
    IDXGIOutput* output = nullptr;
    for (UINT i = 0; !drives && adapter.EnumOutputs(i, &output) == S_OK && output != nullptr; ++i)
    {
        DXGI_OUTPUT_DESC desc;
        drives = output->GetDesc(&desc) == S_OK && desc.Monitor == monitor;
        output->Release();
        output = nullptr;
    }
    return drives;
}

// The memory of the first adapter that drives the monitor; false without the library, without
// such an adapter or without its description.
bool GetAdapterMemoryDXGI(HMONITOR monitor, AdapterMemory& memory)
{
    HMODULE library = LoadLibraryA("dxgi.dll");
    if (library == nullptr)
        return false;
    bool found = false;
    CreateDXGIFactoryFn create = reinterpret_cast<CreateDXGIFactoryFn>(GetProcAddress(library, "CreateDXGIFactory"));
    void* created = nullptr;
    if (create != nullptr && create(IID_IDXGIFactory, &created) == S_OK && created != nullptr)
    {
        IDXGIFactory* factory = static_cast<IDXGIFactory*>(created);
        IDXGIAdapter* adapter = nullptr;
        for (UINT i = 0; factory->EnumAdapters(i, &adapter) == S_OK && adapter != nullptr; ++i)
        {
            const bool drives = AdapterDrivesMonitor(*adapter, monitor);
            DXGI_ADAPTER_DESC desc;
            if (drives && adapter->GetDesc(&desc) == S_OK)
            {
                memory = {UInt64(desc.DedicatedVideoMemory), UInt64(desc.DedicatedSystemMemory),
                          UInt64(desc.SharedSystemMemory)};
                found = true;
            }
            adapter->Release();
            adapter = nullptr;
            if (drives)
                break;
        }
        factory->Release();
    }
    FreeLibrary(library);
    return found;
}

// COM once per thread for the registry path of the query.
void InitializeCOMForVideoQuery()
{
    if (t_COMInitializedForVideoQuery)
        return;
    CoInitialize(nullptr);
    t_COMInitializedForVideoQuery = true;
}

int ClampMB(UInt64 mb) { return int(mb > 0x7FFFFFFF ? 0x7FFFFFFF : mb); }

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
    AdapterMemory memory = {0, 0, 0};
    if (GetAdapterMemoryDXGI(monitor, memory))
    {
        UInt64 mb = memory.dedicatedVideo >> 20;
        if (mb > 0 && mb < 512)
            mb += memory.sharedSystem >> 21; // half the shared memory
        if (mb == 0)
            mb = memory.dedicatedSystem >> 20;
        if (mb == 0)
            mb = memory.sharedSystem >> 20;
        if (mb > 0)
        {
            if (method != nullptr)
                *method = "DXGI";
            return ClampMB(mb);
        }
    }
    InitializeCOMForVideoQuery();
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
    WideString file;
    const EngineString fileName = name + ".dll";
    ConvertUTF8ToWideString(fileName.c_str(), int(fileName.size()), file);
    const FileVersionInfo info(file.c_str());
    const FileVersionInfo::Version fileVersion = info.GetFileVersion();
    if (!info.IsValid() || fileVersion.major == 0 || fileVersion.minor == 0)
        return false;
    version[0] = (UInt32(fileVersion.major) << 16) | fileVersion.minor;
    version[1] = (UInt32(fileVersion.build) << 16) | fileVersion.revision;
    return true;
}

int GetWindowsVersionNumber() { return s_WindowsVersionNumber; }
void SetWindowsVersionNumberForTesting(int number) { s_WindowsVersionNumber = number; }
