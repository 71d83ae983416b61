// The store file reader: a file that holds the text read before is told the same without a
// copy; any other file is read whole, once, with the count of bytes it starts with alike, at
// every place of the first difference against the read pieces; a file that grew past its size
// or cannot be read fails; a file that shrank after its size was taken is read to its end. A
// file read over the text before in place keeps the old text's end from its first changed line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/Win32/RegistryFileReader.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace RegistryFileReaderTestsLocal
{
struct ReadCase
{
    const char* what;
    std::string before, file;
};

std::string Long(size_t size, size_t changeAt = std::string::npos)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += char('a' + i % 23);
    if (changeAt < size)
        text[changeAt] = '#';
    return text;
}

const ReadCase kReadCases[] = {
    {"the same text", Long(100), Long(100)},
    {"both empty", "", ""},
    {"an empty file after a text", Long(20), ""},
    {"a text after an empty one", "", Long(20)},
    {"the first byte changed", Long(100), Long(100, 0)},
    {"the last byte of a piece changed", Long(100), Long(100, 6)},
    {"the first byte of a piece changed", Long(100), Long(100, 7)},
    {"a byte in the middle changed", Long(100), Long(100, 50)},
    {"the last byte changed", Long(100), Long(100, 99)},
    {"longer, the text before its start", Long(50), Long(53)},
    {"longer by a piece and more", Long(49), Long(70)},
    {"shorter, the start of the text before", Long(53), Long(50)},
    {"shorter at a piece's end", Long(56), Long(49)},
    {"longer and changed past the text before", Long(30), Long(80, 60)},
};

size_t CommonPrefix(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return at;
}

class RegistryFileReaderTest : public testing::Test
{
protected:
    int Open(const std::string& text)
    {
        const std::string path = std::string(m_Folder.Sub("store.reg").c_str());
        std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << text;
        return open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    TempFolder m_Folder;
};

TEST_F(RegistryFileReaderTest, AFileIsTheTextBeforeOrIsReadWholeWithItsCommonStart)
{
    // Pieces of 7 bytes: differences fall on every place within and across pieces.
    for (const size_t pieceSize : {size_t(7), RegistryFileReader::kPieceSize})
    {
        RegistryFileReader reader(pieceSize);
        for (const ReadCase& c : kReadCases)
        {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(pieceSize));
            const RegistryFile before(c.before.c_str());
            const int fd = Open(c.file);
            ASSERT_NE(-1, fd);
            int filesTaken = 0;
            std::shared_ptr<RegistryFile> text;
            size_t same = 12345;
            const RegistryFileReader::Result result = reader.ReadUnlessSame(
                fd, off_t(c.file.size()), before,
                [&filesTaken]() {
                    ++filesTaken;
                    return std::make_shared<RegistryFile>();
                },
                text, &same);
            const bool equal = c.before == c.file;
            EXPECT_EQ(equal ? RegistryFileReader::kSame : RegistryFileReader::kDifferent, result);
            EXPECT_EQ(equal ? 0 : 1, filesTaken);
            if (!equal && text != nullptr)
            {
                EXPECT_EQ(c.file, std::string(text->data(), text->size()));
                EXPECT_EQ(CommonPrefix(c.before, c.file), same);
            }
            EXPECT_EQ(equal, text == nullptr);
            // Read gives the same text and count.
            RegistryFile read;
            size_t readSame = 12345;
            ASSERT_TRUE(reader.Read(fd, off_t(c.file.size()), read, &before, &readSame));
            EXPECT_EQ(c.file, std::string(read.data(), read.size()));
            EXPECT_EQ(CommonPrefix(c.before, c.file), readSame);
            close(fd);
        }
    }
}

TEST_F(RegistryFileReaderTest, AFileReadOverTheTextBeforeKeepsTheOldEndFromTheChangedLine)
{
    // The text before is read over in place: it ends as the file, and before keeps the old
    // text from the start of the line of the first difference on. Lines of 5 bytes against
    // pieces of 7 put the difference on every place of a line and of a piece.
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "ab" + std::to_string(10 + i) + "\n";
    std::vector<ReadCase> cases(std::begin(kReadCases), std::end(kReadCases));
    for (const size_t at : {size_t(0), size_t(3), size_t(4), size_t(5), size_t(6), size_t(7), size_t(52), size_t(99)})
    {
        std::string changed = lines;
        changed[at] = '#';
        cases.push_back({"a line changed", lines, changed});
    }
    cases.push_back({"a line dropped", lines, lines.substr(0, 30) + lines.substr(35)});
    cases.push_back({"a line added", lines, lines.substr(0, 30) + "new\n" + lines.substr(30)});
    cases.push_back({"the last line cut", lines, lines.substr(0, lines.size() - 2)});
    for (const size_t pieceSize : {size_t(7), RegistryFileReader::kPieceSize})
        for (const ReadCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(CommonPrefix(c.before, c.file)) + ", pieces of " +
                         std::to_string(pieceSize));
            RegistryFileReader reader(pieceSize);
            RegistryFile text;
            std::copy(c.before.begin(), c.before.end(), text.Prepare(200));
            text.Fill(c.before.size());
            ASSERT_TRUE(text.HasRoom(c.file.size() + 1));
            const int fd = Open(c.file);
            ASSERT_NE(-1, fd);
            RegistryFile before("stale");
            size_t from = 12345, same = 12345;
            ASSERT_TRUE(reader.ReadOver(fd, off_t(c.file.size()), text, before, &from, &same));
            close(fd);
            EXPECT_EQ(c.file, std::string(text.data(), text.size()));
            EXPECT_EQ(CommonPrefix(c.before, c.file), same);
            const size_t newline = same == 0 ? std::string::npos : c.file.rfind('\n', same - 1);
            EXPECT_EQ(newline == std::string::npos ? 0 : newline + 1, from);
            EXPECT_EQ(c.before.substr(std::min(from, c.before.size())), std::string(before.data(), before.size()));
        }
    // A file grown past its size while read over fails; so does one that cannot be read.
    RegistryFileReader reader(7);
    for (const std::string& grown : {lines + "more", lines.substr(0, 3) + "#" + lines.substr(4) + "x"})
    {
        RegistryFile text;
        std::copy(lines.begin(), lines.end(), text.Prepare(200));
        text.Fill(lines.size());
        const int fd = Open(grown);
        ASSERT_NE(-1, fd);
        RegistryFile before;
        size_t from = 0, same = 0;
        EXPECT_FALSE(reader.ReadOver(fd, off_t(lines.size()), text, before, &from, &same));
        close(fd);
    }
    RegistryFile text(lines.c_str());
    const int fd = open(m_Folder.Sub("store.reg").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_NE(-1, fd);
    RegistryFile before;
    size_t from = 0, same = 0;
    EXPECT_FALSE(reader.ReadOver(fd, off_t(lines.size()), text, before, &from, &same));
    close(fd);
}

TEST_F(RegistryFileReaderTest, ATextOfAHugePageOrMoreStartsOnOneAndIsReadOverLikeAnyOther)
{
    // Below a huge page a text starts on a cache line; from one on, on a huge page, with room
    // kept before its start that is no room for a longer text. Either way it reads, is read
    // over at its start, middle and end, and is refilled shorter in the same storage.
    const size_t huge = RegistryFile::kHugePage;
    for (const size_t size : {huge - RegistryFile::kPadding - 2, huge - RegistryFile::kPadding - 1, huge + huge / 4})
    {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const bool onHugePage = size + 1 + RegistryFile::kPadding >= huge;
        const std::string first = Long(size);
        RegistryFileReader reader;
        RegistryFile text;
        int fd = Open(first);
        ASSERT_NE(-1, fd);
        size_t same = 0;
        ASSERT_TRUE(reader.Read(fd, off_t(size), text, nullptr, &same));
        close(fd);
        ASSERT_EQ(first, std::string(text.data(), text.size()));
        const uintptr_t at = reinterpret_cast<uintptr_t>(text.data());
        EXPECT_EQ(0u, at % (onHugePage ? huge : size_t(RegistryFile::kAlignment)));
        EXPECT_TRUE(text.HasRoom(size + 1));
        EXPECT_FALSE(text.HasRoom(size + 1 + huge));
        std::string current = first;
        for (const size_t change : {size / 2, size_t(0), size - 1})
        {
            const std::string file = Long(size, change);
            fd = Open(file);
            ASSERT_NE(-1, fd);
            RegistryFile before;
            size_t from = 0;
            ASSERT_TRUE(reader.ReadOver(fd, off_t(size), text, before, &from, &same));
            close(fd);
            EXPECT_EQ(at, reinterpret_cast<uintptr_t>(text.data()));
            EXPECT_EQ(CommonPrefix(current, file), same);
            EXPECT_TRUE(file == std::string(text.data(), text.size())) << "read over at " << change;
            current = file;
            EXPECT_EQ(std::string(RegistryFile::kPadding, '\0'), std::string(text.data() + text.size(), RegistryFile::kPadding));
        }
        const std::string shorter = Long(size / 2, 1);
        fd = Open(shorter);
        ASSERT_NE(-1, fd);
        ASSERT_TRUE(reader.Read(fd, off_t(shorter.size()), text, nullptr, &same));
        close(fd);
        EXPECT_EQ(at, reinterpret_cast<uintptr_t>(text.data()));
        EXPECT_TRUE(shorter == std::string(text.data(), text.size()));
    }
}

TEST_F(RegistryFileReaderTest, AFileShorterThanItsSizeIsReadToItsEnd)
{
    // The file shrank after the caller took its size: what it holds is read, with the count of
    // bytes it starts with alike.
    const std::string text = Long(100);
    const RegistryFile before(text.c_str());
    for (const size_t pieceSize : {size_t(7), RegistryFileReader::kPieceSize})
        for (const size_t length : {size_t(0), size_t(6), size_t(7), size_t(50), size_t(99)})
        {
            SCOPED_TRACE(std::to_string(length) + " bytes, pieces of " + std::to_string(pieceSize));
            RegistryFileReader reader(pieceSize);
            const std::string file = Long(length, length / 2);
            const int fd = Open(file);
            ASSERT_NE(-1, fd);
            RegistryFile read;
            size_t same = 12345;
            ASSERT_TRUE(reader.Read(fd, off_t(text.size()), read, &before, &same));
            EXPECT_EQ(file, std::string(read.data(), read.size()));
            EXPECT_EQ(CommonPrefix(text, file), same);
            std::shared_ptr<RegistryFile> unlessSame;
            EXPECT_EQ(RegistryFileReader::kDifferent,
                      reader.ReadUnlessSame(fd, off_t(text.size()), before, []() { return std::make_shared<RegistryFile>(); },
                                            unlessSame, &same));
            ASSERT_NE(nullptr, unlessSame);
            EXPECT_EQ(file, std::string(unlessSame->data(), unlessSame->size()));
            EXPECT_EQ(CommonPrefix(text, file), same);
            close(fd);
        }
}

TEST_F(RegistryFileReaderTest, AFileGrownPastItsSizeOrUnreadableFails)
{
    RegistryFileReader reader(7);
    const std::string text = Long(40);
    const RegistryFile before(text.c_str());
    const auto newFile = []() { return std::make_shared<RegistryFile>(); };
    struct GrownCase
    {
        const char* what;
        std::string file;
        size_t size; // as the caller saw it, before the file grew
        bool differsBeforeTheGrowth;
    };
    const GrownCase cases[] = {
        {"the text before, then more", text + "more", text.size(), false},
        {"grown within the text before's size", text, 20, false},
        {"changed, then grown", Long(40, 3) + "more", text.size(), true},
        {"changed, then grown by a byte", Long(40, 3) + "x", text.size(), true},
    };
    for (const GrownCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int fd = Open(c.file);
        ASSERT_NE(-1, fd);
        std::shared_ptr<RegistryFile> read;
        size_t same = 0;
        EXPECT_EQ(RegistryFileReader::kFailed, reader.ReadUnlessSame(fd, off_t(c.size), before, newFile, read, &same));
        EXPECT_EQ(c.differsBeforeTheGrowth, read != nullptr);
        RegistryFile whole;
        EXPECT_FALSE(reader.Read(fd, off_t(c.size), whole, &before, &same));
        close(fd);
    }
    // A descriptor that cannot be read.
    const int fd = open(m_Folder.Sub("store.reg").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_NE(-1, fd);
    std::shared_ptr<RegistryFile> read;
    size_t same = 0;
    EXPECT_EQ(RegistryFileReader::kFailed, reader.ReadUnlessSame(fd, off_t(text.size()), before, newFile, read, &same));
    EXPECT_EQ(nullptr, read);
    RegistryFile whole;
    EXPECT_FALSE(reader.Read(fd, off_t(text.size()), whole, nullptr, &same));
    close(fd);
}
}
