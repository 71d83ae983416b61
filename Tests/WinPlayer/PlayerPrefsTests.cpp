// PlayerPrefs over the registry store of a temporary folder: value names, kinds told apart by
// type and size, the plain-name fallback, deletion, refused names and failed writes; OpenURL
// through a fake desktop handler that records its arguments.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Gives each test a registry store in its own temporary folder, so no value carries over from
// another test. The company and product names decide the key, here Software\Acme\Rocket, and
// changing them in a test moves where PlayerPrefs reads and writes.
struct PlayerPrefsFixture : testing::Test
{
    TempFolder folder;
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};

    void SetUp() override
    {
        SetRegistryStoreFolder(folder.Sub("store"));
        settings.m_CompanyName = "Acme";
        settings.m_ProductName = "Rocket";
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
    }
};

// Type and bytes of a value under HKEY_CURRENT_USER\keyPath; false when it is missing.
bool ReadRaw(const char* keyPath, const char* name, DWORD& type, std::vector<unsigned char>& bytes)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    // The first query passes no buffer and only yields the type and size. A value of size zero
    // counts as found with no bytes, so the second query is skipped for it.
    bool found = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    bytes.assign(size, 0);
    if (found && size != 0)
        found = RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

// Stores type and size just as given, including pairs that do not match, such as a REG_DWORD of
// two bytes. It also creates missing keys along the path. A failed ASSERT leaves only this helper,
// not the calling test.
void WriteRaw(const char* keyPath, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, keyPath, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

bool KeyExists(const char* keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

const char kProductKey[] = "Software\\Acme\\Rocket";
}

TEST_F(PlayerPrefsFixture, AnIntIsStoredAsADwordUnderItsHashedName)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("abc", 5));
    DWORD type = 0;
    std::vector<unsigned char> bytes;
    // The suffix starts at 5381, and each character multiplies it by 33 and XORs itself in: 'a'
    // gives 177604, 'b' 5860902 and 'c' 193409669.
    ASSERT_TRUE(ReadRaw(kProductKey, "abc_h193409669", type, bytes));
    EXPECT_EQ(DWORD(REG_DWORD), type);
    EXPECT_EQ((std::vector<unsigned char>{5, 0, 0, 0}), bytes);
    EXPECT_FALSE(ReadRaw(kProductKey, "abc", type, bytes));
    EXPECT_EQ(5, PlayerPrefs::GetInt("abc", 9));

    ASSERT_TRUE(PlayerPrefs::SetInt("abc", -2));
    ASSERT_TRUE(ReadRaw(kProductKey, "abc_h193409669", type, bytes));
    // -2 is 0xFFFFFFFE in two's complement, stored with the lowest byte first.
    EXPECT_EQ((std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 0xFF}), bytes);
    EXPECT_EQ(-2, PlayerPrefs::GetInt("abc"));
}

TEST_F(PlayerPrefsFixture, HashesReadBytesAsSignedCharacters)
{
    // 5381 * 33 = 177573, XOR 'x' (120) = 177629; 177629 * 33 = 5861757, XOR (int)(signed char)0xC3 = -61:
    // 5861757 ^ 0xFFFFFFC3 = 4289105598 modulo 2^32.
    EXPECT_EQ("x\xC3_h4289105598", PlayerPrefs::HashedValueName("x\xC3"));
    // Without characters the starting value goes through unchanged.
    EXPECT_EQ("_h5381", PlayerPrefs::HashedValueName(""));
}

TEST_F(PlayerPrefsFixture, PlainNamesAreFoundAndDeletedWithTheHashedOnes)
{
    const BYTE seven[4] = {7, 0, 0, 0};
    // Only the plain name exists at this point, so the 7 is found through the fallback.
    WriteRaw(kProductKey, "abc", REG_DWORD, seven, 4);
    EXPECT_EQ(7, PlayerPrefs::GetInt("abc", 0));
    EXPECT_TRUE(PlayerPrefs::HasKey("abc"));

    // The hashed value is preferred once it exists; the plain one is left alone by writes.
    ASSERT_TRUE(PlayerPrefs::SetInt("abc", 8));
    EXPECT_EQ(8, PlayerPrefs::GetInt("abc", 0));
    DWORD type = 0;
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadRaw(kProductKey, "abc", type, bytes));

    // Both names have to go. If only the hashed value were deleted, the fallback would bring back
    // the old 7.
    PlayerPrefs::DeleteKey("abc");
    EXPECT_FALSE(PlayerPrefs::HasKey("abc"));
    EXPECT_FALSE(ReadRaw(kProductKey, "abc", type, bytes));
    EXPECT_FALSE(ReadRaw(kProductKey, "abc_h193409669", type, bytes));
    EXPECT_EQ(3, PlayerPrefs::GetInt("abc", 3));
}

TEST_F(PlayerPrefsFixture, KindsAreToldApartByTypeAndSize)
{
    // A float is widened to an eight-byte double but keeps the type REG_DWORD, so only the size
    // tells it from an int.
    ASSERT_TRUE(PlayerPrefs::SetFloat("f", 0.5F));
    DWORD type = 0;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadRaw(kProductKey, PlayerPrefs::HashedValueName("f").c_str(), type, bytes));
    EXPECT_EQ(DWORD(REG_DWORD), type);
    // 0.5 as an IEEE double: 0x3FE0000000000000, little-endian.
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0xE0, 0x3F}), bytes);
    // Eight bytes are not an int, so each getter of another kind hands back the default it was
    // given.
    EXPECT_EQ(7, PlayerPrefs::GetInt("f", 7));
    EXPECT_EQ(0.5F, PlayerPrefs::GetFloat("f", 0.0F));
    EXPECT_EQ("d", PlayerPrefs::GetString("f", "d"));

    ASSERT_TRUE(PlayerPrefs::SetInt("i", 3));
    EXPECT_EQ(1.25F, PlayerPrefs::GetFloat("i", 1.25F));
    // A failed try leaves the caller's variable alone, so a value set beforehand survives.
    float untouched = 4.0F;
    EXPECT_FALSE(PlayerPrefs::TryGetFloat("i", untouched));
    EXPECT_EQ(4.0F, untouched);
    int found = 0;
    EXPECT_TRUE(PlayerPrefs::TryGetInt("i", found));
    EXPECT_EQ(3, found);

    // Binary values of the exact sizes count as numbers; any other size is no kind at all.
    struct Case { const char* name; DWORD type; std::vector<unsigned char> data; int asInt; float asFloat; };
    // In bin4 the bytes 9 and 1 give 9 + 1 * 256 = 265, and bin8 is the double 1.0. text4 has the
    // size of an int but a string's type, so size alone is not enough. Each -1 is the default
    // passed in.
    const Case cases[] = {
        {"bin4", REG_BINARY, {9, 1, 0, 0}, 265, -1.0F},
        {"bin8", REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, -1, 1.0F},
        {"short", REG_DWORD, {1, 2}, -1, -1.0F},
        {"long", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, -1.0F},
        {"text4", REG_SZ, {'a', 'b', 'c', 0}, -1, -1.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteRaw(kProductKey, PlayerPrefs::HashedValueName(c.name).c_str(), c.type, c.data.data(), DWORD(c.data.size()));
        EXPECT_EQ(c.asInt, PlayerPrefs::GetInt(c.name, -1));
        EXPECT_EQ(c.asFloat, PlayerPrefs::GetFloat(c.name, -1.0F));
        // HasKey asks only whether the value is there, so it also accepts values that no number
        // getter can read.
        EXPECT_TRUE(PlayerPrefs::HasKey(c.name));
    }
}

TEST_F(PlayerPrefsFixture, StringsKeepTheirBytesAndNeverReadPastTheStoredSize)
{
    ASSERT_TRUE(PlayerPrefs::SetString("s", ""));
    DWORD type = 0;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadRaw(kProductKey, PlayerPrefs::HashedValueName("s").c_str(), type, bytes));
    EXPECT_EQ(DWORD(REG_SZ), type);
    // An empty string is stored as its single terminator. That keeps it apart from a value of size
    // zero, which is read as the default further down.
    EXPECT_EQ(std::vector<unsigned char>{0}, bytes);
    EXPECT_EQ("", PlayerPrefs::GetString("s", "default"));

    ASSERT_TRUE(PlayerPrefs::SetString("s", "h\xC3\xA9llo w"));
    ASSERT_TRUE(ReadRaw(kProductKey, PlayerPrefs::HashedValueName("s").c_str(), type, bytes));
    // Eight bytes of text, two of them for the accented letter, plus the terminator.
    EXPECT_EQ(9u, bytes.size());
    EXPECT_EQ("h\xC3\xA9llo w", PlayerPrefs::GetString("s"));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("s", -1));

    // Written by other means: no NUL at all, an embedded NUL, and a zero-sized string.
    WriteRaw(kProductKey, "raw", REG_SZ, "xyz", 3);
    EXPECT_EQ("xyz", PlayerPrefs::GetString("raw", "d"));
    WriteRaw(kProductKey, "cut", REG_SZ, "ab\0cd", 5);
    EXPECT_EQ("ab", PlayerPrefs::GetString("cut", "d"));
    WriteRaw(kProductKey, "none", REG_SZ, "", 0);
    EXPECT_EQ("d", PlayerPrefs::GetString("none", "d"));
    EXPECT_TRUE(PlayerPrefs::HasKey("none"));
}

TEST_F(PlayerPrefsFixture, DeleteAllTakesTheProductAndLeavesTheCompanysOthers)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("a", 1));
    const BYTE one[4] = {1, 0, 0, 0};
    WriteRaw(kProductKey, "plain", REG_DWORD, one, 4);
    // A key below the product's shows that DeleteAll removes the whole tree, while the sibling key
    // under the same company has to stay.
    WriteRaw("Software\\Acme\\Rocket\\Sub", "deep", REG_DWORD, one, 4);
    WriteRaw("Software\\Acme\\Other", "keep", REG_DWORD, one, 4);

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("plain"));
    EXPECT_FALSE(KeyExists(kProductKey));
    DWORD type = 0;
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadRaw("Software\\Acme\\Other", "keep", type, bytes));

    // Writing again creates the key afresh.
    ASSERT_TRUE(PlayerPrefs::SetInt("a", 2));
    EXPECT_EQ(2, PlayerPrefs::GetInt("a"));
}

TEST_F(PlayerPrefsFixture, ABackslashInTheNamesMakesADeeperKey)
{
    settings.m_CompanyName = "Acme\\Games";
    settings.m_ProductName = "Rocket\\Demo";
    ASSERT_TRUE(PlayerPrefs::SetInt("abc", 5));
    DWORD type = 0;
    std::vector<unsigned char> bytes;
    // The backslashes act as path separators, so the two names spread over four levels below
    // Software.
    EXPECT_TRUE(ReadRaw("Software\\Acme\\Games\\Rocket\\Demo", "abc_h193409669", type, bytes));
    const BYTE one[4] = {1, 0, 0, 0};
    // This value sits one level above the product's last part. DeleteAll may take only Demo, not
    // the Rocket key that contains it.
    WriteRaw("Software\\Acme\\Games\\Rocket", "keep", REG_DWORD, one, 4);
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(KeyExists("Software\\Acme\\Games\\Rocket\\Demo"));
    EXPECT_TRUE(ReadRaw("Software\\Acme\\Games\\Rocket", "keep", type, bytes));
}

TEST_F(PlayerPrefsFixture, EmptyNamesAndMissingSettingsRefuseWritesAndGiveDefaults)
{
    const BYTE one[4] = {1, 0, 0, 0};
    // These values lie where a path with a name left out could end up. With an empty product it
    // would shrink to Software\Acme, where DeleteAll would take every product of the company.
    WriteRaw("Software\\Acme\\Other", "keep", REG_DWORD, one, 4);
    WriteRaw("Software\\Acme", "abc", REG_DWORD, one, 4);

    struct Case { const char* company; const char* product; };
    for (const Case& c : {Case{"Acme", ""}, Case{"", "Rocket"}, Case{"", ""}})
    {
        SCOPED_TRACE(std::string(c.company) + "/" + c.product);
        settings.m_CompanyName = c.company;
        settings.m_ProductName = c.product;
        // Captures anew for each pair of names, so the message has to come from this round.
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::SetInt("abc", 5));
        EXPECT_FALSE(PlayerPrefs::SetFloat("abc", 5.0F));
        EXPECT_FALSE(PlayerPrefs::SetString("abc", "5"));
        PlayerPrefs::DeleteKey("abc");
        PlayerPrefs::DeleteAll();
        EXPECT_TRUE(log.Contains("PlayerPrefs: the company or product name is empty"));
        // Software\Acme holds an "abc" of 1, so getting 9 shows that reads are refused too and do
        // not fall through to the shorter path.
        EXPECT_EQ(9, PlayerPrefs::GetInt("abc", 9));
        EXPECT_FALSE(PlayerPrefs::HasKey("abc"));
    }
    DWORD type = 0;
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(ReadRaw("Software\\Acme\\Other", "keep", type, bytes));
    EXPECT_TRUE(ReadRaw("Software\\Acme", "abc", type, bytes));

    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    EXPECT_FALSE(PlayerPrefs::SetInt("abc", 5));
    EXPECT_EQ(4, PlayerPrefs::GetInt("abc", 4));
}

TEST_F(PlayerPrefsFixture, AFailedRegistryWriteIsReported)
{
    // This write has to succeed first: it creates the store and leaves the 5 that is read back at
    // the end.
    ASSERT_TRUE(PlayerPrefs::SetInt("abc", 5));
    // The key opens, but the store can no longer be rewritten: its temporary file's place is taken.
    ASSERT_EQ(0, mkdir((std::string(folder.Sub("store").c_str()) + "/HKEY_CURRENT_USER.reg.tmp").c_str(), 0700));
    EXPECT_FALSE(PlayerPrefs::SetInt("abc", 6));
    EXPECT_FALSE(PlayerPrefs::SetFloat("abc", 6.0F));
    EXPECT_FALSE(PlayerPrefs::SetString("abc", "6"));
    // The refused writes leave no trace: a read still gives the last value that was stored.
    EXPECT_EQ(5, PlayerPrefs::GetInt("abc", 0));
}

namespace
{
// PATH starts with a folder holding a fake desktop handler that writes its argument count and
// its arguments (each followed by a NUL) to a file; PATH is restored afterwards.
struct FakeHandlerFixture : testing::Test
{
    TempFolder folder;
    std::string savedPath;
    std::string record;

    void SetUp() override
    {
        // The text is copied at once, because a later setenv may invalidate the pointer from
        // getenv. An unset PATH is saved as empty.
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        record = std::string(folder.Sub("args").c_str());
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    void InstallHandler()
    {
        const std::string bin = std::string(folder.Sub("bin").c_str());
        ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
        const std::string script = bin + "/xdg-open";
        std::ofstream out(script.c_str());
        // The handler writes to a temporary name and then renames the file, so the waiting test
        // finds either no record or a complete one.
        out << "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '" << record
            << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
        // The script must be written out and closed before it is started, since the system may
        // refuse to run a file that is still open for writing.
        out.close();
        ASSERT_EQ(0, chmod(script.c_str(), 0700));
        // The fake handler's folder is searched first. The system folders stay in the list because
        // the script itself needs mv.
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    }
    // What the handler recorded; empty when it never ran within a minute.
    std::string WaitForRecord()
    {
        // The handler is a separate process, so the record is polled for: 6000 tries of 10 ms make
        // the minute.
        for (int i = 0; i < 6000; ++i)
        {
            std::ifstream in(record.c_str(), std::ios::binary);
            if (in)
            {
                std::ostringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }
};
}

TEST_F(FakeHandlerFixture, OpenURLHandsTheURLOverAsTheOnlyArgumentByteForByte)
{
    InstallHandler();
    // The quotes, spaces, semicolon, backslash and substitutions all mean something to a shell, so
    // the text arrives unchanged only if no shell interprets it on the way.
    const std::string url = "http://example.invalid/a b?q=\"x\"&y='z';$(touch pwned)`id` \\ \xC3\xA9";
    LogCapture log;
    OpenURL(url.c_str());
    // One argument, then the URL and its closing NUL. The NUL is added as a string of length one,
    // since inside a literal it would end the text.
    EXPECT_EQ("1\n" + url + std::string(1, '\0'), WaitForRecord());
    EXPECT_FALSE(log.Contains("OpenURL failed"));
    // Had the substitution in the URL been carried out, it would have left a file named pwned;
    // both the working folder and the temporary one are checked.
    struct stat info;
    EXPECT_NE(0, stat("pwned", &info));
    EXPECT_NE(0, stat((std::string(folder.Path().c_str()) + "/pwned").c_str(), &info));
}

TEST_F(FakeHandlerFixture, OpenURLLogsWhenNoHandlerCanBeStarted)
{
    // The temporary folder holds no handler in this test, so the search finds nothing to start,
    // and the logged error 2 is the system's code for a file not found.
    setenv("PATH", folder.Path().c_str(), 1);
    LogCapture log;
    OpenURL("http://example.invalid/");
    EXPECT_TRUE(log.Contains("OpenURL failed with error 2\n"));
}
