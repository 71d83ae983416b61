/*
 * Checks the CRC-32 name hashes against zlib, which serves as the independent reference. One
 * helper turns UTF-16 literals into 16-bit units and the other returns zlib's CRC of a byte range.
 * The tests that follow build the table before hashing, then compare the C-string hash and the
 * UTF-16 hash with zlib over the expected UTF-8 bytes.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>
#include "Runtime/kinemo/NameHashing.h"

namespace
{
std::vector<uint16_t> NameHashingUnits(const char16_t* text)
{
    // The terminating zero is left out, so the size is the unit count and a surrogate pair counts
    // as two.
    std::vector<uint16_t> units;
    for (; *text; ++text)
        units.push_back(uint16_t(*text));
    return units;
}
uint32_t NameHashingZlib(const void* bytes, size_t n)
{
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(bytes), uInt(n)));
}
}

TEST(NameHashing, CStringMatchesZlibOnRandomStrings)
{
    BuildCrc32Table();
    std::mt19937 random(113);
    for (int i = 0; i < 1000; ++i)
    {
        std::string s(random() % 40, 'a');
        // Bytes run from 1 to 255. A zero would end c_str() early while s.size() still counted the
        // rest, and the two CRCs would cover different lengths.
        for (char& c : s)
            c = char(1 + random() % 255);
        ASSERT_EQ(CRC32OfCString(s.c_str()), NameHashingZlib(s.data(), s.size())) << i;
    }
}

TEST(NameHashing, NullEmptyAndEmbeddedZero)
{
    BuildCrc32Table();
    BuildCrc32Table(); // rebuilding changes nothing
    EXPECT_EQ(StringToHash(nullptr, 0), 0);
    const uint16_t none[1] = {0};
    EXPECT_EQ(StringToHash(none, 0), 0);
    EXPECT_EQ(CRC32OfCString(""), 0u);
    EXPECT_EQ(CRC32OfCString(nullptr), 0u);

    // All units of an ASCII name count, U+0000 included; the C string stops there.
    const uint16_t units[] = {'a', 'b', 0, 'c'};
    const char bytes[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(uint32_t(StringToHash(units, 4)), NameHashingZlib(bytes, 4));
    EXPECT_EQ(CRC32OfCString(bytes), NameHashingZlib(bytes, 2));
    EXPECT_NE(CRC32OfCString(bytes), uint32_t(StringToHash(units, 4)));
}

TEST(NameHashing, NonAsciiNamesHashTheirUtf8Bytes)
{
    BuildCrc32Table();
    struct Case { const char16_t* name; const char* utf8; };
    const Case cases[] = {
        {u"Speed", "Speed"},
        {u"Gr\u00f6\u00dfe", "Gr\xc3\xb6\xc3\x9f" "e"},
        {u"\u8df3\u8dc3", "\xe8\xb7\xb3\xe8\xb7\x83"},
        {u"a\U0001F600b", "a\xf0\x9f\x98\x80" "b"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint16_t> units = NameHashingUnits(c.name);
        EXPECT_EQ(uint32_t(StringToHash(units.data(), units.size())), NameHashingZlib(c.utf8, std::strlen(c.utf8))) << c.utf8;
    }
    // A non-ASCII name stops at its first zero byte.
    const uint16_t withZero[] = {0xE9, 0, 'x'};
    // U+00E9 becomes the two bytes C3 A9; the zero and the 'x' after it add nothing.
    EXPECT_EQ(uint32_t(StringToHash(withZero, 3)), NameHashingZlib("\xc3\xa9", 2));
}

TEST(NameHashing, HighCrcComesBackNegativeWithSameBits)
{
    BuildCrc32Table();
    // Find a short name whose CRC is at or above 2^31 independently of the code under test.
    for (char c = 'a'; c <= 'z'; ++c)
    {
        const uint32_t expected = NameHashingZlib(&c, 1);
        const uint16_t unit = uint16_t(c);
        const int id = StringToHash(&unit, 1);
        // The hash is returned as a signed int, so the cast compares bit patterns rather than
        // values.
        EXPECT_EQ(uint32_t(id), expected);
        if (expected >= 0x80000000u)
        {
            EXPECT_LT(id, 0);
        }
    }
}
