/*
 * Exercises a command buffer in its three modes: a fixed-size ring shared by one writer and one
 * reader, a growable recording, and a read-only view over existing bytes. Both sides reserve
 * aligned ranges and move a private position; the other side sees that progress only after
 * SubmitWrites or SubmitReads. The single-threaded tests therefore submit before switching sides,
 * since a ring side that lacks data or space blocks. The threaded tests rely on that blocking, and
 * on both sides using the same sequence of types, alignments and step sizes.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/Threads/CommandStreamBuffer.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// 24 bytes with 4-byte alignment: large enough not to fit in the 16 bytes left at the end of a
// 64-byte ring after 48 are used.
struct Value24
{
    uint32_t words[6];
};

// Meaningful only for a pointer that this same buffer handed out.
size_t Offset(const CommandStreamBuffer& buffer, const void* p)
{
    return size_t(static_cast<const uint8_t*>(p) - buffer.GetBuffer());
}
}

TEST(CommandStreamBuffer, SixtyFourByteRingWrapsBothSidesAtTheSamePlace)
{
    CommandStreamBuffer ring;
    ring.Create(CommandStreamBuffer::kModeRing, 64);
    for (uint32_t i = 0; i < 12; ++i)
    {
        // Asking for the pointer already reserves the bytes, so consecutive requests land at 0, 4,
        // 8 and so on up to 44.
        void* p = ring.GetWriteDataPointer(4, 4);
        ASSERT_EQ(size_t(i * 4), Offset(ring, p));
        std::memcpy(p, &i, 4);
    }
    // Reader and writer are the same thread here: without this submit the first read would wait
    // for data that nobody else could publish.
    ring.SubmitWrites();
    for (uint32_t i = 0; i < 12; ++i)
    {
        uint32_t v = 99;
        ASSERT_TRUE(ring.ReadValueType(v));
        EXPECT_EQ(i, v);
    }
    ring.SubmitReads(); // the reader publishes position 48
    // 48 + 24 passes 64: the value goes to offset 0 of the next lap, and 24 lies below the reader's 48.
    void* p = ring.GetWriteDataPointer(sizeof(Value24), 4);
    EXPECT_EQ(0u, Offset(ring, p));
    Value24 written = {{1, 2, 3, 4, 5, 6}};
    std::memcpy(p, &written, sizeof(written));
    ring.SubmitWrites();
    const void* r = ring.GetReadDataPointer(sizeof(Value24), 4);
    EXPECT_EQ(0u, Offset(ring, r));
    EXPECT_EQ(0, std::memcmp(r, &written, sizeof(written)));
    // Zero wait time proves that the wrapped write found its space already free.
    EXPECT_EQ(0.0, ring.GetWriteWaitTime());
    // For a ring the allocated size is its whole capacity, not the bytes written.
    EXPECT_EQ(64u, ring.GetAllocatedSize());
}

// Two 32-byte values fill 64 bytes exactly; only a value that passes the end moves to the next
// lap, so the second one stays at 32.
TEST(CommandStreamBuffer, ValueEndingExactlyAtTheEndDoesNotWrap)
{
    CommandStreamBuffer ring;
    ring.Create(CommandStreamBuffer::kModeRing, 64);
    ASSERT_NE(nullptr, ring.GetWriteDataPointer(32, 4));
    void* p = ring.GetWriteDataPointer(32, 4);
    EXPECT_EQ(32u, Offset(ring, p));
    ring.SubmitWrites();
    ASSERT_NE(nullptr, ring.GetReadDataPointer(32, 4));
    EXPECT_EQ(32u, Offset(ring, ring.GetReadDataPointer(32, 4)));
    // Alignment pushes a value over the end: 1 byte at 0, then an 8-aligned 32-byte value would start at 8.
    ring.SubmitReads();
    // Position 64 is offset 0 of the next lap, and the submitted reads have made the whole ring
    // free.
    EXPECT_EQ(0u, Offset(ring, ring.GetWriteDataPointer(1, 1)));
    // Position 1 is rounded up to 8, and the value then covers bytes 8 to 39.
    EXPECT_EQ(8u, Offset(ring, ring.GetWriteDataPointer(32, 8)));
}

TEST(CommandStreamBuffer, ValuesAboveHalfTheRingAreRefused)
{
    LogCapture capture;
    CommandStreamBuffer ring;
    ring.Create(CommandStreamBuffer::kModeRing, 64);
    // The limit is 64 / 2 = 32 bytes: 33 gets null at once instead of waiting, while 32 is
    // accepted below.
    EXPECT_EQ(nullptr, ring.GetWriteDataPointer(33, 1));
    EXPECT_TRUE(capture.Contains("does not fit in half the ring"));
    EXPECT_NE(nullptr, ring.GetWriteDataPointer(32, 1));
    char data[100] = {};
    // The step size counts, not only the total: one 40-byte chunk already exceeds the 32-byte
    // limit.
    EXPECT_FALSE(ring.WriteStreamingData(data, sizeof(data), 4, 40));
    // The read side applies the same limit, so this returns null rather than blocking for data
    // that can never come.
    EXPECT_EQ(nullptr, ring.GetReadDataPointer(40, 4));
    // A growable buffer has no such bound.
    CommandStreamBuffer growable;
    growable.Create(CommandStreamBuffer::kModeGrowable, 0);
    EXPECT_NE(nullptr, growable.GetWriteDataPointer(100000, 4));
}

TEST(CommandStreamBuffer, GrowableBufferGrowsByStepOrRequest)
{
    CommandStreamBuffer growable;
    growable.Create(CommandStreamBuffer::kModeGrowable, 0);
    ASSERT_NE(nullptr, growable.GetWriteDataPointer(100, 1));
    // The first request grows the empty buffer by a whole 8192-byte step, while the allocated size
    // counts just the 100 bytes asked for.
    EXPECT_EQ(8192u, growable.GetBufferSize());
    EXPECT_EQ(100u, growable.GetAllocatedSize());

    CommandStreamBuffer big;
    big.Create(CommandStreamBuffer::kModeGrowable, 0);
    ASSERT_NE(nullptr, big.GetWriteDataPointer(20000, 1));
    // A request beyond one step must be met in full by a single growth.
    EXPECT_GE(big.GetBufferSize(), 20000u);

    // Recorded values survive growth and read back in order.
    CommandStreamBuffer recording;
    // Starting at 16 bytes forces growth while values are already stored; 5000 values of 8 bytes
    // need 40000, with no alignment padding.
    recording.Create(CommandStreamBuffer::kModeGrowable, 16);
    for (uint64_t i = 0; i < 5000; ++i)
        ASSERT_TRUE(recording.WriteValueType(i * 3));
    recording.SubmitWrites();
    EXPECT_EQ(40000u, recording.GetAllocatedSize());
    for (uint64_t i = 0; i < 5000; ++i)
    {
        uint64_t v = 0;
        ASSERT_TRUE(recording.ReadValueType(v));
        ASSERT_EQ(i * 3, v);
    }
}

// With alignment 4 and step 8, ten bytes become: the length at 0, eight bytes at 4, the word 1234
// at 12, the last two bytes at 16, and 1234 again at 20, after two bytes of padding. That makes 24
// in all.
TEST(CommandStreamBuffer, StreamingDataLayout)
{
    CommandStreamBuffer growable;
    growable.Create(CommandStreamBuffer::kModeGrowable, 0);
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(growable.WriteStreamingData(data, 10, 4, 8));
    ASSERT_EQ(24u, growable.GetAllocatedSize());
    const uint8_t* b = growable.GetBuffer();
    uint32_t word;
    std::memcpy(&word, b + 0, 4);
    EXPECT_EQ(10u, word);
    EXPECT_EQ(0, std::memcmp(b + 4, data, 8));
    std::memcpy(&word, b + 12, 4);
    EXPECT_EQ(1234u, word);
    EXPECT_EQ(0, std::memcmp(b + 16, data + 8, 2));
    std::memcpy(&word, b + 20, 4);
    EXPECT_EQ(1234u, word);

    uint8_t back[10] = {};
    CommandStreamBuffer reader;
    // The view's limit is the size passed here, so it can read bytes that the growable buffer
    // never submitted.
    reader.CreateReadOnly(b, 24);
    ASSERT_TRUE(reader.ReadStreamingData(back, 10, 4, 8));
    EXPECT_EQ(0, std::memcmp(back, data, 10));
    // Skipping (no destination) consumes the same bytes.
    reader.Reset();
    ASSERT_TRUE(reader.ReadStreamingData(nullptr, 10, 4, 8));
    uint32_t extra;
    LogCapture capture;
    // The skip must have consumed all 24 bytes, trailing word included; had it stopped earlier,
    // this read would succeed.
    EXPECT_FALSE(reader.ReadValueType(extra));
    EXPECT_TRUE(capture.Contains("past the end"));
}

TEST(CommandStreamBuffer, ReadOnlyBufferStopsAtItsEnd)
{
    const uint32_t words[3] = {7, 8, 9};
    CommandStreamBuffer reader;
    reader.CreateReadOnly(words, sizeof(words));
    LogCapture capture;
    uint32_t v = 0;
    EXPECT_TRUE(reader.ReadValueType(v));
    EXPECT_EQ(7u, v);
    uint64_t wide = 0;
    EXPECT_FALSE(reader.ReadValueType(wide)); // 8-aligned: bytes 8-16 pass the 12 bytes
    EXPECT_TRUE(capture.Contains("past the end"));
    EXPECT_TRUE(reader.ReadValueType(v)); // the refused read consumed nothing
    EXPECT_EQ(8u, v);
    EXPECT_TRUE(reader.ReadValueType(v));
    EXPECT_EQ(9u, v);
    // The position is now 12, exactly the end, so even a single byte is refused.
    EXPECT_EQ(nullptr, reader.GetReadDataPointer(1, 1));
    EXPECT_EQ(nullptr, reader.GetWriteDataPointer(4, 4));
}

namespace
{
// Shared by a test and its helper thread. The plain fields are ordered by thread start and join,
// the atomic ones are polled while both threads run.
struct Blocking
{
    CommandStreamBuffer ring;
    std::atomic<bool> gotValue{false};
    uint32_t value = 0;
    std::atomic<long> readerTask{0};   // the reading thread's kernel id, once it runs
    long writerTask = 0;               // the writing thread's kernel id
    std::atomic<bool> writing{false}; // the writer is about to write into the full ring
};

// The kernel's id names the directory under /proc/self/task; a pthread_t could not be used for
// that.
long CurrentTaskId()
{
    return long(syscall(SYS_gettid));
}

// True when the task of this process is asleep in the kernel (state 'S': a blocking wait).
bool TaskIsAsleep(long task)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(task) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The thread name stands in parentheses and may itself contain spaces or ')', so the state
    // letter is found from the last ')': in "12 (a) b) S" it is two characters further on. An
    // unreadable file leaves the text empty and counts as not asleep.
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// Waits until the task blocks: the ring's wait, since the task makes no other blocking call then.
void WaitUntilAsleep(long task)
{
    while (!TaskIsAsleep(task))
        std::this_thread::yield();
}

void* ReadOne(void* data)
{
    Blocking* b = static_cast<Blocking*>(data);
    // Published before the read, because the test needs the id to see this thread block in it.
    b->readerTask = CurrentTaskId();
    b->ring.ReadValueType(b->value);
    b->ring.SubmitReads();
    b->gotValue = true;
    return nullptr;
}

void* ReadEightThenSubmit(void* data)
{
    Blocking* b = static_cast<Blocking*>(data);
    // Reading all eight values frees nothing for the writer until the submit below, so the ring
    // stays full.
    for (int i = 0; i < 8; ++i)
    {
        uint32_t v;
        b->ring.ReadValueType(v);
    }
    // Sleep is checked only after this flag, so an earlier sleep of the writer, such as during
    // thread creation, is not mistaken for the ring's wait.
    while (!b->writing.load())
        std::this_thread::yield();
    WaitUntilAsleep(b->writerTask);
    b->ring.SubmitReads();
    return nullptr;
}
}

TEST(CommandStreamBuffer, ReaderBlocksUntilSubmitWriterUntilSubmitReads)
{
    Blocking b;
    b.ring.Create(CommandStreamBuffer::kModeRing, 32);
    Thread reader;
    reader.Run(ReadOne, &b);
    while (b.readerTask.load() == 0)
        std::this_thread::yield();
    WaitUntilAsleep(b.readerTask.load());
    EXPECT_FALSE(b.gotValue.load());
    b.ring.WriteValueType(uint32_t(42));
    // A window for a reader that wrongly takes unsubmitted data; the check cannot fail by slowness.
    Thread::Sleep(0.02);
    EXPECT_FALSE(b.gotValue.load()); // written but not submitted
    b.ring.SubmitWrites();
    reader.WaitForExit();
    EXPECT_TRUE(b.gotValue.load());
    EXPECT_EQ(42u, b.value);
    EXPECT_GT(b.ring.GetReadWaitTime(), 0.0);

    // Full ring: the writer waits for the reader's submit.
    Blocking full;
    // 32 bytes hold exactly eight 4-byte values, so the ninth has to wait.
    full.ring.Create(CommandStreamBuffer::kModeRing, 32);
    for (uint32_t i = 0; i < 8; ++i)
        full.ring.WriteValueType(i);
    full.ring.SubmitWrites();
    // Set before the drainer starts, since the field is not atomic.
    full.writerTask = CurrentTaskId();
    Thread drainer;
    drainer.Run(ReadEightThenSubmit, &full);
    full.writing = true;
    full.ring.WriteValueType(uint32_t(100)); // needs the space the reader frees
    EXPECT_GT(full.ring.GetWriteWaitTime(), 0.0);
    drainer.WaitForExit();
}

namespace
{
const uint64_t kStreamValues = 10000000;

struct Stream
{
    CommandStreamBuffer ring;
    uint64_t readSum = 0;
    uint64_t readCount = 0;
    bool inOrder = true;
};

// Each value's type follows from its index alone, by the same tests in the same order as the
// writer's. Index 2999 meets both conditions and is a 2-byte value, because the test on 7 comes
// first.
void* StreamReader(void* data)
{
    Stream* s = static_cast<Stream*>(data);
    for (uint64_t i = 0; i < kStreamValues; ++i)
    {
        uint64_t value = 0;
        if (i % 7 == 3)
        {
            uint16_t small = 0;
            s->ring.ReadValueType(small);
            value = small;
            if (small != uint16_t(i))
                s->inOrder = false;
        }
        else if (i % 1000 == 999)
        {
            Value24 big;
            s->ring.ReadValueType(big);
            value = big.words[0] + big.words[5];
        }
        else
        {
            uint64_t v = 0;
            s->ring.ReadValueType(v);
            value = v;
            if (v != i * 2654435761u)
                s->inOrder = false;
        }
        s->readSum += value;
        ++s->readCount;
        // Submitting every 97 values against the writer's 64 keeps shifting the two sides'
        // publishing points. At most about 800 bytes stay unreleased, well within the 4096-byte
        // ring.
        if (i % 97 == 0)
            s->ring.SubmitReads();
    }
    s->ring.SubmitReads();
    return nullptr;
}
}

TEST(CommandStreamBuffer, TwoThreadStreamArrivesWithTheRightChecksum)
{
    Stream s;
    s.ring.Create(CommandStreamBuffer::kModeRing, 4096);
    Thread reader;
    reader.Run(StreamReader, &s);
    uint64_t writtenSum = 0;
    for (uint64_t i = 0; i < kStreamValues; ++i)
    {
        if (i % 7 == 3)
        {
            s.ring.WriteValueType(uint16_t(i));
            writtenSum += uint16_t(i);
        }
        else if (i % 1000 == 999)
        {
            Value24 big = {{uint32_t(i), 0, 0, 0, 0, uint32_t(i >> 3)}};
            s.ring.WriteValueType(big);
            writtenSum += uint32_t(i) + uint32_t(i >> 3);
        }
        else
        {
            s.ring.WriteValueType(uint64_t(i * 2654435761u));
            writtenSum += i * 2654435761u;
        }
        if (i % 64 == 0)
            s.ring.SubmitWrites();
    }
    // The last submit in the loop is at index 9999936, so without this one the reader would wait
    // forever for the final 63 values.
    s.ring.SubmitWrites();
    reader.WaitForExit();
    EXPECT_EQ(kStreamValues, s.readCount);
    EXPECT_TRUE(s.inOrder);
    EXPECT_EQ(writtenSum, s.readSum);
}

namespace
{
struct StreamingPair
{
    CommandStreamBuffer ring;
    std::vector<uint8_t> received;
};

void* StreamingReader(void* data)
{
    StreamingPair* p = static_cast<StreamingPair*>(data);
    // Alignment 16 and step 1000 must equal the writer's, as they decide where each chunk lies.
    p->ring.ReadStreamingData(p->received.data(), p->received.size(), 16, 1000);
    return nullptr;
}
}

TEST(CommandStreamBuffer, StreamingDataLargerThanTheRingCrossesThreads)
{
    StreamingPair p;
    p.ring.Create(CommandStreamBuffer::kModeRing, 4096);
    // 100 chunks of 1000 bytes and one of 3, about 24 times the ring's size.
    std::vector<uint8_t> payload(100003);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 31 + 7);
    p.received.assign(payload.size(), 0);
    Thread reader;
    reader.Run(StreamingReader, &p);
    // No separate submit follows: the call has to publish as it goes, since the payload can pass
    // through the ring only while the reader frees space.
    EXPECT_TRUE(p.ring.WriteStreamingData(payload.data(), payload.size(), 16, 1000));
    reader.WaitForExit();
    EXPECT_EQ(payload, p.received);
}
