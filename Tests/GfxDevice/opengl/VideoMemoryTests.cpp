// Video memory of the monitor's adapter: a fake graphics infrastructure module, then the registry
// entries of the display drivers, then 64 MB.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Win32/Modules.h"
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/Win/VideoMemory.h"
#include "Tests/GfxDevice/opengl/FakeDXGI.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
const UInt64 MB = 1ull << 20;

// Points the registry store at a temporary folder for as long as the object lives. The destructor
// body runs before the members are destroyed, so the old folder is set again before the temporary
// one goes away.
struct RegistryScope
{
    RegistryScope() : previous(GetRegistryStoreFolder()) { SetRegistryStoreFolder(folder.Path()); }
    ~RegistryScope() { SetRegistryStoreFolder(previous); }
    // The size is written as given, so for strings the caller has to count the terminating zeros.
    void Set(const char* key, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY handle = nullptr;
        RegCreateKeyA(HKEY_LOCAL_MACHINE, key, &handle);
        RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(handle);
    }
    // "\Device\VideoN" pointing at a driver key with that memory size and driver value.
    std::string AddAdapter(int index, const std::string& driver, DWORD bytes, DWORD driverType = REG_SZ)
    {
        const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Video\\{A" + std::to_string(index) + "}\\0000";
        const std::string path = "\\Registry\\Machine\\" + key;
        const std::string name = "\\Device\\Video" + std::to_string(index);
        // The map entry names the driver key by its full "\Registry\Machine\" path, while Set
        // creates that key relative to HKEY_LOCAL_MACHINE. Both come from the same key string and
        // so stay in step.
        Set("HARDWARE\\DEVICEMAP\\VIDEO", name.c_str(), REG_SZ, path.c_str(), DWORD(path.size() + 1));
        Set(key.c_str(), "HardwareInformation.MemorySize", REG_DWORD, &bytes, 4);
        // No terminator is added here: the driver string must carry its own zero bytes. That lets
        // a test write a multi-string that is not properly closed.
        Set(key.c_str(), "InstalledDisplayDrivers", driverType, driver.data(), DWORD(driver.size()));
        return key;
    }
    TempFolder folder;
    EngineString previous;
};

HMONITOR Primary() { return MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTOPRIMARY); }
HMONITOR Other() { return reinterpret_cast<HMONITOR>(uintptr_t(0x5150)); }
}

TEST(VideoMemory, AdapterOfTheMonitorAnswers)
{
    // In these cases 256 MB of video memory gains half of the shared 1024 MB, 256 + 512 = 768, and
    // 511 gains 1, while 1024 is answered as it is. Without video memory the system's 128 MB goes
    // before the shared memory, which counts in full when both others are 0.
    struct Case { UInt64 video, system, shared; int mb; } cases[] = {
        {256 * MB, 0, 1024 * MB, 768}, {1024 * MB, 0, 4096 * MB, 1024}, {0, 128 * MB, 512 * MB, 128},
        {0, 0, 512 * MB, 512}, {511 * MB, 0, 2 * MB, 512},
    };
    RegistryScope registry;
    for (const Case& c : cases)
    {
        // A new fake for each case starts the interface and library load counts afresh.
        FakeDXGI dxgi;
        dxgi.adapters.push_back({{Other()}, 8 * MB, 0, 0}); // drives another monitor
        // The wanted monitor is the second output of the second adapter, so the search has to look
        // past the first entry of both lists.
        dxgi.adapters.push_back({{Other(), Primary()}, c.video, c.system, c.shared});
        const char* method = nullptr;
        EXPECT_EQ(c.mb, GetVideoMemorySizeMB(Primary(), &method)) << c.video << " " << c.system;
        EXPECT_STREQ("DXGI", method);
        EXPECT_EQ(dxgi.live, 0); // every interface released
        EXPECT_EQ(dxgi.libraryLoads, 1);
    }
}

TEST(VideoMemory, AdaptersThatCannotAnswerGoOnToTheRegistry)
{
    RegistryScope registry;
    registry.AddAdapter(0, std::string("nv4_disp\0", 9), 512u << 20);
    const char* method = nullptr;
    {
        FakeDXGI dxgi;
        dxgi.adapters.push_back({{Other()}, 1024 * MB, 0, 0}); // a monitor no adapter drives
        dxgi.adapters.push_back({{Primary()}, 0, 0, 0, false}); // no description
        // The adapter with 1024 MB drives another monitor and the matching one gives no
        // description. The 512 can therefore come only from the registry entry above.
        EXPECT_EQ(512, GetVideoMemorySizeMB(Primary(), &method));
        EXPECT_STREQ("registry", method);
        dxgi.adapters.back().describes = true; // reports no memory at all
        EXPECT_EQ(512, GetVideoMemorySizeMB(Primary(), &method));
        EXPECT_STREQ("registry", method);
        EXPECT_EQ(dxgi.live, 0);
    }
    // The layer has no such library.
    EXPECT_EQ(512, GetVideoMemorySizeMB(Primary(), &method));
    EXPECT_STREQ("registry", method);
}

TEST(VideoMemory, RegistryEntriesSkipTheVGADriver)
{
    RegistryScope registry;
    const char* method = nullptr;
    // With an empty store and no monitor, neither source has an answer and 64 MB remains.
    EXPECT_EQ(64, GetVideoMemorySizeMB(nullptr, &method));
    EXPECT_STREQ("fallback", method);
    registry.AddAdapter(0, std::string("vga\0", 4), 512u << 20);
    registry.AddAdapter(1, std::string("vga\0second\0\0", 12), 256u << 20, REG_MULTI_SZ); // first string counts
    EXPECT_EQ(64, GetVideoMemorySizeMB(nullptr, &method));
    EXPECT_STREQ("fallback", method);
    registry.AddAdapter(2, std::string("ati2dvag\0", 9), 0); // no size: skipped
    registry.AddAdapter(3, std::string("ati2dvag\0", 9), 128u << 20);
    // Entries 0 to 2 are passed over, two for their driver and one for its size of 0, and the
    // search still reaches entry 3 with its 128 MB.
    EXPECT_EQ(128, GetVideoMemorySizeMB(nullptr, &method));
    EXPECT_STREQ("registry", method);
}

TEST(VideoMemory, DriverEntryGivesKeyAndNameButNoVersionHere)
{
    RegistryScope registry;
    EngineString key, name;
    // The sevens make a write to the version visible, as the check further down expects them
    // unchanged.
    UInt32 version[2] = {7, 7};
    EXPECT_FALSE(ReadVideoDriverRegistryInfo(&key, &name, version));
    EXPECT_TRUE(key.empty());

    const std::string driverKey = registry.AddAdapter(0, std::string("ati2dvag\0", 9), 256u << 20);
    EXPECT_FALSE(ReadVideoDriverRegistryInfo(&key, &name, version)); // ELF files carry no version resource
    // The false result above speaks for the version alone: key and name are filled in all the
    // same.
    EXPECT_EQ(driverKey, std::string(key.c_str()));
    EXPECT_EQ("ati2dvag", std::string(name.c_str()));
    EXPECT_EQ(version[0], 7u);

    // A multi-string without its closing empty string is read as missing.
    registry.AddAdapter(0, std::string("ati2dvag\0", 9), 256u << 20, REG_MULTI_SZ);
    // The nine bytes hold eight letters and one zero, but a multi-string needs a second zero to
    // close the list. The marker shows that name is left alone in that case.
    name = "unchanged";
    EXPECT_FALSE(ReadVideoDriverRegistryInfo(&key, &name, version));
    EXPECT_EQ("unchanged", std::string(name.c_str()));
    // The tenth byte is the closing empty string, so the first string of the list is read as the
    // name again.
    registry.AddAdapter(0, std::string("ati2dvag\0\0", 10), 256u << 20, REG_MULTI_SZ);
    EXPECT_FALSE(ReadVideoDriverRegistryInfo(&key, &name, version));
    EXPECT_EQ("ati2dvag", std::string(name.c_str()));
}
