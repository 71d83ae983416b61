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

TEST(Format, FormatBytesTable)
{
    struct { long long bytes; const char* text; } cases[] = {
        {0, "0 B"}, {511, "511 B"}, {512, "0.5 KB"}, {600, "0.6 KB"}, {524287, "512.0 KB"},
        {524288, "0.5 MB"}, {614400, "0.6 MB"}, {536870911, "512.0 MB"}, {536870912, "0.50 GB"},
        {3221225472LL, "3.00 GB"}, {-1, "Unknown"}, {-5000000000LL, "Unknown"},
    };
    for (auto c : cases)
        EXPECT_EQ(c.text, FormatBytes(c.bytes)) << c.bytes;
}
