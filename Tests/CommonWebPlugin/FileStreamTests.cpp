/*
 * Builds small archives with the builder's writer, feeds them to the in-memory file streams and
 * checks the errors, entries and bytes that come out. The stored stream is told its size
 * beforehand, while the compressed one takes it from the LZMA header. In both, the CRC is set
 * before the data is fed, and Finish decides whether the directory is whole and the CRC matches.
 * Entry offsets count from the start of the data, directory included, and storage is split into
 * blocks of 102400 bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstring>
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/LzmaDictionaryAlloc.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamMemory.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char* const kDirectoryError = "Invalid Vorna Web File (Can't read Directory).";

uint32_t ZlibCRC(const std::string& bytes)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

std::string ReadEntry(const FileStreamEntry& entry)
{
    std::string out(entry.end - entry.start, '\0');
    EXPECT_TRUE(entry.blocks->Read(entry.start, &out[0], out.size()));
    return out;
}

// Feeds data in pieces of the given size (the last one shorter).
void FeedInPieces(FileStream& stream, const Bytes& data, size_t piece)
{
    // The piece size must not be zero or the loop never ends. With 251061 bytes and pieces of
    // 70000, three full pieces are followed by one of 41061.
    for (size_t at = 0; at < data.size(); at += piece)
        stream.Feed(data.data() + at, std::min(piece, data.size() - at));
}

// A crc of 0 leaves the check off. The second piece, bytes 70000 to 139999, crosses the block
// border at 102400, so Feed has to split it.
void StoreAndFinish(UncompressedFileStreamMemory& stream, const Bytes& data, uint32_t crc = 0)
{
    stream.SetExpectedSize(uint32_t(data.size()));
    stream.SetExpectedCRC(crc);
    FeedInPieces(stream, data, 70000);
    stream.Finish();
}

std::vector<WebStreamWriterFile> ThreeFiles()
{
    // The middle file starts in block 0 and ends in block 2.
    return {{"CAB-first", NoiseBytes(1000, 1)}, {"second.resS", NoiseBytes(250000, 2)}, {"third", NoiseBytes(5, 3)}};
}

// The expected CRC covers just the file contents in directory order, not the directory itself.
std::string Concatenated(const std::vector<WebStreamWriterFile>& files)
{
    std::string all;
    for (const WebStreamWriterFile& file : files)
        all += file.bytes;
    return all;
}
}

TEST(FileStreamDirectory, StoredFilesAreListedWithTheirBytes)
{
    const std::vector<WebStreamWriterFile> files = ThreeFiles();
    UncompressedFileStreamMemory stream;
    StoreAndFinish(stream, WriteWebStreamData(files));
    ASSERT_STREQ(stream.GetError().c_str(), "");
    const FileStreamEntries entries = stream.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    // Directory: 4 + (10 + 8) + (12 + 8) + (6 + 8) = 56 bytes.
    EXPECT_EQ(entries[0].start, 56u);
    // Files follow one another without gaps: 56 + 1000 = 1056, then + 250000 = 251056 and + 5 =
    // 251061.
    EXPECT_EQ(entries[1].start, 1056u);
    EXPECT_EQ(entries[1].end, 251056u);
    EXPECT_EQ(entries[2].end, 251061u);
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(entries[i].name, files[i].name.c_str());
        EXPECT_TRUE(ReadEntry(entries[i]) == files[i].bytes) << i;
    }
}

TEST(FileStreamDirectory, EmptyDirectoryIsValid)
{
    UncompressedFileStreamMemory stream;
    StoreAndFinish(stream, WriteWebStreamData({}));
    EXPECT_STREQ(stream.GetError().c_str(), "");
    EXPECT_EQ(stream.GetEntryCount(), 0u);
}

TEST(FileStreamDirectory, RefusesMalformedAndUnsafeEntries)
{
    struct Case
    {
        const char* what;
        Bytes directory;
    };
    // Makes a one-entry directory: big-endian count, NUL-terminated name, offset and size. Offset
    // 0 with size 1 lies within the bytes fed, so in the name cases the range does not run past
    // the end.
    auto entry = [](const std::string& name, uint32_t offset, uint32_t size) {
        Bytes out;
        AppendBigEndian32(out, 1);
        AppendString(out, name);
        AppendBigEndian32(out, offset);
        AppendBigEndian32(out, size);
        return out;
    };
    // In the last row 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits. That is 16, inside the 18 bytes
    // of this directory, so a check on the wrapped sum alone would accept it.
    std::vector<Case> cases = {
        {"slash", entry("a/b", 0, 1)},
        {"backslash", entry("a\\b", 0, 1)},
        {"parent", entry("..", 0, 1)},
        {"dots inside", entry("x..y", 0, 1)},
        {"absolute", entry("/etc", 0, 1)},
        {"drive", entry("C:name", 0, 1)},
        {"empty name", entry("", 0, 1)},
        {"offset + size wraps", entry("CAB-a", 0xFFFFFFF0u, 0x20)},
    };
    Bytes shortTail;
    AppendBigEndian32(shortTail, 1);
    AppendString(shortTail, "CAB-a");
    AppendBigEndian32(shortTail, 0);
    cases.push_back({"fewer than 8 bytes after the name", shortTail});
    Bytes noNul;
    AppendBigEndian32(noNul, 1);
    noNul.insert(noNul.end(), 20, 'a');
    cases.push_back({"name without NUL", noNul});
    // An entry takes at least nine bytes, a lone NUL and two 32-bit fields, so 40 bytes hold four
    // at most, far below the announced count.
    Bytes hugeCount;
    AppendBigEndian32(hugeCount, 0xFFFFFFFFu);
    hugeCount.insert(hugeCount.end(), 40, 0);
    cases.push_back({"count beyond the bytes", hugeCount});
    cases.push_back({"count cut short", Bytes{0, 0}});

    for (const Case& c : cases)
    {
        UncompressedFileStreamMemory stream;
        StoreAndFinish(stream, c.directory);
        EXPECT_STREQ(stream.GetError().c_str(), kDirectoryError) << c.what;
        EXPECT_EQ(stream.GetEntryCount(), 0u) << c.what;
    }
}

TEST(FileStreamDirectory, FilesAppearOnceTheirLastByteArrived)
{
    const std::vector<WebStreamWriterFile> files = ThreeFiles();
    const Bytes data = WriteWebStreamData(files);
    UncompressedFileStreamMemory stream;
    stream.SetExpectedSize(uint32_t(data.size()));
    EXPECT_TRUE(stream.RefreshDirectory(true)); // nothing arrived yet
    struct Step
    {
        size_t until;
        size_t entries;
    };
    // Ends: 1056, 251056, 251061.
    for (const Step& step : {Step{1055, 0}, Step{1056, 1}, Step{251055, 1}, Step{251056, 2}, Step{251060, 2}, Step{251061, 3}})
    {
        // The processed size marks where the next slice starts: step 1056 after step 1055 feeds a
        // single byte, which completes the first file.
        const size_t have = stream.GetProcessedSize();
        stream.Feed(data.data() + have, step.until - have);
        EXPECT_TRUE(stream.RefreshDirectory(true));
        EXPECT_EQ(stream.GetEntryCount(), step.entries) << step.until;
    }
}

// The refresh reports the unfinished directory through its return value and leaves the error
// empty. Finish turns it into an error, because no more bytes are to come.
TEST(FileStreamDirectory, IncompleteDirectoryFailsOnlyAtFinish)
{
    // A name running past the first block: no NUL within 102400 bytes.
    Bytes data;
    AppendBigEndian32(data, 1);
    data.insert(data.end(), 150000, 'n');
    UncompressedFileStreamMemory stream;
    stream.SetExpectedSize(uint32_t(data.size()));
    FeedInPieces(stream, data, 50000);
    EXPECT_FALSE(stream.RefreshDirectory(true));
    EXPECT_STREQ(stream.GetError().c_str(), "");
    stream.Finish();
    EXPECT_STREQ(stream.GetError().c_str(), kDirectoryError);
}

TEST(FileStreamDirectory, BytesPastTheExpectedSizeAreDropped)
{
    LogCapture log;
    const Bytes data = WriteWebStreamData({{"CAB-x", "0123456789"}});
    UncompressedFileStreamMemory stream;
    stream.SetExpectedSize(uint32_t(data.size() - 1)); // directory 18 + 10 bytes, less one
    stream.Feed(data.data(), data.size());
    EXPECT_TRUE(log.Contains("Processing more than expected, 28 < 27"));
    // The byte over the limit is still counted here. The file ends at 28, past the 27 expected
    // bytes, so it is not listed even after Finish.
    EXPECT_EQ(stream.GetProcessedSize(), 28u);
    stream.Finish();
    EXPECT_EQ(stream.GetEntryCount(), 0u);
}

TEST(FileStreamCRC, CoversEveryFileAcrossBlocks)
{
    std::vector<WebStreamWriterFile> files = ThreeFiles();
    const uint32_t crc = ZlibCRC(Concatenated(files));
    {
        UncompressedFileStreamMemory stream;
        StoreAndFinish(stream, WriteWebStreamData(files), crc);
        EXPECT_STREQ(stream.GetError().c_str(), "");
    }
    // One flipped byte in the block-spanning file, in its third block.
    files[1].bytes[220000] ^= 0x01;
    // The changed byte is at 1056 + 220000 = 221056 in the data, beyond the start of the third
    // block at 204800.
    const uint32_t flipped = ZlibCRC(Concatenated(files));
    char expected[128];
    std::snprintf(expected, sizeof(expected), "CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle",
                  (unsigned long)crc, (unsigned long)flipped);
    {
        UncompressedFileStreamMemory stream;
        StoreAndFinish(stream, WriteWebStreamData(files), crc);
        EXPECT_STREQ(stream.GetError().c_str(), expected);
    }
    {
        // The same damaged data passes when the expected CRC is 0, which means no check.
        UncompressedFileStreamMemory stream;
        StoreAndFinish(stream, WriteWebStreamData(files), 0);
        EXPECT_STREQ(stream.GetError().c_str(), "");
    }
}

TEST(CompressedFileStream, DecodesInAnyPieceSize)
{
    const std::vector<WebStreamWriterFile> files = ThreeFiles();
    const Bytes data = WriteWebStreamData(files);
    const Bytes lzma = CompressLzma(data);
    // The smallest piece is exactly the 13-byte LZMA header, so the first Feed brings no
    // compressed data yet. The largest hands over everything at once.
    for (size_t piece : {size_t(13), size_t(4099), size_t(131072), lzma.size()})
    {
        CompressedFileStreamMemory stream;
        stream.SetExpectedCRC(ZlibCRC(Concatenated(files)));
        FeedInPieces(stream, lzma, piece);
        EXPECT_EQ(stream.GetExpectedSize(), data.size());
        EXPECT_EQ(stream.GetProcessedSize(), data.size()) << piece;
        stream.Finish();
        ASSERT_STREQ(stream.GetError().c_str(), "") << piece;
        const FileStreamEntries entries = stream.GetEntries();
        ASSERT_EQ(entries.size(), 3u);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(ReadEntry(entries[i]) == files[i].bytes) << piece << " " << i;
    }
}

// An LZMA header holds a props byte, four bytes of dictionary size and eight bytes of uncompressed
// size, lowest byte first. Byte 9 is therefore the fifth size byte, and setting it to 1 adds 2^32
// to the 3018 bytes here; the stream must still stop at 3018.
TEST(CompressedFileStream, OnlyTheLow32BitsOfTheSizeCount)
{
    const Bytes data = WriteWebStreamData({{"CAB-a", NoiseBytes(3000, 9)}});
    Bytes lzma = CompressLzma(data);
    lzma[9] = 1; // size + 2^32
    CompressedFileStreamMemory stream;
    stream.Feed(lzma.data(), lzma.size());
    stream.Finish();
    EXPECT_STREQ(stream.GetError().c_str(), "");
    EXPECT_EQ(stream.GetProcessedSize(), data.size());
    EXPECT_EQ(stream.GetEntryCount(), 1u);
}

TEST(CompressedFileStream, BadInputEndsInAnError)
{
    const Bytes data = WriteWebStreamData({{"CAB-a", NoiseBytes(3000, 4)}});
    const Bytes lzma = CompressLzma(data);
    {
        CompressedFileStreamMemory stream;
        // The first Feed has to bring the whole header. A shorter piece is an error at once and is
        // not kept to be joined with the next.
        stream.Feed(lzma.data(), 12);
        EXPECT_STREQ(stream.GetError().c_str(), "Invalid Vorna Web File (LZMA header to short, got 12, needed 13).");
        stream.Feed(lzma.data() + 12, lzma.size() - 12); // ignored once failed
        EXPECT_EQ(stream.GetProcessedSize(), 0u);
    }
    {
        Bytes bad = lzma;
        // The props byte is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224, and 0xE1 is
        // 225.
        bad[0] = 0xE1; // lc/lp/pb byte beyond 224
        CompressedFileStreamMemory stream;
        stream.Feed(bad.data(), bad.size());
        EXPECT_STREQ(stream.GetError().c_str(), "Invalid Vorna Web File (Couldn't Decode LZMA Header, Error 8, props: e100008000)");
    }
    {
        Bytes bad = lzma;
        bad[1] = bad[2] = bad[3] = bad[4] = 0xFF; // a 4 GiB dictionary
        CompressedFileStreamMemory stream;
        stream.Feed(bad.data(), bad.size());
        EXPECT_STREQ(stream.GetError().c_str(), "Invalid Vorna Web File (Couldn't Decode LZMA Header, Error 6, props: 5dffffffff)");
    }
    {
        Bytes bad = lzma;
        bad[13] = 0xFF; // the range coder's first byte must be 0
        CompressedFileStreamMemory stream;
        stream.Feed(bad.data(), bad.size());
        EXPECT_STREQ(stream.GetError().c_str(), "Invalid Vorna Web File (Decompression Failure).");
    }
}

TEST(CompressedFileStream, A4GiBSizeCostsOnlyWhatArrives)
{
    const Bytes data = WriteWebStreamData({{"CAB-a", NoiseBytes(300000, 5)}});
    Bytes lzma = CompressLzma(data);
    // Bytes 5 to 8 are the low half of the size, so the stream expects 4294967295 bytes while
    // 300018 exist.
    for (int i = 5; i < 9; ++i)
        lzma[i] = 0xFF;
    CompressedFileStreamMemory stream;
    stream.Feed(lzma.data(), lzma.size());
    EXPECT_EQ(stream.GetExpectedSize(), 0xFFFFFFFFu);
    EXPECT_LE(stream.GetProcessedSize(), data.size());
    // The end marker before the announced size is a decoding failure.
    EXPECT_STREQ(stream.GetError().c_str(), "Invalid Vorna Web File (Decompression Failure).");
    const MemoryBlockTable& blocks = stream.GetBlockTable();
    // The table has a slot for every announced block, 41943 + 1 of them, but a block gets its
    // memory only when its data arrives. The 300018 bytes reach into block 2, which starts at
    // 204800, so block 3 and the last slot stay null.
    ASSERT_EQ(blocks.GetBlockCount(), 0xFFFFFFFFu / 102400 + 1);
    EXPECT_NE(blocks.GetBlocks()[2], nullptr);
    EXPECT_EQ(blocks.GetBlocks()[3], nullptr);
    EXPECT_EQ(blocks.GetBlocks()[blocks.GetBlockCount() - 1], nullptr);
}

TEST(CompressedFileStream, DictionaryBufferIsSharedOneDecoderAtATime)
{
    const Bytes data = WriteWebStreamData({{"CAB-a", NoiseBytes(2000, 6)}});
    const Bytes lzma = CompressLzma(data);
    // Joins the four little-endian bytes of the dictionary size. The test rests on the writer
    // using exactly the size of the shared buffer.
    ASSERT_EQ(lzma[1] | lzma[2] << 8 | lzma[3] << 16 | lzma[4] << 24, kLzmaSharedDictionarySize);
    ASSERT_FALSE(IsLzmaSharedDictionaryInUse());
    CompressedFileStreamMemory first;
    // 200 bytes start the decoder without finishing it, so it keeps hold of the shared buffer.
    first.Feed(lzma.data(), 200);
    EXPECT_TRUE(IsLzmaSharedDictionaryInUse());
    CompressedFileStreamMemory second; // decodes with a dictionary of its own
    second.Feed(lzma.data(), lzma.size());
    second.Finish();
    // Finishing the second stream must not free the buffer that the first still uses.
    EXPECT_TRUE(IsLzmaSharedDictionaryInUse());
    first.Feed(lzma.data() + 200, lzma.size() - 200);
    first.Finish();
    EXPECT_FALSE(IsLzmaSharedDictionaryInUse());
    EXPECT_STREQ(first.GetError().c_str(), "");
    EXPECT_STREQ(second.GetError().c_str(), "");
    EXPECT_EQ(first.GetProcessedSize(), data.size());
    EXPECT_EQ(second.GetProcessedSize(), data.size());
}
