/*
 * Checks the string helpers against exact results, with weight on the edges: empty text, bytes
 * above 127, malformed or short input, and output that outgrows a buffer. The tests share no
 * state, so their order does not matter. Where many inputs go through one function, a table of
 * cases feeds a loop and the input text is streamed into the failure message to tell the cases
 * apart.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/Utilities/StringUtility.h"

TEST(StringUtility, AsciiFoldingLeavesOtherBytesAlone)
{
    EXPECT_EQ('a', ToLower('A'));
    EXPECT_EQ('z', ToLower('Z'));
    EXPECT_EQ('[', ToLower('['));
    EXPECT_EQ('@', ToUpper('@'));
    EXPECT_EQ('Q', ToUpper('q'));
    EXPECT_EQ(char(0xC4), ToLower(char(0xC4)));
    EXPECT_EQ("mixed case 12\xC4", ToLower(EngineString("MiXeD CaSe 12\xC4")));
}

TEST(StringUtility, StrICmp)
{
    EXPECT_EQ(0, StrICmp("ABC", "abc"));
    // Both sides are folded to lower case first, and the result is the difference of the first
    // unequal characters, here -1.
    EXPECT_EQ('a' - 'b', StrICmp("a", "B"));
    EXPECT_LT(StrICmp("\xE9", "a"), 0); // bytes above 127 are negative as signed 8-bit values
    EXPECT_GT(StrICmp("abc", "ab"), 0);
    EXPECT_LT(StrICmp("", "a"), 0);
}

TEST(StringUtility, PrefixTests)
{
    EXPECT_TRUE(BeginsWith("library/x", "library/"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Assets/Foo", "assets/"));
    EXPECT_FALSE(BeginsWithCaseInsensitive("Asset", "assets"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("x", ""));
}

TEST(StringUtility, IntegerConversions)
{
    EXPECT_EQ(42, StringToInt("  42xyz"));
    EXPECT_EQ(-7, StringToInt("-7"));
    EXPECT_EQ(0, StringToInt("abc"));
    // The minimum is built by subtraction because 2147483648 does not fit an int.
    EXPECT_EQ("-2147483648", IntToString(-2147483647 - 1));
}

TEST(StringUtility, FloatToStringSpecialValuesAndCut)
{
    EXPECT_EQ("Infinity", FloatToString(INFINITY, "%.3f"));
    // Infinity must be caught before formatting: passing a floating-point argument to %s is
    // undefined behaviour.
    EXPECT_EQ("Infinity", FloatToString(INFINITY, "%s"));
    EXPECT_EQ("-Infinity", FloatToString(-INFINITY, "%f"));
    EXPECT_EQ("NaN", FloatToString(NAN, "%f"));
    EXPECT_EQ("1.50", FloatToString(1.5f, "%.2f"));
    // A format whose output exceeds the 256-byte buffer is cut instead of overflowing it.
    EXPECT_EQ(255u, FloatToString(1.0f, "%300.1f").size());
}

TEST(StringUtility, IsNumberString)
{
    // At most one separator, dot or comma, a sign only in front, and at least one digit: "5." and
    // "-.5" pass, "." and "1,2.3" do not.
    struct { const char* text; bool number; } cases[] = {
        {"", false}, {"+", false}, {"-", false}, {".", false}, {",", false}, {"1,5", true}, {"-.5", true},
        {"5.", true}, {"+12", true}, {"1.2.3", false}, {"1,2.3", false}, {"1-2", false}, {"1e5", false},
        {" 1", false}, {"--1", false}, {"007", true},
    };
    for (auto c : cases)
    {
        EXPECT_EQ(c.number, IsNumberString(c.text)) << '"' << c.text << '"';
        EXPECT_EQ(c.number, IsNumberString(EngineString(c.text))) << '"' << c.text << '"';
    }
}

TEST(StringUtility, ParseSimpleFloat)
{
    // count is the number of characters used: "-2.25x" stops at the x after 5, "1e5" at the e with
    // value 1. Unlike in StringToInt, leading blanks are not skipped. Values are compared exactly,
    // so the parser must reach the same float as the literal.
    struct { const char* text; float value; int count; } cases[] = {
        {"1.5", 1.5f, 3}, {"-2.25x", -2.25f, 5}, {"+3", 3.0f, 2}, {"7.", 7.0f, 2}, {"", 0.0f, 0},
        {"abc", 0.0f, 0}, {"1e5", 1.0f, 1}, {" 1", 0.0f, 0}, {"0.1", 0.1f, 3}, {"123.456", 123.456f, 7},
    };
    for (auto c : cases)
    {
        int count = -1;
        EXPECT_EQ(c.value, ParseSimpleFloat(c.text, &count)) << c.text;
        EXPECT_EQ(c.count, count) << c.text;
    }
    EXPECT_EQ(-0.5f, ParseSimpleFloat("-.5"));
}

TEST(StringUtility, HexStringToBytesStopsAtEndOrBadDigit)
{
    // The 0xEE filler shows that nothing is written beyond the third byte.
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(HexStringToBytes("ff8000", 3, out));
    EXPECT_EQ(0xFF, out[0]);
    EXPECT_EQ(0x80, out[1]);
    EXPECT_EQ(0x00, out[2]);
    EXPECT_EQ(0xEE, out[3]);
    EXPECT_TRUE(HexStringToBytes("A0bC", 2, out));
    EXPECT_EQ(0xA0, out[0]);
    EXPECT_EQ(0xBC, out[1]);

    // Text shorter than asked for: the bytes that the text holds are written, the call fails.
    unsigned char shortOut[4] = {0, 0, 0, 0x11};
    const char* shortText = "1234"; // 2 bytes of digits, 4 asked for
    EXPECT_FALSE(HexStringToBytes(shortText, 4, shortOut));
    EXPECT_EQ(0x12, shortOut[0]);
    EXPECT_EQ(0x34, shortOut[1]);
    EXPECT_EQ(0x11, shortOut[3]);
    // An odd length ends inside a pair at the terminator.
    EXPECT_FALSE(HexStringToBytes("123", 2, shortOut));
    EXPECT_FALSE(HexStringToBytes("zz", 1, shortOut));
    EXPECT_FALSE(HexStringToBytes("1g", 1, shortOut));
}

TEST(StringUtility, HexStringToBytesNeverReadsPastTerminator)
{
    // The text sits at the very end of a buffer: reading past the NUL would leave it.
    char* buffer = new char[3];
    std::memcpy(buffer, "ab", 3);
    unsigned char out[8];
    EXPECT_FALSE(HexStringToBytes(buffer, 8, out));
    EXPECT_EQ(0xAB, out[0]);
    delete[] buffer;
}

TEST(StringUtility, VersionStringToNumber)
{
    // Decimal digits are packed as hex nibbles: two for the major number, one each for minor and
    // patch, one for the letter (d 2, a 4, b 6, f or none 8, p and x 0) and three for the last
    // number. "10.0.0b12" gives 10 0 0 6 012, and "4.1.2p1234" keeps only 123 of its last number.
    // Empty text gives plain 0, without the 8.
    struct { const char* text; unsigned number; } cases[] = {
        {"4.2.0a1", 0x04204001u}, {"3.5.3a1", 0x03534001u}, {"4.1.3f3", 0x04138003u}, {"4.1", 0x04108000u},
        {"10.0.0b12", 0x10006012u}, {"", 0u}, {"4.1.0d5", 0x04102005u}, {"4.1.0R2", 0x04108002u},
        {"4.1.0x2", 0x04100002u}, {"4", 0x04008000u}, {"4.1.2p1234", 0x04120123u}, {"3.5.3b", 0x03536000u},
    };
    for (auto c : cases)
        EXPECT_EQ(c.number, unsigned(VersionStringToNumber(c.text))) << c.text;
    // Numeric order follows release order.
    EXPECT_LT(VersionStringToNumber("4.2.0a1"), VersionStringToNumber("4.2.0b1"));
    EXPECT_LT(VersionStringToNumber("4.2.0b9"), VersionStringToNumber("4.2.0f1"));
    EXPECT_LT(VersionStringToNumber("4.2.0f1"), VersionStringToNumber("4.2.1a1"));
}

TEST(StringUtility, ConcatTrimSplit)
{
    EXPECT_EQ("foobar", ConcatCStrings("foo", "bar"));
    EXPECT_EQ("", ConcatCStrings("", ""));
    EXPECT_EQ("a b", Trim("  a b \t\n", " \t\n"));
    EXPECT_EQ("", Trim("xxxx", "x"));
    EXPECT_EQ("", Trim("", "x"));
    EXPECT_EQ("abc", Trim("abc", ""));

    const char text[] = ",a,,b,";
    // Empty pieces are dropped, so the leading, doubled and trailing commas leave two. The length
    // passed excludes the terminator.
    EngineStringVector pieces = SplitString(text, sizeof(text) - 1, ',');
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ("a", pieces[0]);
    EXPECT_EQ("b", pieces[1]);
    EXPECT_TRUE(SplitString(text, 0, ',').empty());
    pieces = SplitString(EngineString("one two  three"), ' ');
    ASSERT_EQ(3u, pieces.size());
    EXPECT_EQ("three", pieces[2]);
}

TEST(StringUtility, ReplaceString)
{
    EngineString text = "aaa";
    // The scan must go on behind the inserted text, since rescanning it would find new matches
    // without end.
    ReplaceString(text, "a", "aa");
    EXPECT_EQ("aaaaaa", text);

    text = "x.y.z";
    // The search starts at index 2, so the dot at index 1 stays and the one at index 3 is
    // replaced.
    ReplaceString(text, ".", EngineString("::"), 2);
    EXPECT_EQ("x.y::z", text);

    text = "abc";
    ReplaceString(text, "", "zz");
    EXPECT_EQ("abc", text);

    text = "abab";
    ReplaceString(text, "ab", "");
    EXPECT_EQ("", text);
}
