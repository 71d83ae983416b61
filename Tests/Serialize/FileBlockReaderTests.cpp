// Block sources: the file cache's eviction, end pointers and the byte-array blocks.
#include <cstdio>
#include "PlatformDependent/Win/File.h"
#include "Runtime/Serialize/FileBlockReader.h"
#include "Runtime/Serialize/MemoryBlockReader.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

// Blocks of 128 bytes split the 300-byte file into 0-127, 128-255 and 256-299. All three are
// locked at once although the maximum is 2, because a locked block cannot be evicted; the excess
// goes only when a lock is released.
TEST(FileBlockReader, EvictsTheOldestUnlockedBlockOnlyWhenOverItsMaximum)
{
    const char* path = "serialize_test_blocks.bin";
    {
        File f;
        ASSERT_TRUE(f.Open(path, kWritePermission));
        unsigned char bytes[300];
        // Values wrap at 256, so byte 256 holds 0 and byte 133 holds 133, which is the sixth byte
        // of block 1.
        for (int i = 0; i < 300; ++i)
            bytes[i] = (unsigned char)i;
        f.Write(bytes, 300);
        f.Close();
    }
    FileBlockReader reader(path, 128, 2);
    unsigned char* s[3];
    unsigned char* e[3];
    for (int b = 0; b < 3; ++b)
        reader.LockCacheBlock(b, &s[b], &e[b]);
    EXPECT_EQ(reader.GetCachedBlockCount(), 3u);
    EXPECT_EQ(e[2] - s[2], 300 - 256) << "the last block ends at the file's end";
    EXPECT_EQ(s[2][0], 0);  // byte 256
    EXPECT_EQ(s[1][5], 133);
    reader.UnlockCacheBlock(0);
    EXPECT_EQ(reader.GetCachedBlockCount(), 2u);
    EXPECT_FALSE(reader.IsBlockCached(0));
    // Block 1 is now unlocked but stays cached, since two blocks are within the maximum.
    reader.UnlockCacheBlock(1);
    EXPECT_EQ(reader.GetCachedBlockCount(), 2u) << "at the maximum nothing more is evicted";
    reader.UnlockCacheBlock(2);

    LogCapture log;
    EXPECT_EQ(reader.GetAddressOfMemory(), nullptr);
    EXPECT_NE(log.Take().find("GetAddressOfMemory called on CacheReaderBase which does not support it"), std::string::npos);
    std::remove(path);
}

TEST(FileBlockReader, MissingFileIsAnEmptySource)
{
    // Must exist before the reader, because the constructor is what logs the failed open.
    LogCapture log;
    FileBlockReader reader("no/such/serialize_file.bin", 128, 2);
    EXPECT_NE(log.Take().find("Could not open file"), std::string::npos);
    EXPECT_EQ(reader.GetFileLength(), 0u);
}

// Blocks are 256 bytes and point straight into the array, so resizing it would leave them
// dangling. Block 1 is cut off at 300 instead of 512; block 2 would start at 512, past the end,
// and comes back null.
TEST(ByteArrayCacheReader, BlocksAreRangesOfTheArray)
{
    ByteArray data;
    data.resize(300);
    ByteArrayCacheReader reader(data);
    unsigned char* s;
    unsigned char* e;
    reader.LockCacheBlock(1, &s, &e);
    EXPECT_EQ(s - data.data(), 256);
    EXPECT_EQ(e - data.data(), 300);
    reader.LockCacheBlock(2, &s, &e);
    EXPECT_EQ(s, nullptr);
}

TEST(MemoryBlockReader, DirectReadCrossesBlocks)
{
    unsigned char a[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    unsigned char b[8] = {8, 9, 10, 11, 12, 13, 14, 15};
    unsigned char* blocks[2] = {a, b};
    MemoryBlockReader reader(blocks, 12, 8);
    unsigned char out[6] = {};
    // Takes 5, 6, 7 from the first block and 8, 9, 10 from the second, ending at 11, inside the 12
    // bytes the reader was given.
    reader.DirectRead(out, 5, 6);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 6), (std::vector<unsigned char>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(reader.GetPathName(), "none");
}

TEST(CachedWriter, AlignWritesZerosOnlyWhenNeededAndLargeWritesCrossBlocks)
{
    ByteArray data;
    ByteArrayCacheWriter sink(data);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
    cache.InitWrite(sink);
    const unsigned char five[5] = {1, 1, 1, 1, 1};
    cache.Write(five, 5);
    // Position 5 is padded with three zeros to 8; the second call finds it aligned already and
    // writes nothing.
    transfer.Align();
    EXPECT_EQ(cache.GetPosition(), 8u);
    transfer.Align();
    EXPECT_EQ(cache.GetPosition(), 8u);
    std::vector<unsigned char> big(700);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (unsigned char)(i * 7);
    cache.Write(big.data(), big.size());
    // Must come before the size check, as it finishes the cached output: 8 + 700 = 708 bytes.
    ASSERT_TRUE(cache.CompleteWriting());
    ASSERT_EQ(data.size(), 708u);
    EXPECT_EQ(std::vector<unsigned char>(data.begin() + 5, data.begin() + 8), std::vector<unsigned char>(3, 0));
    EXPECT_EQ(std::vector<unsigned char>(data.begin() + 8, data.end()), big);
}
