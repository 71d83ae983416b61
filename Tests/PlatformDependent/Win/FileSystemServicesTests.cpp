/*
 * Runs the file system calls on a real disk and checks them by return value and by asking again
 * afterwards. Each test declares its own TempFolder and builds its paths with Sub. The steps
 * inside a test depend on their order: what one line creates, a later line inspects, collides with
 * or deletes.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

TEST(FileSystemServices, CreateTestAndDelete)
{
    TempFolder folder;
    const EngineString dir = folder.Sub("a");
    const EngineString file = folder.Sub("f.txt");
    // The unnamed stream closes at the end of the statement, so the file is written out before it
    // is inspected.
    std::ofstream(file.c_str()) << "x";
    EXPECT_TRUE(IsFileCreated(file));
    EXPECT_FALSE(IsDirectoryCreated(file));
    EXPECT_FALSE(IsFileCreated(dir));
    EXPECT_FALSE(CreateDirectory(file)); // a file of that name exists
    EXPECT_TRUE(CreateDirectory(dir));
    EXPECT_TRUE(CreateDirectory(dir)); // already there
    EXPECT_TRUE(IsDirectoryCreated(dir));
    EXPECT_FALSE(IsFileCreated(dir));

    // "a" exists by now, so the call has to accept levels already present and add b, c and d
    // beneath it.
    EXPECT_TRUE(CreateDirectoryRecursive(folder.Sub("a/b/c/d")));
    EXPECT_TRUE(IsDirectoryCreated(folder.Sub("a/b/c/d")));
    EXPECT_FALSE(CreateDirectoryRecursive(folder.Sub("f.txt/sub")));
    std::ofstream(folder.Sub("a/b/inner.txt").c_str()) << "y";

    // dir still holds b/c/d and b/inner.txt, so this passes only if the contents are removed too.
    EXPECT_TRUE(DeleteFileOrDirectory(dir));
    EXPECT_FALSE(IsDirectoryCreated(dir));
    EXPECT_TRUE(DeleteFileOrDirectory(file));
    EXPECT_FALSE(IsFileCreated(file));
    EXPECT_FALSE(DeleteFileOrDirectory(file));
}

TEST(FileSystemServices, DeletingAFolderLeavesLinkTargetsAlone)
{
    TempFolder folder;
    const EngineString outside = folder.Sub("outside");
    ASSERT_TRUE(CreateDirectory(outside));
    std::ofstream(folder.Sub("outside/keep.txt").c_str()) << "k";
    ASSERT_TRUE(CreateDirectory(folder.Sub("doomed")));
    // A delete that followed this link would take keep.txt with it.
    ASSERT_EQ(0, symlink(outside.c_str(), folder.Sub("doomed/link").c_str()));
    EXPECT_TRUE(DeleteFileOrDirectory(folder.Sub("doomed")));
    EXPECT_TRUE(IsFileCreated(folder.Sub("outside/keep.txt")));
}

TEST(FileSystemServices, CreateDirectoryFailureIsLoggedAndFalse)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempFolder folder;
    ASSERT_TRUE(CreateDirectory(folder.Sub("ro")));
    chmod(folder.Sub("ro").c_str(), 0555);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CreateDirectory(folder.Sub("ro/x")));
    const std::string out = testing::internal::GetCapturedStdout();
    // Position 0 means the output starts with this text; the reason after the colon is left open.
    EXPECT_EQ(0u, out.find("CreateDirectory '" + std::string(folder.Sub("ro/x").c_str()) + "' failed: "));
    chmod(folder.Sub("ro").c_str(), 0755);
}

TEST(FileSystemServices, FolderContents)
{
    TempFolder folder;
    CreateDirectory(folder.Sub("sub"));
    std::ofstream(folder.Sub("one").c_str()) << "1";
    std::ofstream(folder.Sub("sub/deep").c_str()) << "2";
    EngineStringSet paths;
    ASSERT_TRUE(GetFolderContentsAtPath(folder.Path(), paths));
    // sub/deep is not expected: the listing holds direct children only, by full path.
    EngineStringSet expected = {folder.Sub("one"), folder.Sub("sub")};
    EXPECT_EQ(expected, paths);
    EXPECT_FALSE(GetFolderContentsAtPath(folder.Sub("missing"), paths));
}
