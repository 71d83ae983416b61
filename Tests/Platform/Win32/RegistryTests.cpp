/*
 * Drives the Win32 registry calls against a store in a temporary folder, and checks both what
 * callers get back and what happens to the files. The fixture points the store at its own folder
 * before each test; Create and Query then go through the API, while StoreText reads the store file
 * directly. Some tests put files, links or other objects in the store's place by hand, and those
 * that do so before any registry write create the store folder themselves. A store that cannot be
 * accepted has to show up as ERROR_REGISTRY_CORRUPT, not as an empty registry.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
class RegistryTest : public testing::Test
{
protected:
    void SetUp() override { SetRegistryStoreFolder(m_Folder.Sub("store")); }
    // Runs before m_Folder is destroyed with the fixture, so the setting stops naming this test's
    // folder while the folder still exists.
    void TearDown() override { SetRegistryStoreFolder(""); }

    // The caller closes the returned key. A failure is recorded without ending the test, since
    // ASSERT macros need a function that returns void.
    static HKEY Create(const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(LONG(ERROR_SUCCESS), RegCreateKeyA(HKEY_CURRENT_USER, path, &key));
        return key;
    }
    // Asks twice: a null buffer first to learn the size, then a string of that size. The bytes
    // come back raw, so a REG_SZ keeps its closing zero. Any error of the first call reads as
    // "<missing>", not just an absent name.
    static std::string Query(HKEY key, const char* name, DWORD* type)
    {
        DWORD size = 0;
        if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != LONG(ERROR_SUCCESS))
            return "<missing>";
        std::string bytes(size, '\0');
        // With a size of 0, bytes[0] is still valid: it refers to the string's own terminator.
        EXPECT_EQ(LONG(ERROR_SUCCESS), RegQueryValueExA(key, name, nullptr, type, (BYTE*)&bytes[0], &size));
        return bytes;
    }
    // Reads past the registry calls, in binary so that the bytes compare exactly. A file that
    // cannot be opened gives an empty string.
    std::string StoreText() const
    {
        std::ifstream in(m_Folder.Sub("store/HKEY_CURRENT_USER.reg").c_str(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder m_Folder;
};
}

TEST_F(RegistryTest, TypedValuesKeepTheirExactBytes)
{
    HKEY key = Create("Software\\Company\\Product");
    // -42 is 0xFFFFFFD6, which is kept in little-endian order as D6 FF FF FF.
    const int32_t answer = -42;
    const double half = 0.5;
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, "int_h1", 0, REG_DWORD, (const BYTE*)&answer, 4));
    // Eight bytes under REG_DWORD: the length given by the caller counts, not the four bytes the
    // type suggests. 0.5 is 0x3FE0000000000000, so its bytes end in E0 3F.
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, "float_h2", 0, REG_DWORD, (const BYTE*)&half, 8));
    // Five bytes: h, the two bytes of the accented letter, the exclamation mark and the closing
    // zero.
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, "text_h3", 0, REG_SZ, (const BYTE*)"h\xC3\xA9!", 5));
    // The empty name is the key's default value, read back below through a null name. Its data
    // holds a zero, a line break and a space, which a text file could not carry unencoded.
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, "", 0, REG_BINARY, (const BYTE*)"\0\xFF\n ", 4));
    RegCloseKey(key);

    HKEY read = nullptr;
    ASSERT_EQ(LONG(ERROR_SUCCESS), RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\company\\Product", 0, KEY_READ, &read));
    DWORD type = 0;
    EXPECT_EQ(std::string("\xD6\xFF\xFF\xFF", 4), Query(read, "INT_H1", &type));
    EXPECT_EQ(DWORD(REG_DWORD), type);
    // The lengths are spelled out because a std::string made from the bare literal would end at
    // its first zero byte, which here is the very first one.
    EXPECT_EQ(std::string("\0\0\0\0\0\0\xE0\x3F", 8), Query(read, "float_h2", &type));
    EXPECT_EQ(std::string("h\xC3\xA9!\0", 5), Query(read, "text_h3", &type));
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_EQ(std::string("\0\xFF\n ", 4), Query(read, nullptr, &type));
    EXPECT_EQ(DWORD(REG_BINARY), type);

    BYTE small[2];
    DWORD size = sizeof(small);
    // Two bytes of room for five: the call fails but sets size to what is needed, so a caller can
    // retry with a larger buffer.
    EXPECT_EQ(LONG(ERROR_MORE_DATA), RegQueryValueExA(read, "text_h3", nullptr, &type, small, &size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(LONG(ERROR_FILE_NOT_FOUND), RegQueryValueExA(read, "none", nullptr, &type, nullptr, &size));
    RegCloseKey(read);
}

TEST_F(RegistryTest, ValuesAreReplacedDeletedAndKeysRemovedAsTrees)
{
    HKEY key = Create("Software\\Co\\Game");
    const int32_t one = 1, two = 2;
    RegSetValueExA(key, "v", 0, REG_DWORD, (const BYTE*)&one, 4);
    RegSetValueExA(key, "V", 0, REG_DWORD, (const BYTE*)&two, 4); // the same name
    DWORD type;
    EXPECT_EQ(std::string("\2\0\0\0", 4), Query(key, "v", &type));
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegDeleteValueA(key, "v"));
    EXPECT_EQ(LONG(ERROR_FILE_NOT_FOUND), RegDeleteValueA(key, "v"));
    // Sub lies below the key to be deleted and has to go with it; Other lies beside that key and
    // has to stay.
    HKEY deeper = Create("Software\\Co\\Game\\Sub");
    RegSetValueExA(deeper, "x", 0, REG_DWORD, (const BYTE*)&one, 4);
    HKEY other = Create("Software\\Co\\Other");
    RegCloseKey(deeper);
    RegCloseKey(other);
    RegCloseKey(key);

    EXPECT_EQ(LONG(ERROR_SUCCESS), SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Co\\game"));
    HKEY probe = nullptr;
    EXPECT_EQ(LONG(ERROR_FILE_NOT_FOUND), RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Co\\Game\\Sub", 0, KEY_READ, &probe));
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Co\\Other", 0, KEY_READ, &probe));
    RegCloseKey(probe);
    // Software was not created by a call of its own; it exists as the parent of the keys below it,
    // and outlives the deletion of one of them.
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &probe)); // a parent
    RegCloseKey(probe);
    EXPECT_EQ(LONG(ERROR_FILE_NOT_FOUND), SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Co\\Game"));
    // Other roots are other files.
    EXPECT_EQ(LONG(ERROR_FILE_NOT_FOUND), RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Co\\Other", 0, KEY_READ, &probe));
}

TEST_F(RegistryTest, NamesNeverLeaveTheStore)
{
    // Empty company or product names make an empty key part: refused, nothing written.
    HKEY key = nullptr;
    // Each path has an empty part: in the middle, at the end, at the start, and twice at the end.
    for (const char* bad : {"Software\\\\Product", "Software\\Company\\", "\\Software", "Software\\\\"})
        EXPECT_EQ(LONG(ERROR_INVALID_PARAMETER), RegCreateKeyA(HKEY_CURRENT_USER, bad, &key)) << bad;
    EXPECT_FALSE(IsFileCreated(m_Folder.Sub("store/HKEY_CURRENT_USER.reg")));

    // The fourth name holds a line break that would split its V line if written raw. "100%25"
    // already looks escaped: unless its percent sign is escaped too, it would be read back as
    // "100%".
    const char* names[] = {"../../escape", "..\\..\\escape", "/etc/passwd", "line\nbreak V :x 4 :00", "100%25", " "};
    // Only the backslash separates parts, so ".." and "/tmp" are ordinary key names here, not
    // steps through the file system.
    key = Create("Software\\..\\/tmp\\Game");
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        ASSERT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, names[i], 0, REG_SZ, (const BYTE*)names[i], DWORD(std::strlen(names[i]) + 1)));
    // Read back only after all names are written, so that one name overwriting another would show.
    for (const char* name : names)
    {
        DWORD type;
        EXPECT_EQ(std::string(name) + '\0', Query(key, name, &type)) << name;
    }
    RegCloseKey(key);
    EngineStringSet files;
    // Lists the whole temporary folder and not just the store, so a file created beside the store
    // would appear as an extra entry.
    ListDirectoryEntries(m_Folder.Path(), files, true);
    files.erase(m_Folder.Sub("store/HKEY_CURRENT_USER.reg.lock")); // a dot name: the listing skips it anyway
    EXPECT_EQ((EngineStringSet{m_Folder.Sub("store"), m_Folder.Sub("store/HKEY_CURRENT_USER.reg")}), files);
}

TEST_F(RegistryTest, ADamagedStoreIsReportedAndLeftAlone)
{
    // An ofstream does not create missing folders.
    CreateDirectoryRecursive(m_Folder.Sub("store"));
    const std::string garbage = "VornaRegistry 1\nK :Software\nV :x 4 :0\n"; // odd hex digits
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the first registry call.
    std::ofstream(m_Folder.Sub("store/HKEY_CURRENT_USER.reg").c_str(), std::ios::binary) << garbage;
    LogCapture log;
    HKEY key = nullptr;
    // The line for Software is well formed, but damage in any line refuses the whole store.
    EXPECT_EQ(LONG(ERROR_REGISTRY_CORRUPT), RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key));
    EXPECT_EQ(LONG(ERROR_REGISTRY_CORRUPT), RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &key));
    EXPECT_TRUE(log.Contains("is damaged"));
    // The failed create must not have replaced the file, which may still be repaired by hand.
    EXPECT_EQ(garbage, StoreText());
}

// A writer killed at any moment leaves every value whole: each is the old or the new one.
TEST_F(RegistryTest, EveryValueSurvivesAWriterKilledMidWrite)
{
    const int kValues = 20;
    HKEY key = Create("Software\\Co\\Game");
    // Everything starts at 0, so a value the child has not reached in round 1 still reads as one
    // round behind.
    for (int i = 0; i < kValues; ++i)
    {
        const int32_t zero = 0;
        RegSetValueExA(key, ("value" + std::to_string(i)).c_str(), 0, REG_DWORD, (const BYTE*)&zero, 4);
    }
    // The child sends a {round, index} pair after each completed write, which tells the parent
    // what has to be found after the kill.
    int confirmations[2];
    ASSERT_EQ(0, pipe(confirmations));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        // With no reader left in the child itself, it gets SIGPIPE if the parent dies, instead of
        // blocking on a full pipe.
        close(confirmations[0]);
        for (int32_t round = 1;; ++round)
            for (int i = 0; i < kValues; ++i)
            {
                // Failures leave through _exit, which skips the exit handlers and stream flushing
                // inherited from the test process.
                if (RegSetValueExA(key, ("value" + std::to_string(i)).c_str(), 0, REG_DWORD, (const BYTE*)&round, 4) !=
                    LONG(ERROR_SUCCESS))
                    _exit(3);
                const int32_t done[2] = {round, i};
                // The pair is 8 bytes, well under PIPE_BUF, so the pipe takes it whole or not at
                // all and the kill cannot leave half of one.
                if (write(confirmations[1], done, sizeof(done)) != sizeof(done))
                    _exit(4);
            }
    }
    // While the parent held a write end, the reads after the kill would wait forever instead of
    // reaching the end of the pipe.
    close(confirmations[1]);
    int32_t last[2] = {0, -1}, done[2];
    // Let the writer get some rounds in, then kill it without warning.
    while (last[0] < 3 && read(confirmations[0], done, sizeof(done)) == sizeof(done))
        std::memcpy(last, done, sizeof(last));
    usleep(20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A writer that stopped on its own was not killed mid-write and would prove nothing; its exit
    // code 3 or 4 tells which call failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself with " << WEXITSTATUS(status);
    // The pipe still holds pairs sent before the kill. Reading them all makes last the final
    // confirmed write.
    while (read(confirmations[0], done, sizeof(done)) == sizeof(done))
        std::memcpy(last, done, sizeof(last));
    close(confirmations[0]);

    std::vector<int32_t> values;
    for (int i = 0; i < kValues; ++i)
    {
        DWORD type = 0;
        const std::string bytes = Query(key, ("value" + std::to_string(i)).c_str(), &type);
        // A lost value fails here too, since "<missing>" is nine characters long.
        ASSERT_EQ(4u, bytes.size()) << i;
        ASSERT_EQ(DWORD(REG_DWORD), type);
        int32_t v;
        std::memcpy(&v, bytes.data(), 4);
        values.push_back(v);
    }
    // Written in index order, round after round: a step of one at most, from the front.
    for (int i = 1; i < kValues; ++i)
        EXPECT_TRUE(values[i] == values[0] || values[i] == values[0] - 1) << i;
    // Everything the writer saw completed is there.
    EXPECT_GE(values[size_t(last[1])], last[0]);
    RegCloseKey(key);
}

namespace
{
std::string FileText(const EngineString& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}

TEST_F(RegistryTest, PlantedLinksAreNeverFollowed)
{
    HKEY key = Create("Software\\Co\\Game");
    const int32_t one = 1;
    ASSERT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, "a", 0, REG_DWORD, (const BYTE*)&one, 4));
    // A link in place of the temporary file would have the save truncate and fill its target.
    const EngineString victim = m_Folder.Sub("victim.txt");
    std::ofstream(victim.c_str(), std::ios::binary) << "keep me\n";
    // Planted after a first save, when the store folder exists.
    ASSERT_EQ(0, symlink(victim.c_str(), m_Folder.Sub("store/HKEY_CURRENT_USER.reg.tmp").c_str()));
    // The save has to succeed despite the link, and without writing through it.
    ASSERT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, "b", 0, REG_DWORD, (const BYTE*)&one, 4));
    EXPECT_EQ("keep me\n", FileText(victim));
    DWORD type = 0;
    EXPECT_EQ(std::string("\1\0\0\0", 4), Query(key, "b", &type));

    // A link in place of the lock file: nothing is created through it and no change is made.
    const EngineString lockVictim = m_Folder.Sub("created-through-the-lock");
    const EngineString lock = m_Folder.Sub("store/HKEY_CURRENT_USER.reg.lock");
    // The earlier saves left a lock file, and symlink fails if the name is taken.
    ASSERT_EQ(0, unlink(lock.c_str()));
    // The target does not exist, so an open that follows the link and may create files would bring
    // it into being.
    ASSERT_EQ(0, symlink(lockVictim.c_str(), lock.c_str()));
    EXPECT_NE(LONG(ERROR_SUCCESS), RegSetValueExA(key, "c", 0, REG_DWORD, (const BYTE*)&one, 4));
    EXPECT_FALSE(IsFileCreated(lockVictim));
    EXPECT_EQ("<missing>", Query(key, "c", &type));
    RegCloseKey(key);
}

TEST_F(RegistryTest, AStoreThatIsNotARegularFileReadsAsDamagedWithoutWaiting)
{
    CreateDirectoryRecursive(m_Folder.Sub("store"));
    const EngineString store = m_Folder.Sub("store/HKEY_CURRENT_USER.reg");
    const EngineString valid = m_Folder.Sub("valid.reg");
    // Sound content, so that in the link case only the link itself can be the reason for refusal.
    std::ofstream(valid.c_str(), std::ios::binary) << "VornaRegistry 1\nK :Software\n";
    struct Case
    {
        const char* what;
        // Puts one kind of object at the store path. The lambdas capture nothing, so they convert
        // to this plain pointer, and they return void, as ASSERT_EQ requires.
        void (*make)(const EngineString& store, const EngineString& valid);
    } cases[] = {
        {"FIFO", [](const EngineString& s, const EngineString&) { ASSERT_EQ(0, mkfifo(s.c_str(), 0600)); }},
        {"link to an endless device", [](const EngineString& s, const EngineString&) {
             ASSERT_EQ(0, symlink("/dev/zero", s.c_str()));
         }},
        {"link to a valid store", [](const EngineString& s, const EngineString& v) {
             ASSERT_EQ(0, symlink(v.c_str(), s.c_str()));
         }},
        {"folder", [](const EngineString& s, const EngineString&) { ASSERT_EQ(0, mkdir(s.c_str(), 0700)); }},
        {"file beyond the size limit", [](const EngineString& s, const EngineString&) {
             std::ofstream(s.c_str(), std::ios::binary) << "VornaRegistry 1\nK :Software\n";
             ASSERT_EQ(0, truncate(s.c_str(), 65 * 1024 * 1024)); // sparse: nothing is written
         }},
    };
    for (const Case& c : cases)
    {
        // Clears what the previous case left, since mkfifo, symlink and mkdir fail on a path that
        // exists.
        DeleteFileOrDirectory(store);
        // Done in the parent, so the object is in place before the child process opens the store.
        c.make(store, valid);
        // In a child with an alarm: a reader that waits on the FIFO or reads the device forever fails.
        EXPECT_EXIT(
            {
                alarm(20);
                LogCapture log;
                HKEY key = nullptr;
                const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key);
                const LONG created = RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &key);
                _exit(opened == LONG(ERROR_REGISTRY_CORRUPT) && created == LONG(ERROR_REGISTRY_CORRUPT) &&
                              log.Contains("is damaged")
                          ? 0
                          : 2);
            },
            testing::ExitedWithCode(0), "")
            << c.what;
    }
    DeleteFileOrDirectory(store);
}

TEST_F(RegistryTest, ChangesMadeOutsideThisProcessAreSeenAtOnce)
{
    // The parsed store is kept between reads; a file rewritten by someone else, even with the
    // same size within the same second, is read again.
    HKEY key = Create("Software\\Co\\Game");
    const int32_t one = 1;
    ASSERT_EQ(LONG(ERROR_SUCCESS), RegSetValueExA(key, "value", 0, REG_DWORD, (const BYTE*)&one, 4));
    DWORD type = 0;
    EXPECT_EQ(std::string("\1\0\0\0", 4), Query(key, "value", &type));
    const std::string before = StoreText();
    std::string after = before;
    // The value 1 is stored as the hex text 01000000. Nine characters replace nine, so the file
    // size stays the same and cannot give the change away.
    const size_t digits = after.find(":01000000");
    ASSERT_NE(std::string::npos, digits);
    after.replace(digits, 9, ":02000000");
    {
        // Rewrites the same file in place, so its inode stays the same, unlike in the rename
        // below.
        std::ofstream(m_Folder.Sub("store/HKEY_CURRENT_USER.reg").c_str(), std::ios::binary | std::ios::trunc) << after;
    }
    EXPECT_EQ(std::string("\2\0\0\0", 4), Query(key, "value", &type));
    // Replaced by another file (a new inode), as an atomic save elsewhere does.
    after.replace(digits, 9, ":03000000");
    // Written inside the same temporary folder, because rename cannot move a file to another file
    // system.
    std::ofstream(m_Folder.Sub("other.reg").c_str(), std::ios::binary) << after;
    ASSERT_EQ(0, rename(m_Folder.Sub("other.reg").c_str(), m_Folder.Sub("store/HKEY_CURRENT_USER.reg").c_str()));
    EXPECT_EQ(std::string("\3\0\0\0", 4), Query(key, "value", &type));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ManyKeysAndValuesKeepTheirNamesAcrossSaves)
{
    // Look-ups go through indexes: case-insensitive names, parents implied by keys below them,
    // and duplicates of a key or value in the file still make it damaged.
    HKEY product = Create("Software\\Co\\Game");
    for (int i = 0; i < 60; ++i)
    {
        const int32_t v = i;
        ASSERT_EQ(LONG(ERROR_SUCCESS),
                  RegSetValueExA(product, ("Key" + std::to_string(i) + "_h1").c_str(), 0, REG_DWORD, (const BYTE*)&v, 4));
    }
    // Removes from the middle: Key31 right behind it and Key59 at the end must still give their
    // own data, 0x1F being 31 and 0x3B being 59.
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegDeleteValueA(product, "key30_H1"));
    DWORD type = 0;
    EXPECT_EQ("<missing>", Query(product, "Key30_h1", &type));
    EXPECT_EQ(std::string("\x1F\0\0\0", 4), Query(product, "KEY31_h1", &type));
    EXPECT_EQ(std::string("\x3B\0\0\0", 4), Query(product, "key59_h1", &type));
    RegCloseKey(product);
    HKEY probe = nullptr;
    EXPECT_EQ(LONG(ERROR_SUCCESS), RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\co", 0, KEY_READ, &probe));
    RegCloseKey(probe);
    // "Software\C" is only the beginning of the text "Software\Co": parents are matched by whole
    // parts, not by characters.
    EXPECT_EQ(LONG(ERROR_FILE_NOT_FOUND), RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\C", 0, KEY_READ, &probe));

    // The first text repeats a key and the second a value, each in another case. Both overwrite a
    // store that was read successfully before, so the parsed copy kept from it must not answer the
    // open.
    for (const char* duplicate : {"VornaRegistry 1\nK :A\nK :a\n", "VornaRegistry 1\nK :A\nV :x 4 :00\nV :X 4 :01\n"})
    {
        std::ofstream(m_Folder.Sub("store/HKEY_CURRENT_USER.reg").c_str(), std::ios::binary | std::ios::trunc)
            << duplicate;
        LogCapture log;
        EXPECT_EQ(LONG(ERROR_REGISTRY_CORRUPT), RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &probe)) << duplicate;
    }
}
