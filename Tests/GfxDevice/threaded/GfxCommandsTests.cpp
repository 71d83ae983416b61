/*
 * Pins down the byte layout of graphics commands in a command stream: an identifier, a fixed block
 * behind it, then payload bytes where a command has them. The layout tests write into a growable
 * stream on the test's own thread and compare offsets and sizes with numbers worked out by hand.
 * One test instead sends uploads through a small ring to a worker, so that writing and reading
 * overlap. Reading back has to follow the order and the types of the writes, and comes after
 * SubmitWrites.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/GfxDevice/threaded/ThreadedTestWorker.h"

namespace
{
// The pointer must lie inside the stream's own buffer; the result is its distance in bytes from
// the start, such as 4 for a block behind the first identifier.
size_t OffsetIn(const CommandStreamBuffer& stream, const void* p)
{
    return size_t(static_cast<const UInt8*>(p) - stream.GetBuffer());
}

// Writer and reader both advance by these sizes, so a block that grows shifts everything behind
// it. A clear, for example, is one word, four colour floats and two more words: 4 + 16 + 8 = 28.
TEST(GfxCommandLayout, FixedBlocksKeepTheirSizesWithPointersOfThisBuild)
{
    EXPECT_EQ(sizeof(GfxCmdClearBlock), 28u);
    EXPECT_EQ(sizeof(GfxCmdMatrixBlock), 64u);
    EXPECT_EQ(sizeof(GfxCmdMaterialBlock), 68u);
    EXPECT_EQ(sizeof(GfxFogParams), 32u);
    EXPECT_EQ(sizeof(GfxVertexLight), 64u);
    EXPECT_EQ(sizeof(GfxCmdUploadTexture2DBlock), 44u);
    EXPECT_EQ(offsetof(GfxCmdSetTextureTransformBlock, matrix), 16u);
    // Pointers keep their natural alignment, while a single byte is raised to a whole word.
    EXPECT_EQ(GfxCommandAlignment<void*>(), alignof(void*));
    EXPECT_EQ(GfxCommandAlignment<UInt8>(), 4u);
}

TEST(GfxCommandLayout, AClearAMatrixAndABoolLieAtMultiplesOfFour)
{
    CommandStreamBuffer s;
    s.Create(CommandStreamBuffer::kModeGrowable, 0);
    WriteGfxCommand(s, GfxCmdClear);
    WriteGfxCommandField(s, GfxCmdClearBlock{ 1, { 0, 0, 0, 0 }, 1, 0 });
    WriteGfxCommand(s, GfxCmdSetWorldMatrix);
    WriteGfxCommandField(s, GfxCmdMatrixBlock{});
    WriteGfxCommand(s, GfxCmdSetInvertCulling);
    WriteGfxCommandBool(s, true);
    s.SubmitWrites();
    // Clear takes 4 + 28 = 32, the matrix 4 + 64 and ends at 100, the flag 4 + 4 and ends at 108.
    EXPECT_EQ(s.GetAllocatedSize(), 108u);

    EXPECT_EQ(ReadGfxCommandValue<SInt32>(s), GfxCmdClear);
    EXPECT_EQ(OffsetIn(s, ReadGfxCommandField<GfxCmdClearBlock>(s)), 4u);
    EXPECT_EQ(ReadGfxCommandValue<SInt32>(s), GfxCmdSetWorldMatrix);
    EXPECT_EQ(OffsetIn(s, ReadGfxCommandField<GfxCmdMatrixBlock>(s)), 36u);
    EXPECT_EQ(ReadGfxCommandValue<SInt32>(s), GfxCmdSetInvertCulling);
    // A bool fills a whole word, so it is read as UInt32. Its identifier is at 100 and the value
    // at 104.
    const UInt32* word = ReadGfxCommandField<UInt32>(s);
    EXPECT_EQ(OffsetIn(s, word), 104u);
    EXPECT_EQ(*word, 1u);
    EXPECT_FALSE(s.HasDataToRead());
}

TEST(GfxCommandLayout, ASmallPayloadIsOneBlockRightBehindTheRecord)
{
    CommandStreamBuffer s;
    s.Create(CommandStreamBuffer::kModeGrowable, 0);
    const UInt8 pixels[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    WriteGfxCommand(s, GfxCmdUploadTexture2D);
    WriteGfxCommandField(s, GfxCmdUploadTexture2DBlock{ 1, 2, 10, 1, 1, 4, 1, 0, 0, 0, 0 });
    WriteGfxDataBlock(s, pixels, sizeof(pixels), true);
    WriteGfxCommand(s, GfxCmdDisableFog);
    s.SubmitWrites();
    // Identifier 4 + block 44 = 48; ten bytes padded to 12; the next identifier at 60.
    ASSERT_EQ(s.GetAllocatedSize(), 64u);
    EXPECT_EQ(std::vector<UInt8>(s.GetBuffer() + 48, s.GetBuffer() + 58), std::vector<UInt8>(pixels, pixels + 10));
    SInt32 next = 0;
    std::memcpy(&next, s.GetBuffer() + 60, 4);
    EXPECT_EQ(next, GfxCmdDisableFog);
}

TEST(GfxCommandLayout, APayloadAboveHalfTheStreamTravelsIn4096ByteChunks)
{
    CommandStreamBuffer s;
    // Half of 8192 is 4096, so 5000 bytes are over the limit and get split.
    s.Create(CommandStreamBuffer::kModeGrowable, 8192);
    std::vector<UInt8> payload(5000);
    // Since 7 is odd, the pattern repeats only after 256 bytes; a marker taken for payload would
    // shift the rest by four and show up.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = UInt8(i * 7);
    WriteGfxDataBlock(s, payload.data(), payload.size(), false);
    s.SubmitWrites();
    // Size word at 0; chunk of 4096 at 4, marker at 4100; chunk of 904 at 4104, marker at 5008.
    const UInt8* b = s.GetBuffer();
    UInt32 size = 0, marker1 = 0, marker2 = 0;
    std::memcpy(&size, b, 4);
    std::memcpy(&marker1, b + 4100, 4);
    std::memcpy(&marker2, b + 5008, 4);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(marker1, 1234u);
    EXPECT_EQ(marker2, 1234u);
    EXPECT_EQ(s.GetAllocatedSize(), 5012u);

    UInt8* scratch = nullptr;
    size_t scratchSize = 0;
    // The markers interrupt the payload in the stream, so it is joined in scratch. That buffer is
    // allocated by the call and belongs to the caller, who frees it under the same label.
    const UInt8* read = ReadGfxDataBlock(s, payload.size(), false, scratch, scratchSize);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::vector<UInt8>(read, read + payload.size()), payload);
    EXPECT_EQ(read, scratch);
    VORNA_FREE(kMemDynamicArray, scratch);
}

TEST(GfxCommandLayout, UploadsLargerThanTheRingArriveIntactThroughTheWorker)
{
    // A 16 KB ring: 20000 bytes can only pass as streamed chunks; 3000 bytes go as one block.
    for (size_t size : { size_t(20000), size_t(3000) })
    {
        // Half of this ring is 8192, which lies between the two sizes. Each size gets a fresh
        // worker, so the bytes of one upload can't satisfy the check of the other.
        ThreadedTestWorker worker(kGfxDeviceKindNull, 16 * 1024);
        std::vector<UInt8> pixels(size);
        for (size_t i = 0; i < size; ++i)
            pixels[i] = UInt8(i * 13 + 5);
        WriteGfxCommand(worker.Stream(), GfxCmdUploadTexture2D);
        WriteGfxCommandField(worker.Stream(),
                             GfxCmdUploadTexture2DBlock{ 5, 2, SInt32(size), 50, 100, 4, 1, 0, 0, 0, 0 });
        WriteGfxDataBlock(worker.Stream(), pixels.data(), size, false);
        worker.Finish();
        EXPECT_EQ(worker.Device().lastUploadData, pixels) << size;
    }
}
}

namespace
{
TEST(GfxCommandLayout, SetShadersBuffersLieBackToBackAndTheNextIdentifierIsAligned)
{
    CommandStreamBuffer s;
    s.Create(CommandStreamBuffer::kModeGrowable, 0);
    WriteGfxCommand(s, GfxCmdSetShaders);
    GfxCmdSetShadersHeader header = {};
    header.bufferSizes[kShaderVertex] = 6;
    header.bufferSizes[kShaderFragment] = 10;
    WriteGfxCommandField(s, header);
    // These reservations add no alignment: the ten bytes start at headerEnd + 6, and only the next
    // identifier is aligned again.
    UInt8* first = static_cast<UInt8*>(ReserveGfxCommandBytes(s, 6));
    UInt8* second = static_cast<UInt8*>(ReserveGfxCommandBytes(s, 10));
    WriteGfxCommand(s, GfxCmdDisableFog);
    const size_t headerEnd = 8 + sizeof(GfxCmdSetShadersHeader); // the header is pointer-aligned after the id
    EXPECT_EQ(OffsetIn(s, first), headerEnd);
    EXPECT_EQ(second, first + 6);
    // 16 bytes of values end at headerEnd + 16; the identifier starts at the next multiple of 4.
    EXPECT_EQ(s.GetAllocatedSize(), (headerEnd + 16 + 3) / 4 * 4 + 4);
}
}
