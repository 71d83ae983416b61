/*
 * Runs whole archives through VornaWebStream the way a download would. A producer hands over bytes
 * with FeedDownloadedData and marks the last call as final, while another thread takes the filled
 * 131072-byte buffers and passes their contents to a file stream. WaitUntilDone waits for the end
 * of a download, and WaitFor polls while one is still partial. The factory, the reproduction
 * callback and the gate flags are shared by all tests here, so a test that sets them has to put
 * them back.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "PlatformDependent/CommonWebPlugin/MemoryBlockTable.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Owns one reference for the test's scope.
struct StreamRef
{
    explicit StreamRef(const char* cacheURL = nullptr, uint32_t crc = 0)
        : stream(VornaWebStream::Create(cacheURL, 1, crc))
    {
        stream->Retain();
    }
    // Gives back the one reference taken in the constructor. A copy of this struct would release
    // without having retained, so it has to stay with its scope.
    ~StreamRef() { stream->Release(); }
    VornaWebStream* operator->() const { return stream; }
    VornaWebStream* stream;
};

void FeedAll(VornaWebStream& stream, const Bytes& file, size_t piece)
{
    // The final flag is true just for the call that reaches the end. An empty file makes no call
    // at all, so the stream would not be told of the end.
    for (size_t at = 0; at < file.size(); at += piece)
    {
        const size_t size = std::min(piece, file.size() - at);
        stream.FeedDownloadedData(file.data() + at, size, at + size == file.size());
    }
}

// The condition runs on the calling thread and may do work of its own, such as updating the
// streams. It is checked before the clock, so one that already holds returns without sleeping.
template<class F> bool WaitFor(F condition, double seconds = 10.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<WebStreamWriterFile> Files()
{
    return {{"CAB-main", NoiseBytes(400000, 11)}, {"CAB-main.resS", NoiseBytes(90000, 12)}};
}

// A null buffer makes crc32 return its starting value, and chaining the calls gives the same CRC
// as one pass over the joined files.
uint32_t CRCOf(const std::vector<WebStreamWriterFile>& files)
{
    uLong crc = crc32(0, nullptr, 0);
    for (const WebStreamWriterFile& file : files)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(file.bytes.data()), uInt(file.bytes.size()));
    return uint32_t(crc);
}

// A failed ASSERT leaves just this function; the calling test goes on.
void ExpectFiles(VornaWebStream& stream, const std::vector<WebStreamWriterFile>& files)
{
    ASSERT_NE(stream.GetFileStream(), nullptr);
    const FileStreamEntries entries = stream.GetFileStream()->GetEntries();
    ASSERT_EQ(entries.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(entries[i].name, files[i].name.c_str());
        std::string bytes(entries[i].end - entries[i].start, '\0');
        ASSERT_TRUE(entries[i].blocks->Read(entries[i].start, &bytes[0], bytes.size()));
        EXPECT_TRUE(bytes == files[i].bytes) << i;
    }
}

// A stand-in for the cache writers: a stored stream whose Feed waits for a gate or fails.
std::atomic<bool> s_GateOpen{true};
// The flags are atomic because the test thread changes them while Feed reads them on another
// thread. This one fails each gated Feed as long as it is set.
std::atomic<bool> s_FailFirstFeed{false};
std::atomic<int> s_CachedCreated{0};

class GatedFileStream : public UncompressedFileStreamMemory
{
public:
    void Feed(const uint8_t* data, size_t size) override
    {
        if (s_FailFirstFeed)
        {
            SetError("Not enough space in cache to write file.");
            return;
        }
        // Holds up the thread that calls Feed, so its buffers stay in flight until the gate opens.
        while (!s_GateOpen)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        UncompressedFileStreamMemory::Feed(data, size);
    }
};

// Declines compressed files with null. For stored ones it sets the expected size before the first
// Feed and counts the streams made.
FileStream* MakeGated(bool compressed, const EngineString&, int, uint32_t expectedSize)
{
    if (compressed)
        return nullptr;
    ++s_CachedCreated;
    GatedFileStream* stream = VORNA_NEW(GatedFileStream, kMemFile)();
    stream->SetExpectedSize(expectedSize);
    return stream;
}

// Declare it before the StreamRef: locals are destroyed in reverse order, so the stream is
// released before the factory and the flags go back to their defaults.
struct FactoryScope
{
    FactoryScope() { VornaWebStream::SetCachedFileStreamFactory(MakeGated); }
    ~FactoryScope()
    {
        VornaWebStream::SetCachedFileStreamFactory(nullptr);
        s_GateOpen = true;
        s_FailFirstFeed = false;
        s_CachedCreated = 0;
    }
};

// Two levels of one 300000-byte file each.
std::vector<WebStreamWriterFile> TwoLevelFiles(uint32_t seed)
{
    return {{"CAB-level0", NoiseBytes(300000, seed)}, {"CAB-level1", NoiseBytes(300000, seed + 1)}};
}

Bytes WriteTwoLevels(const std::vector<WebStreamWriterFile>& files)
{
    WebStreamWriterOptions options;
    options.filesPerLevel = {1, 1};
    return WriteWebStream(files, options);
}

bool s_Reproduction = false;
bool ReproductionActive() { return s_Reproduction; }
}

TEST(VornaWebStream, StoredAndCompressedStreamsFinishFromAnyPieces)
{
    const std::vector<WebStreamWriterFile> files = Files();
    for (bool compressed : {false, true})
        for (size_t piece : {size_t(1000), size_t(131072), size_t(2000000)})
        {
            WebStreamWriterOptions options;
            options.compressed = compressed;
            const Bytes file = WriteWebStream(files, options);
            StreamRef stream(nullptr, CRCOf(files));
            std::thread producer([&] { FeedAll(*stream.stream, file, piece); });
            producer.join();
            stream->WaitUntilDone();
            EXPECT_STREQ(stream->GetError().c_str(), "") << compressed << " " << piece;
            EXPECT_TRUE(stream->IsDone());
            EXPECT_TRUE(stream->IsFinished());
            EXPECT_TRUE(stream->IsReady());
            EXPECT_EQ(stream->GetProgress(), 1.0f);
            EXPECT_EQ(stream->GetDownloadedSize(), file.size() - WebStreamHeaderSize(file));
            EXPECT_EQ(stream->GetCompleteFileSize(), file.size());
            EXPECT_EQ(stream->GetFileStream()->GetType(), compressed ? 0 : 2);
            ExpectFiles(*stream.stream, files);
        }
    // Runs after each stream of the loop has been released: some buffers are kept for reuse, but
    // no more than four.
    EXPECT_LE(VornaWebStream::GetPooledBufferCount(), 4);
    EXPECT_GE(VornaWebStream::GetPooledBufferCount(), 1);
}

TEST(VornaWebStream, BadDownloadsFail)
{
    const std::vector<WebStreamWriterFile> files = Files();
    struct Case
    {
        const char* what;
        Bytes file;
        const char* error;
    };
    WebStreamWriterOptions compressed;
    compressed.compressed = true;
    Bytes lzmaFile = WriteWebStream(files, compressed);
    Bytes rawFile = WriteWebStream(files);
    WebStreamWriterOptions v1;
    v1.version = 1;
    // A header that does not fit in the first 131072-byte buffer.
    Bytes longHeader;
    // The 140000-character string cannot end within 131072 bytes, so the header is still
    // incomplete when the first buffer is full.
    AppendString(longHeader, "VornaRaw");
    AppendBigEndian32(longHeader, 3);
    AppendString(longHeader, std::string(140000, 'v'));
    longHeader.insert(longHeader.end(), 100, 0);
    Bytes corrupt = lzmaFile;
    // Skips the web header and the 13-byte LZMA header to hit the range coder's first byte, which
    // has to be 0.
    corrupt[WebStreamHeaderSize(corrupt) + 13] = 0xFF;
    std::vector<Case> cases = {
        {"short compressed", Bytes(lzmaFile.begin(), lzmaFile.end() - 100), "Bad file length."},
        {"short stored", Bytes(rawFile.begin(), rawFile.end() - 1), "Bad file length."},
        {"header only", Bytes(rawFile.begin(), rawFile.begin() + WebStreamHeaderSize(rawFile)), "Bad file length."},
        {"truncated header", Bytes(rawFile.begin(), rawFile.begin() + 20), "Invalid Vorna Web File (Can't parse header)."},
        {"not a web stream", Bytes(1000, 'x'), "Invalid Vorna Web File (Can't parse header)."},
        {"header beyond the first buffer", longHeader, "Invalid Vorna Web File (Can't parse header)."},
        {"version 1 stored: no file size", WriteWebStream(files, v1), "Invalid Vorna Web File (Can't parse header)."},
        {"corrupt LZMA", corrupt, "Invalid Vorna Web File (Decompression Failure)."},
    };
    for (const Case& c : cases)
    {
        StreamRef stream;
        FeedAll(*stream.stream, c.file, 50000);
        stream->WaitUntilDone();
        EXPECT_TRUE(stream->IsFailed()) << c.what;
        // A failed stream counts as finished too, so a loop that polls IsFinished also ends on
        // failure.
        EXPECT_TRUE(stream->IsFinished()) << c.what;
        EXPECT_STREQ(stream->GetError().c_str(), c.error) << c.what;
    }
    // Exactly the announced bytes, after an empty final call.
    StreamRef exact;
    exact->FeedDownloadedData(lzmaFile.data(), lzmaFile.size(), false);
    // A null pointer with size 0 is allowed when the call only marks the end.
    exact->FeedDownloadedData(nullptr, 0, true);
    exact->WaitUntilDone();
    EXPECT_STREQ(exact->GetError().c_str(), "");
    EXPECT_TRUE(exact->IsDone());
}

TEST(VornaWebStream, ProducerBlocksAfterNineBuffersUntilTheyAreReleased)
{
    FactoryScope factory;
    s_GateOpen = false;
    const std::vector<WebStreamWriterFile> files = {{"CAB-big", NoiseBytes(2000000, 21)}};
    // A little over 2000000 bytes need 16 buffers of 131072, so with the gate shut the producer
    // has to stop after nine, with 9 x 131072 = 1179648 bytes handed over.
    const Bytes file = WriteWebStream(files);
    StreamRef stream("http://host/big.vorna3d");
    std::atomic<bool> returned{false};
    std::thread producer([&] {
        stream->FeedDownloadedData(file.data(), file.size(), true);
        returned = true;
    });
    ASSERT_TRUE(WaitFor([&] { return stream->GetBuffersInFlight() == 9; }));
    // Reaching nine does not yet prove a limit; the pause gives the producer time to take a tenth.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned);
    EXPECT_EQ(stream->GetBuffersInFlight(), 9);
    s_GateOpen = true;
    producer.join();
    stream->WaitUntilDone();
    EXPECT_STREQ(stream->GetError().c_str(), "");
    EXPECT_EQ(s_CachedCreated, 1);
    EXPECT_STREQ(stream->GetCacheURL().c_str(), "http://host/big.vorna3d");
    ExpectFiles(*stream.stream, files);
}

TEST(VornaWebStream, ProducerReturnsAtOnceFromAFailedStream)
{
    const Bytes junk(2000000, 'j');
    StreamRef stream;
    const auto start = std::chrono::steady_clock::now();
    // Runs on the test thread. 2000000 bytes are more than nine buffers hold, so if a failed
    // stream kept the producer waiting, this call would not return.
    stream->FeedDownloadedData(junk.data(), junk.size(), true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    stream->WaitUntilDone();
    EXPECT_TRUE(stream->IsFailed());
    EXPECT_LE(stream->GetBuffersInFlight(), 9);
}

TEST(VornaWebStream, CachingIsGivenUpWhenTheCachedStreamFails)
{
    FactoryScope factory;
    s_FailFirstFeed = true;
    const std::vector<WebStreamWriterFile> files = Files();
    const Bytes file = WriteWebStream(files);
    StreamRef stream("http://host/a.vorna3d");
    FeedAll(*stream.stream, file, 1 << 20);
    stream->WaitUntilDone();
    EXPECT_STREQ(stream->GetError().c_str(), "");
    EXPECT_EQ(s_CachedCreated, 1);
    // The emptied URL shows that caching was given up. The gated stream inherits its type from the
    // stored one, so the type alone proves little. It keeps no bytes when it fails, so matching
    // contents show that another stream received all the data from the start.
    EXPECT_STREQ(stream->GetCacheURL().c_str(), "");
    EXPECT_EQ(stream->GetFileStream()->GetType(), 2);
    ExpectFiles(*stream.stream, files);
}

TEST(VornaWebStream, LevelsBecomeReadyBeforeTheWholeFileArrives)
{
    const std::vector<WebStreamWriterFile> files = TwoLevelFiles(31);
    const Bytes file = WriteTwoLevels(files);
    for (bool withCRC : {false, true})
    {
        StreamRef stream(nullptr, withCRC ? CRCOf(files) : 0);
        // Three full buffers hold the header, the directory and all of level 0.
        stream->FeedDownloadedData(file.data(), 3 * 131072, false);
        const uint32_t fed = 3 * 131072 - WebStreamHeaderSize(file);
        ASSERT_TRUE(WaitFor([&] {
            VornaWebStream::UpdateAllWebStreams();
            // Level 0 is complete partway through the third buffer. Waiting for the byte count as
            // well makes sure all three buffers are processed, so the level 1 progress below is
            // exact.
            return stream->IsReady() && stream->GetDownloadedSize() == fed;
        }));
        EXPECT_EQ(stream->GetLevelsDone(), 1);
        // The CRC covers both files, so with it the stream is ready after level 0 but finished
        // only when level 1 is in.
        EXPECT_EQ(stream->IsFinished(), !withCRC);
        EXPECT_EQ(stream->GetProgress(), 1.0f);
        EXPECT_EQ(stream->GetProgressForLevel(0), 1.0f);
        // 3 x 131072 - header, over level 1's compressed end.
        const WebStreamHeader& header = stream->GetHeader();
        // compressedEnd counts from the end of the header, hence the subtraction. Here the result
        // is a little under two thirds, about 393100 / 600000.
        const double expected = double(3 * 131072 - header.headerSize) / header.levels[1].compressedEnd;
        EXPECT_FLOAT_EQ(stream->GetProgressForLevel(1), float(expected));
        EXPECT_EQ(stream->GetFileStream()->GetEntryCount(), 1u);

        stream->FeedDownloadedData(file.data() + 3 * 131072, file.size() - 3 * 131072, true);
        stream->WaitUntilDone();
        EXPECT_TRUE(stream->IsFinished());
        EXPECT_EQ(stream->GetLevelsDone(), 2);
        ExpectFiles(*stream.stream, files);
    }
}

TEST(VornaWebStream, ReproductionLogWaitsForEveryLevel)
{
    const Bytes file = WriteTwoLevels(TwoLevelFiles(41));
    VornaWebStream::SetReproductionLogActiveCallback(ReproductionActive);
    s_Reproduction = true;
    StreamRef stream;
    stream->FeedDownloadedData(file.data(), 3 * 131072, false);
    ASSERT_TRUE(WaitFor([&] {
        stream->UpdateProgress();
        return stream->GetLevelsDone() == 1;
    }));
    // Level 0 is done, which would otherwise make the stream ready; the active reproduction log
    // holds that back until both levels are in.
    EXPECT_FALSE(stream->IsReady());
    stream->FeedDownloadedData(file.data() + 3 * 131072, file.size() - 3 * 131072, true);
    stream->WaitUntilDone();
    EXPECT_TRUE(stream->IsReady());
    // Both settings outlive the stream and would change when streams become ready in later tests.
    s_Reproduction = false;
    VornaWebStream::SetReproductionLogActiveCallback(nullptr);
}

TEST(VornaWebStream, ProgressOfALevelOutsideTheTable)
{
    LogCapture log;
    const Bytes file = WriteWebStream(Files());
    StreamRef stream;
    EXPECT_EQ(stream->GetProgress(), 0.0f); // header not parsed yet
    FeedAll(*stream.stream, file, 1 << 20);
    stream->WaitUntilDone();
    // This archive has a single level, so 0 is the one valid index.
    for (int level : {-1, 1, 1000})
    {
        // Without clearing, the message from the previous index would satisfy the check.
        log.Clear();
        EXPECT_EQ(stream->GetProgressForLevel(level), 0.0f);
        EXPECT_TRUE(log.Contains("GetProgressForLevel level index is out of range")) << level;
    }
}

TEST(VornaWebStream, StoppingMidDownloadReleasesEverything)
{
    WebStreamWriterOptions options;
    options.compressed = true;
    const Bytes file = WriteWebStream(Files(), options);
    StreamRef stream;
    stream->FeedDownloadedData(file.data(), file.size() / 2, false);
    stream->Stop();
    EXPECT_FALSE(stream->IsDone());
    // Nothing consumes any more: a producer must not block for ever.
    const Bytes more(3000000, 'm');
    // 3000000 bytes need 23 buffers, well over the limit of nine, so this call returns only if a
    // stopped stream no longer makes the producer wait.
    stream->FeedDownloadedData(more.data(), more.size(), true);
}
