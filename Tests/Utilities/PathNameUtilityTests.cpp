/*
 * Checks the path helpers against tables of literal inputs and expected results, streaming the
 * input into the message so that a failing row can be told from the others.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/PathNameUtility.h"

TEST(PathNameUtility, AppendPathName)
{
    // At most one separator goes at the joint: "a//" and "/b" give "a//b". A backslash is not a
    // separator here, so "a\" still gains a slash.
    struct { const char* path; const char* name; const char* joined; } cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"", "b", "b"},
        {"a", "", "a"}, {"a//", "b", "a//b"}, {"a//", "/b", "a//b"}, {"a\\", "b", "a\\/b"}, {"", "", ""},
    };
    for (auto c : cases)
        EXPECT_EQ(c.joined, AppendPathName(c.path, c.name)) << c.path << " + " << c.name;
    EXPECT_EQ("a\\b", AppendWindowsPathName("a", "b"));
    EXPECT_EQ("a\\b", AppendWindowsPathName("a\\", "\\b"));
    // In the Windows form only the backslash counts, so the slash stays and a backslash follows
    // it.
    EXPECT_EQ("a/\\b", AppendWindowsPathName("a/", "b"));
}

TEST(PathNameUtility, Extensions)
{
    EXPECT_EQ("file.txt", AppendPathNameExtension("file", "txt"));
    EXPECT_EQ("file", AppendPathNameExtension("file", ""));
    // The last dot of the last component decides: "file.tar.gz" gives "gz", while the dot in
    // "dir.d/file" is ignored. Deleting takes the dot too, so "file." becomes "file".
    struct { const char* path; const char* extension; const char* without; } cases[] = {
        {"dir.d/file", "", "dir.d/file"}, {"file.tar.gz", "gz", "file.tar"}, {"file.", "", "file"},
        {"dir/file.txt", "txt", "dir/file"}, {"noext", "", "noext"}, {".hidden", "hidden", ""},
        {"a\\b.c", "c", "a\\b"}, {"", "", ""},
    };
    for (auto c : cases)
    {
        EXPECT_EQ(c.extension, GetPathNameExtension(c.path)) << c.path;
        EXPECT_EQ(c.without, DeletePathNameExtension(c.path)) << c.path;
    }
}

TEST(PathNameUtility, Components)
{
    // Only the slash splits a path; "a\b" is a single component.
    struct { const char* path; const char* last; const char* rest; } cases[] = {
        {"dir/", "", "dir"}, {"file", "file", ""}, {"/file", "file", ""}, {"a/b/c", "c", "a/b"},
        {"a\\b", "a\\b", ""}, {"", "", ""},
    };
    for (auto c : cases)
    {
        EXPECT_EQ(c.last, GetLastPathNameComponent(c.path)) << c.path;
        EXPECT_EQ(c.rest, DeleteLastPathNameComponent(c.path)) << c.path;
    }
}

TEST(PathNameUtility, PathBeginsWithFolder)
{
    // Case is ignored, and the match has to end at a slash or at the end of the path, which is why
    // "Resources/Subway" is not inside "Resources/Sub".
    struct { const char* path; const char* folder; bool inside; } cases[] = {
        {"Resources/Sub/a", "resources/sub", true}, {"Resources/Subway", "Resources/Sub", false},
        {"anything/at/all", "", true}, {"", "", true}, {"Resources/Sub", "Resources/Sub", true},
        {"Resources/Sub/a", "Resources/Sub/", false}, {"Resources/Sub/", "Resources/Sub/", true},
        {"Res", "Resources", false}, {"Resources\\Sub", "Resources", false},
    };
    for (auto c : cases)
        EXPECT_EQ(c.inside, PathBeginsWithFolder(c.path, c.folder)) << c.path << " in " << c.folder;
}

TEST(PathNameUtility, ConvertSeparatorsToWindows)
{
    EngineString path = "a/b\\c/";
    ConvertSeparatorsToWindows(path);
    EXPECT_EQ("a\\b\\c\\", path);
}
