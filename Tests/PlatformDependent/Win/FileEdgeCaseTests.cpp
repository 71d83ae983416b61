// The file services' edge cases, one table: each row builds its own fixture in a fresh folder.
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Tests/PlatformDependent/Win/SpecialFiles.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The stream is a temporary that closes at the end of the statement, so the file is no longer held
// when a test opens it next.
void WriteBytes(const EngineString& path, size_t count)
{
    std::ofstream(path.c_str(), std::ios::binary) << std::string(count, 'x');
}

// The steady clock is not moved by changes to the system time, which the timing limits below
// depend on.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One row of the table: the name goes into the failure trace, and run receives a folder made for
// that row alone.
struct EdgeCase
{
    const char* name;
    std::function<void(const TempFolder&)> run;
};

const EdgeCase kEdgeCases[] = {
    {"retried open of a locked file waits four pauses of 0.2 s",
     [](const TempFolder& folder) {
         const EngineString path = folder.Sub("locked.bin");
         File writer, reader;
         ASSERT_TRUE(writer.Open(path, kWritePermission)); // a writer shares with nobody
         auto start = std::chrono::steady_clock::now();
         EXPECT_FALSE(reader.Open(path, kReadPermission, kFileFlagRetryOnFailure));
         const double waited = SecondsSince(start);
         // Four pauses of 0.2 s make 0.8 s. The lower limit leaves a little room for timer
         // rounding, and the upper one allows for a busy machine.
         EXPECT_GE(waited, 0.79);
         EXPECT_LT(waited, 1.5);
         start = std::chrono::steady_clock::now();
         // Without the retry flag the refusal comes from a single attempt, so it must take far
         // less than one pause.
         EXPECT_FALSE(reader.Open(path, kReadPermission));
         EXPECT_LT(SecondsSince(start), 0.15);
         writer.Close();
     }},
    {"a retried open succeeds once the holder lets go",
     [](const TempFolder& folder) {
         const EngineString path = folder.Sub("released.bin");
         File writer, second;
         ASSERT_TRUE(writer.Open(path, kWritePermission));
         // The release after 0.3 s falls between the retries at about 0.2 s and 0.4 s, so the open
         // below cannot succeed at the first attempt.
         std::thread releaser([&] {
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             writer.Close();
         });
         EXPECT_TRUE(second.Open(path, kAppendPermission, kFileFlagRetryOnFailure));
         // The thread works on the writer object, so it must have finished before the row's locals
         // are destroyed.
         releaser.join();
     }},
    {"readers share, a writer waits for them; a refused writer leaves the data",
     [](const TempFolder& folder) {
         const EngineString path = folder.Sub("shared.bin");
         WriteBytes(path, 10);
         File a, b, w;
         ASSERT_TRUE(a.Open(path, kReadPermission));
         EXPECT_TRUE(b.Open(path, kReadPermission));
         EXPECT_FALSE(w.Open(path, kWritePermission));
         // Opening for writing would normally start the file empty; 10 bytes still there show that
         // the refused open had not emptied it first.
         EXPECT_EQ(10, GetFileLength(path));
     }},
    {"append on a 100-byte file starts at 100 and extends it",
     [](const TempFolder& folder) {
         const EngineString path = folder.Sub("hundred.bin");
         WriteBytes(path, 100);
         File file;
         ASSERT_TRUE(file.Open(path, kAppendPermission));
         // The position is already at the end right after the open, before anything is written.
         EXPECT_EQ(100, file.GetPosition());
         EXPECT_TRUE(file.Write("y", 1));
         EXPECT_EQ(101, file.GetPosition());
         file.Close();
         EXPECT_EQ(101, GetFileLength(path));
     }},
    {"ReadAt past the end gives 0 and position -1; the next ReadAt seeks again",
     [](const TempFolder& folder) {
         const EngineString path = folder.Sub("short.bin");
         std::ofstream(path.c_str(), std::ios::binary) << "0123456789";
         File file;
         ASSERT_TRUE(file.Open(path, kReadPermission));
         char buffer[8] = {};
         // Asking for offset 50 in a file of 10 bytes leaves the position unknown, shown as -1. A
         // later ReadAt must therefore seek and not rely on where the last call stopped.
         EXPECT_EQ(0, file.ReadAt(50, buffer, 4));
         EXPECT_EQ(-1, file.GetPosition());
         // ReadAt is all or nothing: it answers 0 when fewer bytes remain than were asked for.
         // Read, in the next row, returns the shorter count instead.
         EXPECT_EQ(0, file.ReadAt(8, buffer, 4)); // only 2 bytes remain: not exact
         EXPECT_EQ(-1, file.GetPosition());
         EXPECT_EQ(3, file.ReadAt(2, buffer, 3));
         EXPECT_EQ("234", std::string(buffer, 3));
         EXPECT_EQ(5, file.GetPosition());
     }},
    {"Read of 100 bytes from a 40-byte remainder gives 40",
     [](const TempFolder& folder) {
         const EngineString path = folder.Sub("forty.bin");
         WriteBytes(path, 60);
         File file;
         ASSERT_TRUE(file.Open(path, kReadPermission));
         char buffer[100];
         // Moves the position to 20, so the Read that follows has 60 - 20 = 40 bytes left.
         ASSERT_EQ(20, file.ReadAt(0, buffer, 20));
         EXPECT_EQ(40, file.Read(buffer, 100));
         EXPECT_EQ(60, file.GetPosition());
     }},
    {"a closed file logs its read and write refusals",
     [](const TempFolder&) {
         // The capture has to exist before the calls whose messages it is to hold.
         LogCapture log;
         File file;
         char c;
         EXPECT_EQ(0, file.Read(&c, 1));
         EXPECT_FALSE(file.Write("x", 1));
         EXPECT_TRUE(log.Contains("Reading failed because the file was not opened"));
         EXPECT_TRUE(log.Contains("Writing failed because the file was not opened"));
         EXPECT_TRUE(file.Close()); // closing a closed file is fine
     }},
    {"read-write keeps the contents and opens missing files",
     [](const TempFolder& folder) {
         const EngineString path = folder.Sub("rw.bin");
         std::ofstream(path.c_str(), std::ios::binary) << "abcdef";
         File file;
         ASSERT_TRUE(file.Open(path, kReadWritePermission));
         // Overwrites bytes 2 and 3 in place. The ReadAt after it goes back to 0 through the same
         // open file and must already see the change.
         EXPECT_TRUE(file.WriteAt(2, "XY", 2));
         char buffer[6];
         EXPECT_EQ(6, file.ReadAt(0, buffer, 6));
         EXPECT_EQ("abXYef", std::string(buffer, 6));
         file.Close();
         EXPECT_TRUE(file.Open(folder.Sub("new-rw.bin"), kReadWritePermission));
         // An unknown permission value makes the open fail and is not mapped to one of the known
         // ones.
         EXPECT_FALSE(file.Open(path, 7)); // no such permission
     }},
    {"listing leaves out b~, x.TMP, CVS, .svn and hidden files",
     [](const TempFolder& folder) {
         // Just a.txt should survive the filter; each other name here, and the two folders below,
         // meets one reason for being left out.
         for (const char* name : {"a.txt", "b~", "x.TMP", ".hidden"})
             WriteBytes(folder.Sub(name), 1);
         ASSERT_TRUE(CreateDirectory(folder.Sub("CVS")));
         ASSERT_TRUE(CreateDirectory(folder.Sub(".svn")));
         EngineStringSet paths;
         ASSERT_TRUE(GetFolderContentsAtPath(folder.Path(), paths));
         EXPECT_EQ(EngineStringSet{folder.Sub("a.txt")}, paths);
         // An empty path is a failure, not a request to list the current directory.
         EXPECT_FALSE(GetFolderContentsAtPath("", paths));
     }},
    {"recursive listing holds folders and their files, never entering links",
     [](const TempFolder& folder) {
         ASSERT_TRUE(CreateDirectoryRecursive(folder.Sub("d/e")));
         WriteBytes(folder.Sub("d/e/f.txt"), 1);
         // Missing from the expected set: the ending is caught in lower case here and in upper
         // case in the row above.
         WriteBytes(folder.Sub("d/cvs.tmp"), 1);
         // The link points back at the folder being listed, so entering it would lead round in
         // circles. It is still listed as an entry itself.
         ASSERT_EQ(0, symlink(folder.Path().c_str(), folder.Sub("d/loop").c_str()));
         EngineStringSet paths;
         ASSERT_TRUE(ListDirectoryEntries(folder.Path(), paths, true));
         EngineStringSet expected = {folder.Sub("d"), folder.Sub("d/e"), folder.Sub("d/e/f.txt"),
                                     folder.Sub("d/loop")};
         EXPECT_EQ(expected, paths);
     }},
    {"CreateDirectoryAtPath: false on a file, true on a folder",
     [](const TempFolder& folder) {
         WriteBytes(folder.Sub("plain"), 1);
         EXPECT_FALSE(CreateDirectoryAtPath(folder.Sub("plain")));
         // A folder that already exists counts as success, so callers need not check for it first.
         EXPECT_TRUE(CreateDirectoryAtPath(folder.Path()));
     }},
    {"recursive delete removes read-only files and nested folders, and links without their targets",
     [](const TempFolder& folder) {
         // This folder lies outside the one being deleted and is reached from there only through
         // the two links. Its 3-byte file must survive, which shows that the links were removed
         // and not followed.
         ASSERT_TRUE(CreateDirectoryRecursive(folder.Sub("keep")));
         WriteBytes(folder.Sub("keep/precious"), 3);
         ASSERT_TRUE(CreateDirectoryRecursive(folder.Sub("gone/n1/n2")));
         WriteBytes(folder.Sub("gone/n1/n2/ro.txt"), 1);
         // Win32 refuses to delete a file marked read-only, so the recursive delete has to get
         // past that mark.
         chmod(folder.Sub("gone/n1/n2/ro.txt").c_str(), 0444);
         WriteBytes(folder.Sub("gone/.hidden"), 1);
         ASSERT_EQ(0, symlink(folder.Sub("keep").c_str(), folder.Sub("gone/n1/dirlink").c_str()));
         ASSERT_EQ(0, symlink(folder.Sub("keep/precious").c_str(), folder.Sub("gone/filelink").c_str()));
         EXPECT_TRUE(DeleteDirectoryRecursive(folder.Sub("gone")));
         struct stat st;
         // lstat does not follow links, so anything left under this name would be noticed, even a
         // dangling link.
         EXPECT_NE(0, lstat(folder.Sub("gone").c_str(), &st));
         EXPECT_EQ(3, GetFileLength(folder.Sub("keep/precious")));
         EXPECT_FALSE(DeleteDirectoryRecursive(""));
         // The folder is already gone by now: deleting a missing one is reported as a failure.
         EXPECT_FALSE(DeleteDirectoryRecursive(folder.Sub("gone")));
     }},
    {"deleting a link to a folder through DeleteFileOrDirectory removes only the link",
     [](const TempFolder& folder) {
         ASSERT_TRUE(CreateDirectoryRecursive(folder.Sub("target")));
         WriteBytes(folder.Sub("target/t"), 1);
         ASSERT_EQ(0, symlink(folder.Sub("target").c_str(), folder.Sub("link").c_str()));
         EXPECT_TRUE(DeleteFileOrDirectory(folder.Sub("link")));
         // Had the link been followed, the file inside the target would have gone with it.
         EXPECT_TRUE(IsFileCreated(folder.Sub("target/t")));
     }},
    {"an open file is in use, also from its folder; a closed one is not",
     [](const TempFolder& folder) {
         ASSERT_TRUE(CreateDirectory(folder.Sub("u")));
         WriteBytes(folder.Sub("u/f"), 1);
         // Holding a file does not put a folder in use; the file has to be open, as the checks
         // after the open show.
         EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Sub("u")));
         File holder;
         ASSERT_TRUE(holder.Open(folder.Sub("u/f"), kAppendPermission));
         EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Sub("u/f")));
         EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Sub("u")));
         holder.Close();
         EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Sub("u/f")));
         // A path that does not exist counts as not in use.
         EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Sub("none")));
     }},
    {"the engine's current directory makes level0 C:/Game/Data/level0",
     [](const TempFolder&) {
         // Backslashes are stored as forward slashes, and relative names are joined to the result.
         // The path need not exist on the machine, since the engine keeps it as text.
         SetCurrentDirectoryPath("C:\\Game\\Data");
         EXPECT_EQ("C:/Game/Data", GetCurrentDirectoryPath());
         EXPECT_EQ("C:/Game/Data/level0", PathToAbsolutePath("level0"));
         EXPECT_EQ("C:/Game/Data", PathToAbsolutePath(""));
         // A path that is already absolute comes back unchanged.
         EXPECT_EQ("/abs", PathToAbsolutePath("/abs"));
         // The setting is global and outlives the row, so it is cleared for the rows and tests
         // that follow.
         SetCurrentDirectoryPath("");
     }},
    {"WriteBytesToFile writes a new file and fails in a missing folder",
     [](const TempFolder& folder) {
         EXPECT_TRUE(WriteBytesToFile("hello", 5, folder.Sub("w.txt")));
         EngineString text;
         EXPECT_TRUE(ReadStringFromFile(&text, folder.Sub("w.txt")));
         EXPECT_EQ("hello", text);
         // The missing parent folder is not created on the way; the write just fails.
         EXPECT_FALSE(WriteBytesToFile("x", 1, folder.Sub("missing/w.txt")));
     }},
};
}

TEST(FileEdgeCases, Table)
{
    // A fatal assertion leaves only the lambda of its own row, so the remaining rows still run,
    // each with a new folder.
    for (const EdgeCase& c : kEdgeCases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.run(folder);
    }
}

TEST(FileEdgeCases, IsAbsoluteFilePath)
{
    // A path is absolute if it starts with either slash or has a colon as its second character.
    // The character before the colon need not be a letter, as "1:x" shows, while "ab:" has its
    // colon one place too late.
    const struct
    {
        const char* path;
        bool absolute;
    } cases[] = {{"C:foo", true}, {"/x", true}, {"\\x", true}, {"1:x", true}, {"a", false}, {"", false},
                 {"ab:", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.absolute, IsAbsoluteFilePath(c.path)) << c.path;
}

// Paths whose wide form needs more than the platform's 1040-character buffer fail instead of
// being cut; the limit counts UTF-16 units, not bytes.
TEST(FileEdgeCases, OverLongPathsFail)
{
    TempFolder folder;
    // Builds the folders one level at a time with mkdir itself, because the calls under test are
    // expected to refuse such paths. It returns the path of a file named f that does not exist
    // yet.
    auto deepPath = [&](const std::string& component, int depth) {
        std::string path = folder.Path().c_str();
        for (int i = 0; i < depth; ++i)
        {
            path += "/" + component;
            mkdir(path.c_str(), 0755);
        }
        return path + "/f";
    };
    // Six levels of 200 characters and a slash make 1206, past the 1040 limit whatever the
    // temporary folder adds. Each component stays below the usual 255-byte limit for one name.
    const std::string longPath = deepPath(std::string(200, 'l'), 6); // > 1200 characters
    std::ofstream(longPath.c_str()) << "data";
    struct stat st;
    ASSERT_EQ(0, stat(longPath.c_str(), &st)); // the file is there...
    File file;
    EXPECT_FALSE(file.Open(longPath.c_str(), kReadPermission)); // ...but the platform cannot address it
    char buffer[4];
    EXPECT_FALSE(ReadFromFile(longPath.c_str(), buffer, 0, 4));
    EXPECT_EQ(0, GetFileLength(longPath.c_str()));
    EXPECT_FALSE(IsFileCreated(longPath.c_str()));
    EXPECT_FALSE(DeleteFileOrDirectory(longPath.c_str()));
    EXPECT_FALSE(CreateDirectory((longPath + "dir").c_str()));
    // The refused delete really did nothing: the file is still in place.
    EXPECT_EQ(0, stat(longPath.c_str(), &st));

    std::string accented;
    // The component has as many bytes as the one of 200 letters above, so the two paths are about
    // equally long in bytes and only the number of UTF-16 units separates them.
    for (int i = 0; i < 100; ++i)
        accented += "\xC3\xA9"; // 100 units in 200 bytes
    const std::string widePath = deepPath(accented, 6); // about 1260 bytes but 660 units
    std::ofstream(widePath.c_str()) << "data";
    EXPECT_TRUE(file.Open(widePath.c_str(), kReadPermission));
    file.Close();
    EXPECT_TRUE(IsFileCreated(widePath.c_str()));
}

TEST(FileEdgeCases, ReadRegularFileTakesOnlyRegularFilesWithinTheBoundAndNeverWaits)
{
    TempFolder folder;
    const std::string path = folder.Sub("data").c_str();
    // Filled beforehand so that the check after the failed read shows the output being emptied,
    // not just left alone.
    std::string bytes = "leftover";
    EXPECT_EQ(kRegularFileMissing, ReadRegularFile(path.c_str(), -1, bytes));
    EXPECT_TRUE(bytes.empty());
    for (const SpecialFileCase& c : kSpecialFileCases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeSpecialFile(path, c.form));
        // Starts as success, so a call that failed to deliver its result could not pass for a
        // refusal.
        RegularFileResult result = kRegularFileOK;
        // Opening something like a pipe with no writer can block for good, so the call runs under
        // a time limit and cannot hang the whole test run.
        RunWithinOrEndTestRun(30, c.what, [&] { result = ReadRegularFile(path.c_str(), -1, bytes); });
        EXPECT_EQ(kRegularFileNotRegular, result);
        EXPECT_STREQ("it is not a regular file", DescribeRegularFileResult(result));
        // The engine's own file object refuses it just as fast.
        File file;
        RunWithinOrEndTestRun(30, c.what, [&] { EXPECT_FALSE(file.Open(path.c_str(), kReadPermission)); });
    }
    // Turns whatever the last case left at this path into an empty folder, which rmdir can then
    // remove, so that a regular file can be written under the same name.
    ASSERT_TRUE(MakeSpecialFile(path, SpecialFile::kFolder));
    rmdir(path.c_str());
    std::ofstream(path).write("0123456789", 10);
    // The bound is inclusive: 10 bytes are too many for 9 but fit 10, and the calls with -1 read
    // without a bound. A file that is too large gives no bytes at all, not the first 9.
    EXPECT_EQ(kRegularFileTooLarge, ReadRegularFile(path.c_str(), 9, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(kRegularFileOK, ReadRegularFile(path.c_str(), 10, bytes));
    EXPECT_EQ("0123456789", bytes);
    // A link to a regular file is followed.
    const std::string link = folder.Sub("link").c_str();
    ASSERT_EQ(0, symlink(path.c_str(), link.c_str()));
    EXPECT_EQ(kRegularFileOK, ReadRegularFile(link.c_str(), -1, bytes));
    EXPECT_EQ("0123456789", bytes);
}
