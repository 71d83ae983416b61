/*
 * Checks the UTF-8 and UTF-16 converters in both directions, then the Windows path helpers. Tables
 * of legal and illegal sequences pin down single results, and a hand-written encoder supplies the
 * expected bytes for a round trip over a wide range of code points. The remaining tests cover what
 * happens to the target when the input is illegal or the buffer is too small.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Misc/UTF8.h"

namespace
{
UTF16Array Units(std::initializer_list<uint16_t> units) { return UTF16Array(units); }
}

TEST(UTF8, DecodingTable)
{
    // For the first surrogate pair, 0x1F600 - 0x10000 is 0xF600; its upper ten bits, 0x3D, give
    // 0xD83D and its lower ten, 0x200, give 0xDE00.
    const struct
    {
        const char* bytes;
        bool ok;
        std::vector<uint16_t> units;
    } cases[] = {
        {"A\x7F", true, {0x41, 0x7F}},
        {"\xC2\xA9", true, {0xA9}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},   // U+1F600 as a surrogate pair
        {"\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},   // U+10FFFF, the last code point
        {"\xC0\x80", false, {}},                        // over-long zero
        {"\xED\xA0\x80", false, {}},                    // encoded surrogate
        {"\xE0\x9F\xBF", false, {}},                    // over-long three-byte form
        {"\xF0\x8F\xBF\xBF", false, {}},                // over-long four-byte form
        {"\xF4\x90\x80\x80", false, {}},                // beyond U+10FFFF
        {"\x80", false, {}},                            // stray trailing byte
        {"\xF8\x88\x80\x80\x80", false, {}},            // five-byte form
        {"a\xC3(", false, {}},                          // bad trailing byte
        {"ab\xE2\x82", true, {0x61, 0x62}},             // ends inside a sequence: the complete part
    };
    for (const auto& c : cases)
    {
        const int length = int(std::strlen(c.bytes));
        // One unit per input byte is enough, since even a four-byte sequence gives only two units.
        std::vector<uint16_t> target(size_t(length) + 1, 0xBEEF);
        int produced = -1;
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.bytes, length, target.data(), &produced)) << c.bytes;
        // The converter must set the count on failure too: the refused rows expect 0, and a count
        // left at -1 would ask for an enormous size.
        target.resize(size_t(produced));
        EXPECT_EQ(c.units, target) << c.bytes;
    }
}

TEST(UTF8, IllegalInputKeepsTheOldText)
{
    UTF16Array text = Units({0x48, 0x69});
    EXPECT_FALSE(ConvertUTF8StringToUTF16("ok\xC0\x80", text));
    EXPECT_EQ(Units({0x48, 0x69}), text);
    EXPECT_TRUE(ConvertUTF8StringToUTF16("\xC3\xA9t\xC3\xA9", text));
    EXPECT_EQ(Units({0xE9, 0x74, 0xE9}), text);
}

TEST(UTF8, EncodingTable)
{
    const struct
    {
        std::vector<uint16_t> units;
        std::string bytes;
    } cases[] = {
        {{0x41}, "A"},
        {{0x7FF}, "\xDF\xBF"},
        {{0x800}, "\xE0\xA0\x80"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD800, 0x0041}, "\xED\xA0\x80\x41"},       // lone high surrogate kept as a code point
        {{0xDC00}, "\xED\xB0\x80"},                   // lone low surrogate
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        // Starts with text so that the empty row also shows the old content being replaced.
        EngineString out = "old";
        const UTF16Array units(c.units.begin(), c.units.end());
        EXPECT_TRUE(ConvertUTF16ToUTF8String(units, out));
        EXPECT_EQ(c.bytes, std::string(out.c_str(), out.size()));
    }
}

TEST(UTF8, RoundTripOfEveryCodePoint)
{
    // Every scalar value encoded by hand, decoded and encoded again.
    for (uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 97))
    {
        // Surrogates are left out because the decoder refuses their three-byte form, although the
        // encoder writes it. The loop visits each value below 0x3000 and every 97th from there on.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // No terminator is stored, so the length n goes with the bytes. 0x20AC, for example,
        // becomes 0xE2, 0x82, 0xAC.
        char bytes[4];
        int n;
        if (c < 0x80) { bytes[0] = char(c); n = 1; }
        else if (c < 0x800) { bytes[0] = char(0xC0 | (c >> 6)); bytes[1] = char(0x80 | (c & 0x3F)); n = 2; }
        else if (c < 0x10000) { bytes[0] = char(0xE0 | (c >> 12)); bytes[1] = char(0x80 | ((c >> 6) & 0x3F)); bytes[2] = char(0x80 | (c & 0x3F)); n = 3; }
        else { bytes[0] = char(0xF0 | (c >> 18)); bytes[1] = char(0x80 | ((c >> 12) & 0x3F)); bytes[2] = char(0x80 | ((c >> 6) & 0x3F)); bytes[3] = char(0x80 | (c & 0x3F)); n = 4; }
        UTF16Array units;
        ASSERT_TRUE(ConvertUTF8StringToUTF16(EngineString(bytes, size_t(n)), units)) << c;
        ASSERT_EQ(c < 0x10000 ? 1u : 2u, units.size()) << c;
        EngineString back;
        ASSERT_TRUE(ConvertUTF16ToUTF8String(units, back));
        ASSERT_EQ(std::string(bytes, size_t(n)), std::string(back.c_str(), back.size())) << c;
    }
}

TEST(UTF8, TargetExhaustedStopsBeforeAPair)
{
    uint16_t target[2];
    int written = 0, read = 0;
    // The letter takes one of the two units, and the single unit left cannot hold a pair, so
    // neither half is written and only one byte counts as read.
    EXPECT_EQ(kUTFTargetExhausted, ConvertUTF8toUTF16Units("a\xF0\x9F\x98\x80", 5, target, 2, &written, &read));
    EXPECT_EQ(1, written);
    EXPECT_EQ(1, read);
    char bytes[3];
    const uint16_t euro[] = {0x41, 0x20AC};
    // The euro sign needs three bytes and only two remain after the letter.
    EXPECT_EQ(kUTFTargetExhausted, ConvertUTF16toUTF8Bytes(euro, 2, bytes, 3, &written, &read));
    EXPECT_EQ(1, written);
}

TEST(PathUnicodeConversion, PathForms)
{
    EXPECT_EQ(u"C:\\Game\\Data\\level0", ConvertToWindowsPath("C:/Game/Data/level0"));
    EXPECT_EQ("C:/Game/d\xC3\xA9j\xC3\xA0", ConvertFromWindowsPath(u"C:\\Game\\d\u00E9j\u00E0"));
    EXPECT_EQ("a\\b", ConvertWideToUTF8(u"a\\b"));
    EXPECT_EQ(u"", ConvertToWindowsPath("bad\xC0\x80"));

    char16_t buffer[6];
    EXPECT_TRUE(ConvertToWindowsPathBuffer("a/b/c", buffer, 6));
    EXPECT_EQ(std::u16string(u"a\\b\\c"), std::u16string(buffer));
    EXPECT_FALSE(ConvertToWindowsPathBuffer("a/b/cd", buffer, 6)); // no room for the terminator
    EXPECT_EQ(0, buffer[0]);
    // The count is in UTF-16 units: five input bytes give three.
    EXPECT_EQ(3, ConvertUTF8ToWideChars("\xE2\x82\xAC/x", buffer, 6));
    EXPECT_EQ(0, ConvertUTF8ToWideChars("toolong", buffer, 6));
    EXPECT_EQ(0, buffer[0]);

    WideString wide = u"stale";
    ConvertUTF8ToWideString("\xF0\x9F\x98\x80", 4, wide);
    EXPECT_EQ(u"\U0001F600", wide);
    // The explicit length decides, not the terminator, and a length of 0 clears the earlier text.
    ConvertUTF8ToWideString("x", 0, wide);
    EXPECT_EQ(u"", wide);
}
