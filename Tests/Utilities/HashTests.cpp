/*
 * Checks the checksum, hash and GUID helpers against fixed values and against rules that must hold
 * for any input. The CRC is also fed in two pieces and from several threads at once, since callers
 * may do either.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/MurmurHash.h"

namespace
{
uint32_t CRC32Of(const void* data, size_t length)
{
    // The running value is not a checksum until FinishCRC32 has been applied; for no bytes at all
    // the result is 0.
    return FinishCRC32(UpdateCRC32(BeginCRC32(), data, length));
}
}

TEST(CRC32, KnownChecksums)
{
    EXPECT_EQ(0xCBF43926u, CRC32Of("123456789", 9));
    EXPECT_EQ(0u, CRC32Of("", 0));
    EXPECT_EQ(0x414FA339u, CRC32Of("The quick brown fox jumps over the lazy dog", 43));
}

TEST(CRC32, PiecesGiveTheSameChecksumAsOneCall)
{
    std::vector<unsigned char> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 3);
    const uint32_t whole = CRC32Of(data.data(), data.size());
    // Splits at 0 and 1000 make one piece empty, which must leave the running value alone.
    for (size_t split : {size_t(0), size_t(1), size_t(499), size_t(999), size_t(1000)})
    {
        uint32_t crc = BeginCRC32();
        crc = UpdateCRC32(crc, data.data(), split);
        crc = UpdateCRC32(crc, data.data() + split, data.size() - split);
        EXPECT_EQ(whole, FinishCRC32(crc)) << "split at " << split;
    }
}

TEST(CRC32, FirstUseFromManyThreadsAgrees)
{
    std::vector<uint32_t> results(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed.
    // The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = CRC32Of("123456789", 9); });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t r : results)
        EXPECT_EQ(0xCBF43926u, r);
}

TEST(MurmurHash64A, MatchesReferenceValues)
{
    // Values from an independent implementation of the published algorithm.
    struct Case { const char* text; size_t length; uint64_t seed; uint64_t hash; };
    // Begins with a zero byte, so the hash has to go by the given length.
    const unsigned char sixteen[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Case cases[] = {
        {"", 0, 0, 0x0ull},
        {"a", 1, 0, 0x071717d2d36b6b11ull},
        {"hello world", 11, 0x1234, 0x45bdb14ed628cadeull},
        {reinterpret_cast<const char*>(sixteen), 16, 42, 0xaf41b78118ccbae5ull},
        {"The quick brown fox", 19, 0xFFFFFFFFFFFFFFFFull, 0x8447aa16cd955a39ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, MurmurHash64A(c.text, c.length, c.seed)) << c.length << " bytes";
}

TEST(GUID, TextIsEachWordLeastSignificantDigitFirst)
{
    const GUID guid = {{0x12345678u, 0, 0, 0xFFFFFFFFu}};
    EXPECT_EQ("87654321" "0000000000000000" "ffffffff", std::string(GUIDToString(guid).c_str()));
    char buffer[33];
    // The 32 digits fill 0 to 31, so the marker at 32 survives only if no terminator is added.
    std::memset(buffer, '#', sizeof(buffer));
    GUIDToHexDigits(guid, buffer);
    EXPECT_EQ('#', buffer[32]) << "no terminator is written";
}

TEST(GUID, GeneratedGUIDsDiffer)
{
    GUID a, b;
    ASSERT_TRUE(GenerateGUID(a));
    ASSERT_TRUE(GenerateGUID(b));
    EXPECT_NE(a, b);
}
