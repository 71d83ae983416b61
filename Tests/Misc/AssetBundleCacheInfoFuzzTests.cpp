// The download cache's "__info" parsers under the fuzz target: seeds of both formats, then
// mutations of them (bytes, cuts, inserted numbers, names and line ends).
#include <gtest/gtest.h>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include "PlatformDependent/CommonWebPlugin/WebStreamCache.h"
#include "Runtime/Misc/Cache.h"
#include "Tests/Utilities/TextMutation.h"

// Declared by hand and not through a header, so the parameter types here must match the definition
// for the program to link.
int FuzzCacheInfo(const uint8_t* data, size_t size);

namespace
{
int Fuzz(const std::string& text) { return FuzzCacheInfo(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
}

TEST(CacheInfoFuzz, SeedsParseAsTheirFormatsSayAndMutationsBreakNoRule)
{
    // The seeds themselves: what each parser takes from them.
    time_t time = 0;
    CachedFileNames names;
    ASSERT_TRUE(ParseCachedFolderInfo("-1\n1700000000\n2\nCAB-a\nCAB-b\n", time, names));
    EXPECT_EQ(time_t(1700000000), time);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("CAB-b", std::string(names[1].c_str()));
    // The count promises three names and only two follow. The parse fails, and the names left by
    // the successful call above are cleared.
    EXPECT_FALSE(ParseCachedFolderInfo("-1\n1700000000\n3\nCAB-a\nCAB-b\n", time, names));
    EXPECT_TRUE(names.empty());
    int64_t expiration = 0;
    EXPECT_TRUE(ParseCacheInfoExpiration("1800000000\n1\n1700000000\n", expiration));
    EXPECT_EQ(1800000000, expiration);
    EXPECT_FALSE(ParseCacheInfoExpiration("1800000000\n0\n", expiration)) << "format 0 is not a cache's";
    EXPECT_FALSE(ParseCacheInfoExpiration("soon\n", expiration));

    // The last seed ends without a line end, so its final name is closed by the end of the text.
    const std::string seeds[] = {"-1\n1700000000\n2\nCAB-a\nCAB-b\n", "1800000000\n1\n1700000000\n",
                                 "-1\n5\n1\nCAB-only"};
    for (const std::string& seed : seeds)
        EXPECT_EQ(0, Fuzz(seed)) << seed;
    // The numbers include the smallest 64-bit integer and one too large for 64 bits; the other
    // pieces are separators, paths and the info file's own name.
    const char* const tokens[] = {"\n", "-1", "0", "99999999999999999999", "-9223372036854775808", "../x", "__info",
                                  "a\\b", "/etc/passwd", "\r", " ", "CAB-c\n"};
    // A fixed seed gives the same sequence of random numbers in each run, so a failing round can
    // be repeated.
    std::mt19937 random(143);
    for (int round = 0; round < 3000; ++round)
    {
        // The 3 must stay equal to the number of seeds above.
        const std::string seed = seeds[random() % 3];
        const std::string mutated = MutateText(seed, random, tokens, 6);
        ASSERT_EQ(0, Fuzz(mutated)) << mutated;
    }
}
