// Shader containers: the checksum against OpenSSL's block transform over the container padding,
// writing then reading the same chunks, the first chunk of a tag, and damaged containers refused.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"

namespace
{
// Repeatable test bytes that wrap modulo 256. The i >> 3 term adds a slow drift, and neighbouring
// 64-byte blocks differ: byte 64 is byte 0 plus 64 * 37 + 8, which is 72 modulo 256. A checksum
// that read the wrong block would therefore see other data.
TestBytes Sequence(size_t length, uint8_t seed)
{
    TestBytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed + i * 37 + (i >> 3));
    return bytes;
}

// Hands the writer bare chunk pointers. Lengths are not passed, as every chunk states its data
// size in its own header. The pointers refer to the caller's chunks, which outlive the call.
TestBytes Written(const std::vector<TestBytes>& chunks)
{
    std::vector<const UInt8*> pointers;
    for (const TestBytes& chunk : chunks)
        pointers.push_back(chunk.data());
    dynamic_array<UInt8> bytes;
    EXPECT_TRUE(WriteShaderContainerToArray(pointers.data(), pointers.size(), bytes));
    return TestBytes(bytes.begin(), bytes.end());
}
}  // namespace

TEST(ShaderContainerD3D11, ChecksumEqualsTheBlockTransformOverTheContainerPadding)
{
    // 55 is the longest tail of the one-block padding, 56 the shortest of the two-block one, 64
    // a whole block with an empty tail.
    for (size_t length : {size_t(0), size_t(1), size_t(55), size_t(56), size_t(63), size_t(64), size_t(119),
                          size_t(120), size_t(200)})
    {
        SCOPED_TRACE(length);
        // The length is also the seed, so a shorter input is not simply the start of a longer one.
        const TestBytes bytes = Sequence(length, uint8_t(length));
        uint8_t expected[16], actual[16];
        TestChecksum(bytes.data(), length, expected);
        ComputeShaderContainerChecksum(bytes.data(), length, actual);
        EXPECT_EQ(0, std::memcmp(expected, actual, 16));
    }
    // The digest depends on every byte and on the length.
    uint8_t a[16], b[16];
    const TestBytes bytes = Sequence(64, 1);
    ComputeShaderContainerChecksum(bytes.data(), 64, a);
    // The same array is used with one byte fewer, so the two inputs agree in everything but the
    // last byte and the length.
    ComputeShaderContainerChecksum(bytes.data(), 63, b);
    EXPECT_NE(0, std::memcmp(a, b, 16));
}

TEST(ShaderContainerD3D11, WrittenContainersReadBackTheSameChunks)
{
    // One chunk of d data bytes covers 24 + d bytes after offset 20: lengths 55, 56 and 64.
    const std::vector<std::vector<TestBytes>> cases = {
        {MakeTestChunk(0x54415453, Sequence(31, 3))},
        {MakeTestChunk(0x54415453, Sequence(32, 4))},
        {MakeTestChunk(0x54415453, Sequence(40, 7))},
        {MakeTestChunk(0x4E475349, Sequence(24, 5)), MakeTestChunk(0x4E47534F, Sequence(0, 0)),
         MakeTestChunk(0x52444853, Sequence(40, 6))},
    };
    // The fourth case puts a chunk without data between two others, so that two table offsets lie
    // just 8 bytes apart and the empty chunk must still be listed.
    for (const std::vector<TestBytes>& chunks : cases)
    {
        const TestBytes written = Written(chunks);
        // The comparison covers whole containers against the test's own writer, so header, table,
        // chunk order and checksum all have to match before anything is read back.
        EXPECT_EQ(MakeTestContainer(chunks), written);
        EXPECT_TRUE(TestChecksumMatches(written));
        EXPECT_TRUE(ShaderContainerChecksumMatches(written.data(), written.size()));
        ShaderChunkList read;
        ASSERT_TRUE(ReadShaderContainer(written.data(), written.size(), read));
        ASSERT_EQ(chunks.size(), read.size());
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            EXPECT_EQ(0, std::memcmp(chunks[i].data(), read[i], chunks[i].size())) << i;
            // The size that the reader reports leaves out the eight bytes of tag and size in front
            // of the data.
            EXPECT_EQ(chunks[i].size() - 8, GetShaderChunkDataSize(read[i]));
        }
    }
}

TEST(ShaderContainerD3D11, TheFirstChunkOfATagIsFound)
{
    const TestBytes first = MakeTestChunk(0x54415453, Sequence(8, 1)), second = MakeTestChunk(0x54415453, Sequence(8, 2));
    const TestBytes container = MakeTestContainer({MakeTestChunk(0x4E475349, {}), first, second});
    const UInt8* found = FindShaderChunk(container.data(), container.size(), 0x54415453);
    ASSERT_NE(nullptr, found);
    // Both candidates have the same tag and size and differ only in their data, so comparing the
    // bytes tells which one was found.
    EXPECT_EQ(0, std::memcmp(first.data(), found, first.size()));
    EXPECT_EQ(nullptr, FindShaderChunk(container.data(), container.size(), 0x52444853));
    TestBytes wrongMagic = container;
    wrongMagic[0] = 'X';
    EXPECT_EQ(nullptr, FindShaderChunk(wrongMagic.data(), wrongMagic.size(), 0x54415453));
}

TEST(ShaderContainerD3D11, DamagedContainersAreRefused)
{
    // The container is 68 bytes: 32 of header, 8 of table, a chunk of 16 and a chunk of 12. The
    // damage values below are chosen against these numbers.
    const TestBytes good = MakeTestContainer({MakeTestChunk(0x4E475349, Sequence(8, 1)), MakeTestChunk(0x54415453, Sequence(4, 2))});
    struct Damage
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Chunk offsets are at 32 and 36: the chunks at 40 and 56.
    const Damage damages[] = {
        {"wrong magic", 0, 0x43425845},
        {"total size past the bytes", 24, uint32_t(good.size() + 1)},
        {"total size below the header", 24, 31},
        {"offset table past the container", 28, 0x40000000},
        {"chunk offset inside the table", 32, 36},
        {"chunk offset past the container", 36, uint32_t(good.size())},
        {"chunk offset far out", 36, 0xFFFFFFF0},
        {"chunk data past the container", 44, uint32_t(good.size() - 47)},
        {"chunk data size wrapping", 60, 0xFFFFFFFC},
    };
    // The list is filled from the good container first, so finding it empty after the first damage
    // shows that a refusal clears it.
    ShaderChunkList chunks;
    ASSERT_TRUE(ReadShaderContainer(good.data(), good.size(), chunks));
    // Several values sit one past a limit or wrap in 32 bits. A data size of 68 - 47 = 21 from
    // offset 48 ends at 69, one too far. The size 0xFFFFFFFC from offset 64 would wrap to 60, and
    // a count of 0x40000000 times 4 would wrap to 0.
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        TestBytes bad = good;
        for (int i = 0; i < 4; ++i)
            bad[damage.offset + size_t(i)] = uint8_t(damage.value >> (8 * i));
        EXPECT_FALSE(ReadShaderContainer(bad.data(), bad.size(), chunks));
        EXPECT_TRUE(chunks.empty());
        EXPECT_EQ(nullptr, FindShaderChunk(bad.data(), bad.size(), 0x54415453));
    }
    // These sizes are no bytes, one less than the header, and one less than the total the
    // container states about itself.
    for (size_t size : {size_t(0), size_t(31), good.size() - 1})
        EXPECT_FALSE(ReadShaderContainer(good.data(), size, chunks)) << size;
    EXPECT_FALSE(ReadShaderContainer(nullptr, 64, chunks));
}
