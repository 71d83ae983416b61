// Video memory of the monitor's adapter: an injected adapter query, then the registry entries, then 64 MB.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/Win/VideoMemory.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
UInt64 s_Video, s_System, s_Shared;
bool Answer(HMONITOR, UInt64& video, UInt64& system, UInt64& shared)
{
    video = s_Video;
    system = s_System;
    shared = s_Shared;
    return true;
}

struct RegistryScope
{
    RegistryScope() : previous(GetRegistryStoreFolder()) { SetRegistryStoreFolder(folder.Path()); }
    ~RegistryScope() { SetRegistryStoreFolder(previous); }
    void Set(const char* key, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY handle = nullptr;
        RegCreateKeyA(HKEY_LOCAL_MACHINE, key, &handle);
        RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(handle);
    }
    // "\Device\VideoN" pointing at a driver key with that memory size and driver name.
    void AddAdapter(int index, const std::string& driver, int bytes)
    {
        const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Video\\{A" + std::to_string(index) + "}\\0000";
        const std::string path = "\\Registry\\Machine\\" + key;
        const std::string name = "\\Device\\Video" + std::to_string(index);
        Set("HARDWARE\\DEVICEMAP\\VIDEO", name.c_str(), REG_SZ, path.c_str(), DWORD(path.size() + 1));
        Set(key.c_str(), "HardwareInformation.MemorySize", REG_DWORD, &bytes, 4);
        Set(key.c_str(), "InstalledDisplayDrivers", REG_SZ, driver.c_str(), DWORD(driver.size() + 1));
    }
    TempFolder folder;
    EngineString previous;
};
}

TEST(VideoMemory, AdapterAnswers)
{
    const UInt64 MB = 1ull << 20;
    struct Case { UInt64 video, system, shared; int mb; } cases[] = {
        {256 * MB, 0, 1024 * MB, 768}, {1024 * MB, 0, 4096 * MB, 1024}, {0, 128 * MB, 512 * MB, 128},
        {0, 0, 512 * MB, 512},
    };
    RegistryScope registry;
    SetAdapterMemoryQuery(&Answer);
    for (const Case& c : cases)
    {
        s_Video = c.video;
        s_System = c.system;
        s_Shared = c.shared;
        const char* method = nullptr;
        EXPECT_EQ(c.mb, GetVideoMemorySizeMB(MonitorFromWindow(nullptr, 0), &method));
        EXPECT_STREQ("DXGI", method);
    }
    s_Video = s_System = s_Shared = 0; // an adapter reporting nothing goes on to the registry
    const char* method = nullptr;
    EXPECT_EQ(64, GetVideoMemorySizeMB(nullptr, &method));
    EXPECT_STREQ("fallback", method);
    SetAdapterMemoryQuery(nullptr);
}

TEST(VideoMemory, RegistryEntriesSkipTheVGADriver)
{
    RegistryScope registry;
    registry.AddAdapter(0, "vga", 512 << 20);
    const char* method = nullptr;
    EXPECT_EQ(64, GetVideoMemorySizeMB(nullptr, &method));
    EXPECT_STREQ("fallback", method);
    registry.AddAdapter(1, "ati2dvag", 256 << 20);
    EXPECT_EQ(256, GetVideoMemorySizeMB(nullptr, &method));
    EXPECT_STREQ("registry", method);

    EngineString key, name;
    UInt32 version[2] = {0, 0};
    EXPECT_FALSE(ReadVideoDriverRegistryInfo(&key, &name, version)); // no version reader here
    EXPECT_EQ("SYSTEM\\CurrentControlSet\\Control\\Video\\{A0}\\0000", std::string(key.c_str()));
    EXPECT_EQ("vga", std::string(name.c_str()));
}
