/*
 * Exercises BlockingRingBuffer as a growing chain of blocks, as a bounded byte queue and as a
 * meeting point between threads. The first two tests run on one thread and check exact sizes and
 * counts; the last two use further threads to cover the waiting calls and the release. Where data
 * moves, Pattern supplies the bytes and the output of Read is compared with them, so lost,
 * repeated or reordered bytes show up.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Network/Ringbuffer.h"

namespace RingbufferTests
{
// The i * 7 term repeats every 256 bytes, so the i >> 8 term shifts each following run by one.
// With seed 1, byte 0 is 1 and byte 256 is 1 + 1792 + 1, which wraps to 2; data displaced by 256
// bytes therefore does not match.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

TEST(BlockingRingBuffer, GrowsWhenTheWriteBlockFillsAndShrinksAsBlocksAreRead)
{
    BlockingRingBuffer buffer(kMemNetwork, 1 << 20);
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    const std::vector<uint8_t> first = Pattern(1024, 1);
    ASSERT_EQ(buffer.Write(first.data(), 1024), 1024u);
    // Filling the block exactly appends the next one before any further write.
    EXPECT_EQ(buffer.GetCapacity(), 2048u);
    // 1024 of these bytes fill the second block and the other 1976 go into a new 2048-byte block,
    // leaving 72 bytes free there.
    const std::vector<uint8_t> second = Pattern(3000, 9);
    ASSERT_EQ(buffer.Write(second.data(), 3000), 3000u);
    // 1024 + 1024 + 2048 blocks: the third one has room left.
    EXPECT_EQ(buffer.GetCapacity(), 4096u);
    EXPECT_EQ(buffer.GetSize(), 4024u);

    uint32_t readable = 0;
    buffer.ReadPtr(&readable);
    EXPECT_EQ(readable, 1024u) << "only the read block's bytes are contiguous";

    std::vector<uint8_t> peeked(4024), read(4024);
    // Peek has to cross block borders like Read but consume nothing, otherwise the Read that
    // follows would come up short.
    ASSERT_EQ(buffer.Peek(peeked.data(), 4024), 4024u);
    ASSERT_EQ(buffer.Read(read.data(), 4024), 4024u);
    EXPECT_EQ(peeked, read);
    EXPECT_EQ(0, std::memcmp(read.data(), first.data(), 1024));
    EXPECT_EQ(0, std::memcmp(read.data() + 1024, second.data(), 3000));
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 2048u) << "the two read blocks are freed";
}

TEST(BlockingRingBuffer, HoldsAtMostItsMaximumAndWrapsInsideABlock)
{
    BlockingRingBuffer buffer(kMemNetwork, 1500);
    const std::vector<uint8_t> bytes = Pattern(2000, 3);
    EXPECT_EQ(buffer.Write(bytes.data(), 2000), 1500u);
    EXPECT_EQ(buffer.GetFreeSize(), 0u);
    // Starts non-zero so that the 0 expected below must have been stored by WritePtr.
    uint32_t room = 1;
    buffer.WritePtr(&room);
    EXPECT_EQ(room, 0u);

    // Consuming part of the first block makes room there again; the bytes keep their order.
    std::vector<uint8_t> out(2000);
    ASSERT_EQ(buffer.Read(out.data(), 700), 700u);
    // The read freed 700 bytes, so the 500 left over from the first write fit whole; 800 old bytes
    // and these 500 make up the 1300 read next.
    EXPECT_EQ(buffer.Write(bytes.data() + 1500, 500), 500u);
    ASSERT_EQ(buffer.Read(out.data() + 700, 1300), 1300u);
    EXPECT_EQ(out, bytes);
}

TEST(BlockingRingBuffer, ProducerAndConsumerThreadsMoveEveryByteInOrder)
{
    BlockingRingBuffer buffer(kMemNetwork, 4096);
    const std::vector<uint8_t> bytes = Pattern(1 << 20, 5);
    std::thread producer([&] {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            buffer.WaitForSpace();
            // Write may accept less than it is offered, so sent advances by the returned count and
            // the rest is offered again. The 3001-byte pieces here and the 1777-byte reads keep
            // shifting against each other and against the block borders.
            sent += buffer.Write(bytes.data() + sent, uint32_t(std::min<size_t>(bytes.size() - sent, 3001)));
        }
    });
    std::vector<uint8_t> received;
    received.reserve(bytes.size());
    uint8_t chunk[1777];
    while (received.size() < bytes.size())
    {
        buffer.WaitForData();
        const uint32_t count = buffer.Read(chunk, sizeof(chunk));
        received.insert(received.end(), chunk, chunk + count);
    }
    producer.join();
    EXPECT_TRUE(received == bytes);
}

// Waits for data on an empty buffer end only through the release: one already blocked, and one
// begun afterwards. Each wait is given 60 s; a wait that never ends fails the test, and its
// thread is left behind with the buffer it waits on rather than hanging the suite.
TEST(BlockingRingBuffer, ReleaseWakesAWaiterAndKeepsLaterWaitsFromBlocking)
{
    struct Waits
    {
        BlockingRingBuffer buffer{kMemNetwork, 4096};
        std::atomic<int> returned{0};
    };
    // On the heap because a waiter that never returns still uses the buffer after the test has
    // ended; the lambdas copy the pointer, so a detached thread holds no reference to this stack
    // frame.
    Waits* waits = new Waits();
    auto startWaiter = [waits] {
        return std::thread([waits] {
            waits->buffer.WaitForData();
            ++waits->returned;
        });
    };
    auto returnedWithin60Seconds = [waits](int count) {
        for (int i = 0; i < 6000 && waits->returned.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return waits->returned.load() >= count;
    };

    std::thread blocked = startWaiter();
    // Gives the thread time to reach its wait, so that the release meets a blocked waiter.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waits->returned.load(), 0) << "an empty buffer holds the waiter";
    waits->buffer.ReleaseBlockedThreads();
    const bool woken = returnedWithin60Seconds(1);
    EXPECT_TRUE(woken) << "the release wakes the waiting thread";
    std::thread later = startWaiter();
    // The counter is cumulative: 2 means both the first and the later waiter have returned.
    const bool laterReturned = returnedWithin60Seconds(2);
    EXPECT_TRUE(laterReturned) << "a wait after the release does not block";
    // A std::thread destroyed while joinable terminates the process, so both paths settle both
    // threads. The buffer is deleted only after the joins.
    if (woken && laterReturned)
    {
        blocked.join();
        later.join();
        delete waits;
    }
    else
    {
        blocked.detach();
        later.detach();
    }
}
}
