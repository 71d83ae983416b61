/*
 * Checks that Format matches printf-style output and cuts it at a fixed maximum length, and that
 * FormatBytes picks the right unit and number of decimals.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/Format.h"

TEST(Format, FormatsIntoEngineString)
{
    EXPECT_EQ("a 12 -3 0.50 x", Format("a %d %i %.2f %s", 12, -3, 0.5, "x"));
    EXPECT_EQ("", Format("%s", ""));
}

TEST(Format, OverlongOutputIsCutTo10239Characters)
{
    const std::string big(20000, 'q');
    const EngineString result = Format("%s", big.c_str());
    EXPECT_EQ(10239u, result.size());
    EXPECT_EQ(std::string(10239, 'q'), std::string(result.c_str()));
}

TEST(Format, EveryLengthKeepsEveryArgument)
{
    // Lengths on both sides of the point where formatting moves to the large buffer,
    // with arguments after the long one, so each pass must see all of them.
    const size_t lengths[] = {0, 1, 500, 504, 505, 506, 511, 512, 513, 5000, 10228, 10229, 10230, 12000};
    for (size_t length : lengths)
    {
        const std::string text(length, 'w');
        std::string expected = "<" + text + "|42|tail|2.5>";
        // The fixed text adds 14 characters, so a length of 5000 gives 5014 in full, while 10228
        // gives 10242 and loses its last three.
        if (expected.size() > 10239)
            expected.resize(10239);
        const EngineString result = Format("<%s|%d|%s|%.1f>", text.c_str(), 42, "tail", 2.5);
        EXPECT_EQ(expected, std::string(result.c_str(), result.size())) << length;
    }
}

TEST(Format, FormatBytesTable)
{
    // The unit changes at half of the next one: 511 stays in bytes, while 512 / 1024 is shown as
    // 0.5 KB. GB has two decimals, and negative counts give "Unknown".
    struct { long long bytes; const char* text; } cases[] = {
        {0, "0 B"}, {511, "511 B"}, {512, "0.5 KB"}, {600, "0.6 KB"}, {524287, "512.0 KB"},
        {524288, "0.5 MB"}, {614400, "0.6 MB"}, {536870911, "512.0 MB"}, {536870912, "0.50 GB"},
        {3221225472LL, "3.00 GB"}, {-1, "Unknown"}, {-5000000000LL, "Unknown"},
    };
    for (auto c : cases)
        EXPECT_EQ(c.text, FormatBytes(c.bytes)) << c.bytes;
}
