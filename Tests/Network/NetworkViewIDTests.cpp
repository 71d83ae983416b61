/*
 * Checks how network view identifiers are packed into bits and how their numbers are handed out in
 * batches. The identifier tests write to a BitStream, compare size and raw bytes, and read back,
 * also from streams that end too early. The allocator tests need no connection: Clear sets the
 * batch size, the minimum and the player's own number, then batches are added by hand and numbers
 * drawn or looked up. Batch n starts at n times the batch size.
 */
#include <gtest/gtest.h>
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Network/Peer/BitStream.h"

namespace NetworkViewIDTests
{
NetworkViewID Scene(uint32_t id, uint32_t prefix)
{
    NetworkViewID viewID = NetworkViewID::SceneID(id);
    viewID.SetLevelPrefix(prefix);
    return viewID;
}

struct PackCase
{
    NetworkViewID viewID;
    size_t expectedBits;  // 0: no packed form
};

TEST(NetworkViewID, PacksInTheSmallestFormAndReadsBack)
{
    // The cases sit on the limits of the forms. The small form has two header bits, then 4 bits of
    // prefix and 10 of number for a scene (at most 15 and 1023), or 14 bits for an allocated
    // number (at most 16383). The large form has 29 bits beside its header, split into 15 and 14
    // for a scene.
    const PackCase cases[] = {
        {NetworkViewID::GetUnassignedViewID(), 16},
        {Scene(1023, 15), 16},
        {Scene(1024, 15), 32},
        {Scene(1023, 16), 32},
        {Scene(16383, 32767), 32},
        {Scene(16384, 0), 0},
        {Scene(5, 32768), 0},
        {NetworkViewID::AllocatedID(16383), 16},
        {NetworkViewID::AllocatedID(16384), 32},
        {NetworkViewID::AllocatedID(0x1FFFFFFF), 32},
        {NetworkViewID::AllocatedID(0x20000000), 0},
    };
    for (const PackCase& c : cases)
    {
        SCOPED_TRACE(c.viewID.ToString().c_str());
        BitStream stream;
        EXPECT_EQ(c.viewID.Write(stream), c.expectedBits != 0);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.expectedBits);
        if (c.expectedBits == 0)
            continue;
        // Starting from an unrelated scene identifier, a Read that left its target alone would
        // fail the comparison below.
        NetworkViewID read = NetworkViewID::SceneID(99);
        ASSERT_TRUE(read.Read(stream));
        EXPECT_TRUE(read == c.viewID);
        EXPECT_FALSE(read != c.viewID);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewID, BitsGoOutInTheWireOrder)
{
    // Unassigned: 0 (small), 1 (allocated), fourteen zero bits.
    BitStream unassigned;
    NetworkViewID::GetUnassignedViewID().Write(unassigned);
    ASSERT_EQ(unassigned.GetNumberOfBytesUsed(), 2u);
    EXPECT_EQ(unassigned.GetData()[0], 0x40);
    EXPECT_EQ(unassigned.GetData()[1], 0x00);

    // Allocated 51: 0, 1, then 0x33 most significant bit first, then six high bits 0:
    // 0100 1100 | 1100 0000.
    BitStream allocated;
    NetworkViewID::AllocatedID(51).Write(allocated);
    EXPECT_EQ(allocated.GetData()[0], 0x4C);
    EXPECT_EQ(allocated.GetData()[1], 0xC0);

    // Scene 7 with prefix 2: 0, 0, prefix 2 in 4 bits (0010), ID 7 in 10 bits (00000111 then 00):
    // 0000 1000 | 0001 1100.
    BitStream scene;
    Scene(7, 2).Write(scene);
    EXPECT_EQ(scene.GetData()[0], 0x08);
    EXPECT_EQ(scene.GetData()[1], 0x1C);
}

TEST(NetworkViewID, ReadingFailsWhenTooFewBitsRemain)
{
    BitStream stream;
    NetworkViewID::AllocatedID(3).Write(stream);
    stream.SetReadOffset(1);  // 15 bits left
    // The old value 9 shows that a failed read resets its target to unassigned.
    NetworkViewID read = NetworkViewID::AllocatedID(9);
    EXPECT_FALSE(read.Read(stream));
    EXPECT_TRUE(read == NetworkViewID::GetUnassignedViewID());

    // A large form whose body is cut off.
    BitStream cut;
    NetworkViewID::AllocatedID(20000).Write(cut);
    // 20000 is above 16383 and so takes four bytes, of which three are kept.
    BitStream shorter(cut.GetData(), 3);
    EXPECT_FALSE(read.Read(shorter));

    // The 64-bit form reads as an identifier without fields; with fewer than 64 bits it fails.
    BitStream wide;
    // 0xE0 sets the first three bits, which pick the 64-bit form.
    const uint8_t wideBytes[8] = {0xE0, 0, 0, 0, 0, 0, 0, 0};
    wide.WriteBytes(wideBytes, 8);
    EXPECT_TRUE(read.Read(wide));
    EXPECT_EQ(read.GetIDNumber(), 0u);
    EXPECT_EQ(read.GetType(), uint32_t(NetworkViewID::kAllocatedID));
    EXPECT_EQ(wide.GetNumberOfUnreadBits(), 0u);
    BitStream wideCut(wideBytes, 5);
    EXPECT_FALSE(read.Read(wideCut));
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_STREQ(Scene(7, 2).ToString().c_str(), "SceneID: 7 Level Prefix: 2");
    EXPECT_STREQ(NetworkViewID::AllocatedID(51).ToString().c_str(), "AllocatedID: 51");
}

TEST(NetworkViewIDAllocator, BatchesToRequestCountsFreeAndPendingNumbers)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 0, 1);
    EXPECT_EQ(allocator.BatchesToRequest(), 2);  // nothing held
    allocator.FeedAvailableBatch(3);
    for (int i = 0; i < 20; ++i)
        allocator.AllocateViewID();  // 30 free left
    allocator.SetPendingRequests(1);
    EXPECT_EQ(allocator.BatchesToRequest(), 1);  // (100 - 80 - 1) / 50 + 1
    allocator.SetPendingRequests(0);
    allocator.FeedAvailableBatch(4);
    allocator.FeedAvailableBatch(5);  // 130 free
    EXPECT_EQ(allocator.BatchesToRequest(), 0);
    // One number short still costs a whole batch: (131 - 130 - 1) / 50 + 1 = 1.
    allocator.SetMinimumViewIDs(131);
    EXPECT_EQ(allocator.BatchesToRequest(), 1);
}

TEST(NetworkViewIDAllocator, ServerBatchZeroSkipsNumberZero)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 0, 0);
    // Batch 0 yields 49 numbers, 1 to 49, because allocated number 0 is what the unassigned
    // identifier packs to.
    allocator.AddOwnBatch(allocator.AllocateBatch(0));
    EXPECT_TRUE(allocator.AllocateViewID() == NetworkViewID::AllocatedID(1));
    for (uint32_t id = 2; id <= 49; ++id)
        ASSERT_TRUE(allocator.AllocateViewID() == NetworkViewID::AllocatedID(id));
    EXPECT_TRUE(allocator.AllocateViewID() == NetworkViewID::GetUnassignedViewID());
}

TEST(NetworkViewIDAllocator, RangesAreUsedInOrder)
{
    NetworkViewIDAllocator allocator;
    // With a batch size of 2, batch 7 is 14 and 15 and batch 2 is 4 and 5; the order of feeding
    // counts, not the size of the numbers.
    allocator.Clear(2, 10, 0, 4);
    allocator.FeedAvailableBatch(7);
    allocator.FeedAvailableBatch(2);
    const uint32_t expected[] = {14, 15, 4, 5};
    for (uint32_t id : expected)
        EXPECT_TRUE(allocator.AllocateViewID() == NetworkViewID::AllocatedID(id));
    EXPECT_TRUE(allocator.AllocateViewID() == NetworkViewID::GetUnassignedViewID());
}

TEST(NetworkViewIDAllocator, FindOwner)
{
    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 5);
    // 160 / 50 is batch 3, which this client holds; 40 falls in batch 0, which it does not, and is
    // put down to player 0.
    client.FeedAvailableBatch(3);
    EXPECT_EQ(client.FindOwner(NetworkViewID::AllocatedID(160)), 5);
    EXPECT_EQ(client.FindOwner(NetworkViewID::AllocatedID(40)), 0);
    EXPECT_EQ(client.FindOwner(NetworkViewID::SceneID(160)), 0);

    NetworkViewIDAllocator server;
    server.Clear(50, 100, 0, 0);
    // Batches go out in sequence: 0 to 49 to player 0, then 50 to 99 to player 2. Number 100 lies
    // in a batch nobody holds, hence -1.
    server.AllocateBatch(0);
    server.AllocateBatch(2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::AllocatedID(10)), 0);
    EXPECT_EQ(server.FindOwner(NetworkViewID::AllocatedID(99)), 2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::AllocatedID(100)), -1);
}
}
