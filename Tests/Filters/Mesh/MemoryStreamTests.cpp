// The cooking stream: growth steps, bounded reads, given blocks and a cooked mesh through it.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Filters/Mesh/MemoryStream.h"

TEST(MemoryStream, GrowsByTheDocumentedSteps)
{
    struct Case { UInt32 first, second, capacityAfterFirst, capacityAfterSecond; };
    const Case cases[] = {
        { 10, 0, 4096, 4096 },            // small store: one 4096-byte step
        { 5000, 0, 10000, 10000 },        // above 4096: twice the store
        { 4000, 96, 4096, 8192 },         // 4000 + 96 fills 4096 exactly: still grows
        { 4000, 95, 4096, 4096 },         // one byte short of full: no growth
    };
    std::vector<UInt8> source(5000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = UInt8(i * 7);
    for (const Case& c : cases)
    {
        MemoryStream stream;
        EXPECT_EQ(0u, stream.GetCapacity());
        stream.storeBuffer(source.data(), c.first);
        EXPECT_EQ(c.capacityAfterFirst, stream.GetCapacity()) << c.first;
        stream.storeBuffer(source.data(), c.second);
        EXPECT_EQ(c.capacityAfterSecond, stream.GetCapacity()) << c.first << "+" << c.second;
        EXPECT_EQ(c.first + c.second, stream.GetWritePosition());
        // The bytes written before the growth survive it.
        EXPECT_EQ(0, std::memcmp(stream.GetData(), source.data(), c.first));
        EXPECT_TRUE(stream.OwnsMemory());
    }
}

TEST(MemoryStream, ReadsStopAtTheWrittenBytesAndYieldZero)
{
    MemoryStream stream;
    stream.storeWord(0xBEEF).storeDword(0x01020304u).storeFloat(2.5f).storeByte(9).storeDouble(-0.25);
    EXPECT_EQ(0xBEEF, stream.readWord());
    EXPECT_EQ(0x01020304u, stream.readDword());
    EXPECT_EQ(2.5f, stream.readFloat());
    EXPECT_EQ(9, stream.readByte());
    EXPECT_EQ(-0.25, stream.readDouble());
    EXPECT_EQ(19u, stream.GetReadPosition());
    // The block holds 4096 bytes, but only 19 were written: nothing past them is read.
    EXPECT_EQ(0, stream.readByte());
    EXPECT_EQ(19u, stream.GetReadPosition());

    MemoryStream two;
    two.storeWord(0x7777);
    EXPECT_EQ(0u, two.readDword());  // 2 bytes left: 0 and the position stays
    EXPECT_EQ(0u, two.GetReadPosition());
    EXPECT_EQ(0x7777, two.readWord());
    UInt8 big[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    two.readBuffer(big, 0xFFFFFFFFu);  // a length that would wrap a sum
    EXPECT_EQ(1, big[0]);
    EXPECT_EQ(2u, two.GetReadPosition());
}

TEST(MemoryStream, AGivenBlockIsReadWholeAndLeftToItsOwner)
{
    UInt8 block[6] = { 1, 0, 2, 0, 0, 0 };
    MemoryStream over(block, sizeof(block));
    EXPECT_FALSE(over.OwnsMemory());
    EXPECT_EQ(1, over.readWord());  // readable although nothing was stored
    EXPECT_EQ(2u, over.readDword());
    EXPECT_EQ(0, over.readByte());
    // A store that fills the block moves to an owned one with the written bytes only.
    over.storeDword(0xAABBCCDDu);
    EXPECT_EQ(block, over.GetData());
    over.storeWord(0x1122);
    EXPECT_TRUE(over.OwnsMemory());
    EXPECT_EQ(6u + 4096u, over.GetCapacity());
    EXPECT_EQ(0xDDu, block[0]);  // the first store went into the given block
    EXPECT_EQ(0xAABBCCDDu, [&] { UInt32 v; std::memcpy(&v, over.GetData(), 4); return v; }());

    MemoryStream sized(nullptr, 64);
    EXPECT_TRUE(sized.OwnsMemory());
    EXPECT_EQ(64u, sized.GetCapacity());
    EXPECT_EQ(0u, sized.readDword());  // owned and unwritten: nothing to read
}
