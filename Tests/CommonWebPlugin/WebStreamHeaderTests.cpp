#include <gtest/gtest.h>
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

namespace
{
// A header with one level, strings "a" and "bc", kept value 7 and complete size 1000.
struct HandHeader : WebStreamWriterHeader
{
    HandHeader()
    {
        firstVersionString = "a";
        secondVersionString = "bc";
        keptValue = 7;
        completeFileSize = 1000;
        directorySize = 55;
        levels.push_back(std::make_pair(100u, 200u));
    }
};

Bytes Write(const HandHeader& h) { return WriteWebStreamHeader(h); }

int Parse(const Bytes& bytes, WebStreamHeader& header, size_t length = size_t(-1))
{
    if (length == size_t(-1))
        length = bytes.size();
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + length);
}
}

TEST(WebStreamHeader, ParsesEveryFieldOfAVersion3Header)
{
    HandHeader h;
    h.signature = "VornaWeb";
    h.levelsNeeded = 2;
    h.levels.clear();
    h.levels.push_back(std::make_pair(10u, 20u));
    h.levels.push_back(std::make_pair(30u, 40u));
    const Bytes bytes = Write(h);
    // 9 + 4 + 2 + 3 + 4 + 4 + 4 + 4 + 16 + 4 + 4
    ASSERT_EQ(bytes.size(), 58u);
    WebStreamHeader header;
    ASSERT_EQ(Parse(bytes, header), kWebStreamHeaderValid);
    EXPECT_TRUE(header.headerParsed);
    EXPECT_TRUE(header.compressed);
    EXPECT_EQ(header.version, 3u);
    EXPECT_EQ(header.firstVersionString, "a");
    EXPECT_EQ(header.secondVersionString, "bc");
    EXPECT_EQ(header.keptValue, 7u);
    EXPECT_EQ(header.headerSize, 58u);
    EXPECT_EQ(header.levelsNeeded, 2u);
    ASSERT_EQ(header.levels.size(), 2u);
    EXPECT_EQ(header.levels[1].compressedEnd, 30u);
    EXPECT_EQ(header.levels[1].uncompressedEnd, 40u);
    EXPECT_EQ(header.completeFileSize, 1000u);
}

TEST(WebStreamHeader, VersionsOneAndTwoOmitTheirLaterFields)
{
    HandHeader h;
    h.version = 1;
    Bytes bytes = Write(h);
    WebStreamHeader header;
    ASSERT_EQ(Parse(bytes, header), kWebStreamHeaderValid);
    EXPECT_EQ(header.completeFileSize, 0u);
    EXPECT_EQ(header.headerSize, bytes.size());

    h.version = 2;
    bytes = Write(h);
    WebStreamHeader header2;
    ASSERT_EQ(Parse(bytes, header2), kWebStreamHeaderValid);
    EXPECT_EQ(header2.completeFileSize, 1000u);
    EXPECT_EQ(header2.headerSize, bytes.size());
}

TEST(WebStreamHeader, EveryShorterPrefixAsksForMoreBytes)
{
    const Bytes bytes = WriteWebStream({{"CAB-a", "xyz"}});
    const uint32_t headerSize = WebStreamHeaderSize(bytes);
    for (size_t length = 0; length < headerSize; ++length)
    {
        WebStreamHeader header;
        EXPECT_EQ(Parse(bytes, header, length), kWebStreamHeaderIncomplete) << length;
        EXPECT_FALSE(header.headerParsed);
    }
    WebStreamHeader header;
    EXPECT_EQ(Parse(bytes, header, headerSize), kWebStreamHeaderValid);
}

TEST(WebStreamHeader, RefusesWhatIsNotAWebStream)
{
    struct Case
    {
        const char* what;
        HandHeader header;
    };
    std::vector<Case> cases;
    for (const char* signature : {"VornaWebX", "VornaWe", "VornaRa", "vornaWeb", "", "VornaRawVornaRaw"})
    {
        Case c{signature, HandHeader()};
        c.header.signature = signature;
        cases.push_back(c);
    }
    Case needed{"levels needed above level count", HandHeader()};
    needed.header.levelsNeeded = 2;
    cases.push_back(needed);
    Case hugeTable{"level table larger than the header", HandHeader()};
    hugeTable.header.levelCountOverride = 0x20000000;
    cases.push_back(hugeTable);
    Case tableBeyondHeader{"header size ends inside the level table", HandHeader()};
    tableBeyondHeader.header.headerSizeOverride = 36;
    cases.push_back(tableBeyondHeader);
    for (const Case& c : cases)
    {
        WebStreamHeader header;
        EXPECT_EQ(Parse(Write(c.header), header), kWebStreamHeaderInvalid) << c.what;
        EXPECT_FALSE(header.headerParsed) << c.what;
        EXPECT_LE(header.levels.size(), 1u) << c.what;
    }

    HandHeader equal;
    equal.levelsNeeded = 1;
    WebStreamHeader header;
    EXPECT_EQ(Parse(Write(equal), header), kWebStreamHeaderValid);
    HandHeader none;
    none.levelsNeeded = 0;
    none.levels.clear();
    EXPECT_EQ(Parse(Write(none), header), kWebStreamHeaderValid);
}

TEST(WebStreamHeader, HeaderSizeBeyondTheRangeAsksForMore)
{
    HandHeader h;
    h.headerSizeOverride = 4000;
    const Bytes bytes = Write(h);
    WebStreamHeader header;
    EXPECT_EQ(Parse(bytes, header), kWebStreamHeaderIncomplete);
}

TEST(WebStreamHeader, BoundedReadersStopAtTheEnd)
{
    const uint8_t bytes[] = {'a', 'b', 0, 0x12, 0x34, 0x56, 0x78, 'c'};
    const uint8_t* cursor = bytes;
    EngineString text;
    EXPECT_FALSE(ReadNulString(bytes + 2, text, cursor)); // NUL at the end is outside
    EXPECT_EQ(cursor, bytes);
    ASSERT_TRUE(ReadNulString(bytes + 3, text, cursor));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(cursor, bytes + 3);
    uint32_t value = 0;
    EXPECT_FALSE(ReadBigEndian32(cursor, bytes + 6, value));
    EXPECT_EQ(cursor, bytes + 3);
    ASSERT_TRUE(ReadBigEndian32(cursor, bytes + 7, value));
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_FALSE(ReadNulString(bytes + 8, text, cursor)); // "c" without NUL
    EXPECT_FALSE(ReadBigEndian32(cursor, bytes + 7, value));
}
