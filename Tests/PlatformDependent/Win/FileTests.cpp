/*
 * Checks File as an open handle with a position, then the helpers that take a path and need no
 * handle. The first test carries one file through writing, reading and appending, so its later
 * numbers depend on the bytes and position left by earlier calls. The others cover failed opens
 * and ranges outside the file.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "PlatformDependent/Win/File.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
void WriteText(const EngineString& path, const std::string& text)
{
    // Binary mode keeps the byte count equal to text.size(), which the length checks rely on.
    std::ofstream(path.c_str(), std::ios::binary) << text;
}
}

TEST(File, WriteThenReadAtPositions)
{
    TempFolder folder;
    const EngineString path = folder.Sub("data.bin");
    File file;
    ASSERT_TRUE(file.Open(path, kWritePermission));
    EXPECT_TRUE(file.Write("0123456789", 10));
    // Overwrites in place: the content becomes 01ab456789 and the position 2 + 2 = 4.
    EXPECT_TRUE(file.WriteAt(2, "ab", 2));
    EXPECT_EQ(4, file.GetPosition());
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path, kReadPermission));
    char buffer[16] = {};
    EXPECT_EQ(3, file.ReadAt(7, buffer, 3));
    EXPECT_EQ("789", std::string(buffer, 3));
    EXPECT_EQ(4, file.ReadAt(0, buffer, 4));
    EXPECT_EQ("01ab", std::string(buffer, 4));
    // The read before ended at 4, so 10 - 4 = 6 bytes remain of the 16 asked for.
    EXPECT_EQ(6, file.Read(buffer, 16)); // up to the end only
    EXPECT_EQ(0, file.ReadAt(-5, buffer, 1));
    EXPECT_EQ(-1, file.GetPosition());
    file.Close();

    ASSERT_TRUE(file.Open(path, kAppendPermission));
    // Append starts at the old end, 10; one more byte gives the length 11.
    EXPECT_EQ(10, file.GetPosition());
    EXPECT_TRUE(file.Write("!", 1));
    file.Close();
    EXPECT_EQ(11, GetFileLength(path));
}

TEST(File, FailuresReportFalse)
{
    TempFolder folder;
    File file;
    EXPECT_FALSE(file.Open(folder.Sub("missing"), kReadPermission));
    EXPECT_FALSE(file.Open(folder.Path(), kReadPermission)); // a directory is not a file
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_EQ(0, file.Read(nullptr, 4));
}

TEST(File, WholeFileHelpers)
{
    TempFolder folder;
    const EngineString path = folder.Sub("text.txt");
    WriteText(path, "hello world");
    EXPECT_EQ(11, GetFileLength(path));
    EXPECT_EQ(0, GetFileLength(folder.Sub("none")));

    char buffer[8] = {};
    EXPECT_TRUE(ReadFromFile(path, buffer, 6, 5));
    EXPECT_EQ("world", std::string(buffer, 5));
    // 7 + 5 = 12 exceeds the length of 11, and a partial read does not count as success.
    EXPECT_FALSE(ReadFromFile(path, buffer, 7, 5)); // would pass the end
    EXPECT_FALSE(ReadFromFile(path, buffer, -1, 2));
    EXPECT_FALSE(ReadFromFile(folder.Sub("none"), buffer, 0, 1));

    EngineString text = "stale";
    EXPECT_TRUE(ReadStringFromFile(&text, path));
    EXPECT_EQ("hello world", text);
    EXPECT_FALSE(ReadStringFromFile(&text, folder.Sub("none")));
    EXPECT_EQ("", text);
    WriteText(folder.Sub("empty"), "");
    EXPECT_TRUE(ReadStringFromFile(&text, folder.Sub("empty")));
    EXPECT_EQ("", text);
}
