// System information and the device identifier over fixture system roots and a temporary registry.
#include <gtest/gtest.h>
#include <cstdio>
#include <openssl/evp.h>
#include <sys/stat.h>
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/SystemFiles.h"
#include "Platform/Win32/SystemQueries.h"
#include "Platform/Win32/VersionInfo.h"
#include "PlatformDependent/Win/FileVersionInfo.h"
#include "PlatformDependent/Win/SystemInfo.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
std::string Sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < length; ++i)
    {
        snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

void WriteFile(const EngineString& root, const std::string& relative, const std::string& bytes)
{
    std::string path = std::string(root.c_str()) + "/" + relative;
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// A machine below a temporary root with its own registry store; COM initialised unless asked not to.
class SystemInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OldRegistry = GetRegistryStoreFolder();
        SetRegistryStoreFolder(m_Temp.Sub("registry"));
        SetSystemFilesRoot(m_Temp.Sub("root"));
        mkdir(m_Temp.Sub("root").c_str(), 0755);
        ResetSystemInfoCachesForTesting();
        CoInitialize(nullptr);
    }
    void TearDown() override
    {
        CoUninitialize();
        SetSystemFilesRoot("/");
        SetRegistryStoreFolder(m_OldRegistry);
        SetVersionQuery(nullptr);
        SetWow64Query(nullptr);
        SetMemoryStatusQuery(nullptr);
        SetHostNameQuery(nullptr);
        ResetSystemInfoCachesForTesting();
    }
    void Write(const std::string& relative, const std::string& bytes) { WriteFile(m_Temp.Sub("root"), relative, bytes); }

    TempFolder m_Temp;
    EngineString m_OldRegistry;
};

TEST_F(SystemInfoTest, DeviceIdentifierHashesSortedTrimmedSerialsInClassOrder)
{
    Write("sys/class/dmi/id/board_serial", " \tB2 \n");
    Write("sys/class/dmi/id/product_serial", "X\n");
    Write("sys/block/sda/device/serial", "B\n");
    Write("sys/block/nvme0n1/serial", "\tA\n");
    Write("sys/block/loop0/serial", "L\n");
    Write("sys/block/zram0/serial", "Z\n");
    Write("sys/block/sdb/device/vendor", "no serial\n");
    Write("etc/machine-id", "M\n");
    const EngineString id = GetDeviceUniqueIdentifier();
    EXPECT_EQ(std::string(id.c_str()), Sha1Hex("B2XABM"));
    // Cached: a changed machine does not change the answer.
    Write("etc/machine-id", "N\n");
    EXPECT_EQ(GetDeviceUniqueIdentifier(), id);
}

TEST_F(SystemInfoTest, WithoutHardwareSerialsTheStoredGuidIsHashedAndKeptAcrossRuns)
{
    Write("etc/machine-id", "M\n"); // ignored while the first four classes are empty
    Write("sys/class/dmi/id/board_serial", "  \t\n");
    const EngineString first = GetDeviceUniqueIdentifier();

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vorna Technologies", 0, KEY_READ, &key), ERROR_SUCCESS);
    BYTE data[128];
    DWORD type = 0, size = sizeof(data);
    ASSERT_EQ(RegQueryValueExA(key, "DeviceId", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_SZ));
    ASSERT_EQ(size, 78u); // 38 UTF-16 characters and the terminator
    std::string guid;
    for (DWORD i = 0; i < 76; i += 2)
    {
        EXPECT_EQ(data[i + 1], 0);
        guid += char(data[i]);
    }
    EXPECT_EQ(data[76] | data[77], 0);
    EXPECT_EQ(guid.front(), '{');
    EXPECT_EQ(guid.back(), '}');
    EXPECT_EQ(guid[9], '-');
    EXPECT_EQ(std::string(first.c_str()), Sha1Hex(guid));

    ResetSystemInfoCachesForTesting(); // as the next process
    EXPECT_EQ(GetDeviceUniqueIdentifier(), first);
}

TEST_F(SystemInfoTest, WithoutComTheGuidIsUsedEvenWhenSerialsExist)
{
    Write("sys/class/dmi/id/board_serial", "B2\n");
    CoUninitialize();
    const EngineString id = GetDeviceUniqueIdentifier();
    CoInitialize(nullptr);
    EXPECT_EQ(std::string(id.c_str()), Sha1Hex(GetOrCreateDeviceIdGuid().c_str()));
    EXPECT_NE(std::string(id.c_str()), Sha1Hex("B2"));
}

TEST_F(SystemInfoTest, UnusableStoreGivesTheHashOfTheZeroGuid)
{
    WriteFile(m_Temp.Path(), "blocker", "a file, so no folder can be made below it");
    SetRegistryStoreFolder(m_Temp.Sub("blocker/registry"));
    EXPECT_EQ(std::string(GetDeviceUniqueIdentifier().c_str()), Sha1Hex("{00000000-0000-0000-0000-000000000000}"));
}

TEST_F(SystemInfoTest, ProcessorNameDropsLeadingBlanksAndShortensRuns)
{
    EXPECT_EQ(GetProcessorName(), "Unknown");
    Write("proc/cpuinfo", "processor\t: 0\nmodel name\t:   Fast  CPU  4 \nflags\t\t: sse2\n");
    EXPECT_EQ(GetProcessorName(), "Fast CPU 4 ");
    char expected[64];
    snprintf(expected, sizeof(expected), "Fast CPU 4  (%d MB)", GetPhysicalMemoryMB());
    EXPECT_EQ(GetProcessorTypeString(), expected);
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
}

TEST(SystemLanguage, LocaleNamesMapToEngineNumbers)
{
    const struct { const char* locale; int engine; } cases[] = {
        {"de_DE.UTF-8", 15}, {"sr_RS", 31}, {"hr_HR", 31}, {"bs_BA", 31}, {"nb_NO", 26}, {"nn_NO", 26},
        {"C", 10}, {"POSIX", 10}, {"", 10}, {"xx_YY", 40}, {"en_GB.UTF-8", 10}, {"vi", 39},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageFromLangID(LanguageIDFromLocaleName(c.locale)), c.engine) << c.locale;
}

struct InjectedVersion
{
    bool ok;
    DWORD platform, major, minor, build;
    const char* servicePack;
};
InjectedVersion s_Injected;
BOOL s_Wow64 = FALSE;
BOOL InjectedQuery(OSVERSIONINFOA* info)
{
    if (!s_Injected.ok)
        return FALSE;
    info->dwPlatformId = s_Injected.platform;
    info->dwMajorVersion = s_Injected.major;
    info->dwMinorVersion = s_Injected.minor;
    info->dwBuildNumber = s_Injected.build;
    snprintf(info->szCSDVersion, sizeof(info->szCSDVersion), "%s", s_Injected.servicePack);
    return TRUE;
}
BOOL InjectedWow64(BOOL* wow64)
{
    *wow64 = s_Wow64;
    return TRUE;
}

TEST_F(SystemInfoTest, OperatingSystemTextFromInjectedVersions)
{
    SetVersionQuery(InjectedQuery);
    SetWow64Query(InjectedWow64);
    const struct { InjectedVersion version; BOOL wow64; const char* expected; } cases[] = {
        {{true, VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1"}, TRUE, "Windows 7 Service Pack 1 (6.1.7601) 64bit"},
        {{true, VER_PLATFORM_WIN32_NT, 5, 1, 0x10A28, ""}, FALSE, "Windows XP  (5.1.2600)"},
        {{true, VER_PLATFORM_WIN32_NT, 6, 3, 9600, ""}, FALSE, "unknown Windows version"},
        {{true, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1, "A"}, FALSE, "Windows 9x A (4.10.1)"},
        {{false, 0, 0, 0, 0, ""}, FALSE, "unknown Windows version"},
        {{true, VER_PLATFORM_LINUX, 6, 1, 0, "Debian GNU/Linux 12 (bookworm)"}, FALSE,
         "Linux Debian GNU/Linux 12 (bookworm) (6.1.0)"},
    };
    for (const auto& c : cases)
    {
        s_Injected = c.version;
        s_Wow64 = c.wow64;
        EXPECT_EQ(GetOSVersionString(), c.expected);
    }
}

TEST_F(SystemInfoTest, SystemVersionNamesTheDistributionFromOsRelease)
{
    Write("etc/os-release", "NAME=\"Test\"\nPRETTY_NAME=\"Test OS 3\"\nID=test\n");
    const EngineString text = GetOSVersionString();
    EXPECT_EQ(text.find("Linux Test OS 3 ("), 0u) << text.c_str();
}

TEST_F(SystemInfoTest, SystemFilesAreBoundedAndCutAtNul)
{
    Write("a", std::string("ab\0cd", 5));
    EngineString text;
    ASSERT_TRUE(ReadSystemFile("a", text));
    EXPECT_EQ(text, "ab");
    Write("long", std::string(100, 'x'));
    EXPECT_FALSE(ReadSystemFile("long", text, 99));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(ReadSystemFile("long", text, 100));
    EXPECT_FALSE(ReadSystemFile("missing", text));
    EXPECT_FALSE(ReadSystemFile("sys", text)); // a folder
}

TEST(FormatMessage, InsertsAndBadTemplates)
{
    const uintptr_t arguments[2] = {uintptr_t("one"), 42};
    EXPECT_EQ(FormatMessageString("%1!s!-%2!u! 100%%", arguments, 2), "one-42 100%");
    EXPECT_EQ(FormatMessageString("%3!s!", arguments, 2), "");
    EXPECT_EQ(FormatMessageString("%1!x!", arguments, 2), "");
}

uint64_t s_TotalBytes = 0;
BOOL InjectedMemory(MEMORYSTATUSEX* status)
{
    status->ullTotalPhys = s_TotalBytes;
    status->ullAvailPhys = 0;
    return TRUE;
}

TEST_F(SystemInfoTest, PhysicalMemoryRoundsUpToWholeMegabytes)
{
    SetMemoryStatusQuery(InjectedMemory);
    const struct { uint64_t bytes; int mb; } cases[] = {{1, 1}, {1048576, 1}, {1048577, 2}, {0, 0}};
    for (const auto& c : cases)
    {
        s_TotalBytes = c.bytes;
        EXPECT_EQ(GetPhysicalMemoryMB(), c.mb) << c.bytes;
    }
}

int FailingHostName(char*, size_t) { return -1; }
int EmptyHostName(char* name, size_t) { name[0] = 0; return 0; }
int PlainHostName(char* name, size_t size) { return snprintf(name, size, "box-7") > 0 ? 0 : -1; }

TEST_F(SystemInfoTest, ComputerNameFromTheHostNameOrADot)
{
    const struct { HostNameQueryFn query; const char* expected; } cases[] = {
        {FailingHostName, "."}, {EmptyHostName, "."}, {PlainHostName, "box-7"},
    };
    for (const auto& c : cases)
    {
        SetHostNameQuery(c.query);
        ResetSystemInfoCachesForTesting();
        EXPECT_EQ(GetComputerNameString(), c.expected);
    }
}

bool DriverResource(const WCHAR* path, VersionResource& resource)
{
    if (std::u16string(path) != u"C:\\driver.dll")
        return false;
    resource.fixed.dwFileVersionMS = 0x00060001;
    resource.fixed.dwFileVersionLS = 0x1DB10002;
    resource.fixed.dwProductVersionMS = 0x00070000;
    resource.language = 0x0409;
    resource.codePage = 0x04B0;
    resource.companyName = "Maker";
    resource.fileDescription = "Display driver";
    return true;
}

struct VersionSourceScope
{
    VersionSourceScope() { SetVersionResourceSource(DriverResource); }
    ~VersionSourceScope() { SetVersionResourceSource(nullptr); }
};

TEST(FileVersionInfo, ResourceFieldsAndTextCopies)
{
    VersionSourceScope source;
    const FileVersionInfo info(u"C:\\driver.dll");
    ASSERT_TRUE(info.IsValid());
    const FileVersionInfo::Version file = info.GetFileVersion();
    EXPECT_EQ(file.major, 6);
    EXPECT_EQ(file.minor, 1);
    EXPECT_EQ(file.build, 7601);
    EXPECT_EQ(file.revision, 2);
    EXPECT_EQ(info.GetProductVersion().major, 7);
    char buffer[8];
    EXPECT_EQ(info.CopyText(FileVersionInfo::kFileDescription, buffer, sizeof(buffer)), 7u);
    EXPECT_STREQ(buffer, "Display"); // at most size - 1 characters
    EXPECT_EQ(info.CopyText(FileVersionInfo::kCompanyName, buffer, sizeof(buffer)), 5u);
    EXPECT_STREQ(buffer, "Maker");
    EXPECT_EQ(info.CopyText(FileVersionInfo::kProductName, buffer, sizeof(buffer)), 0u); // missing: empty
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    EXPECT_EQ(info.CopyText(FileVersionInfo::kCompanyName, buffer, 0), 0u); // size 0: nothing written
    EXPECT_EQ(buffer[0], 'x');
}

TEST(FileVersionInfo, LibrariesOfThisPlatformHaveNoResource)
{
    const FileVersionInfo plain(u"/usr/lib/x86_64-linux-gnu/libm.so.6");
    EXPECT_FALSE(plain.IsValid());
    char buffer[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(plain.CopyText(FileVersionInfo::kCompanyName, buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "");
    VersionSourceScope source;
    EXPECT_FALSE(FileVersionInfo(u"C:\\other.dll").IsValid());
    EXPECT_EQ(FileVersionInfo(u"C:\\other.dll").GetFileVersion().major, 0);
}
}
