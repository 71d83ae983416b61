// Shader containers: the checksum (MD5 block transform, container padding), reading with bounds
// checks, and writing.
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"
#include <cstring>

namespace
{
// Parses, checks and builds chunk containers held in byte arrays. Both readers first pass the
// bytes through one well-formedness test, so the later loops follow table offsets without testing
// them again, and the pointers they give out lead into the caller's bytes. Writing goes the other
// way: size the result, fill header, table and chunks, and compute the checksum last, because it
// covers the fields written before it. Words are read and written byte by byte, so neither
// alignment nor host byte order matters.
void WriteWord(UInt8* p, UInt32 value)
{
    p[0] = UInt8(value), p[1] = UInt8(value >> 8), p[2] = UInt8(value >> 16), p[3] = UInt8(value >> 24);
}

// n must lie in 1 to 31, since a shift by 32 is undefined; the shift table holds 4 to 23.
UInt32 Rotate(UInt32 x, int n) { return (x << n) | (x >> (32 - n)); }

// One 64-byte block of the MD5 transform (RFC 1321) applied to the state.
void TransformBlock(UInt32 state[4], const UInt8 block[64])
{
    static const UInt32 kSine[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    UInt32 words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = ReadShaderWord(block + i * 4);
    UInt32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        const int round = i / 16;
        UInt32 f;
        // Index of the message word for this step. Step 17 is in round 1 and takes word (5 * 17 +
        // 1) % 16 = 6.
        int g;
        if (round == 0)
            f = (b & c) | (~b & d), g = i;
        else if (round == 1)
            f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (round == 2)
            f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else
            f = c ^ (b | ~d), g = (7 * i) % 16;
        const UInt32 next = b + Rotate(a + f + kSine[i] + words[g], kShift[round][i % 4]);
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and `next` was computed while `a` was still intact.
        a = d, d = c, c = b, b = next;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
}

// The offset table and every chunk inside `total` bytes; the chunk count is bounded by the
// table fitting before anything is read from it.
bool ContainerIsWellFormed(const UInt8* bytes, size_t size, size_t* outTotal, UInt32* outCount)
{
    if (bytes == nullptr || size < kShaderContainerHeaderSize || ReadShaderWord(bytes) != kShaderContainerMagic)
        return false;
    const size_t total = ReadShaderWord(bytes + 24);
    const size_t count = ReadShaderWord(bytes + 28);
    // Dividing the room left avoids an overflow in count * 4. A total of 44 leaves 12 bytes, so at
    // most 3 entries; a count of zero passes.
    if (total > size || total < kShaderContainerHeaderSize || count > (total - kShaderContainerHeaderSize) / 4)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t offset = ReadShaderWord(bytes + kShaderContainerHeaderSize + i * 4);
        // Each test makes the next one valid: the offset lies within total before it is
        // subtracted, and 8 bytes remain before the size word is read. With total 60 and offset
        // 36, 24 bytes remain, so the data may take up to 16.
        if (offset < kShaderContainerHeaderSize + count * 4 || offset > total ||
            total - offset < kShaderChunkHeaderSize || ReadShaderWord(bytes + offset + 4) > total - offset - kShaderChunkHeaderSize)
            return false;
    }
    *outTotal = total;
    *outCount = UInt32(count);
    return true;
}
}  // namespace

void ComputeShaderContainerChecksum(const UInt8* data, size_t length, UInt8 digest[16])
{
    UInt32 state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    const size_t full = length / 64 * 64;
    for (size_t offset = 0; offset < full; offset += 64)
        TransformBlock(state, data + offset);
    const size_t tail = length - full;
    const UInt32 bits = UInt32(length * 8);
    UInt8 block[64];
    std::memset(block, 0, sizeof(block));
    // With up to 55 tail bytes the 0x80 marker lands at byte 59 at the latest, just before the
    // closing word at 60. For length 100 the tail is 36, the first word 800, the marker at byte 40
    // and the closing word 201.
    if (tail < 56)
    {
        WriteWord(block, bits);
        if (tail != 0)
            std::memcpy(block + 4, data + full, tail);
        block[4 + tail] = 0x80;
    }
    else
    {
        // A tail of 56 to 63 bytes leaves no room for both length words, so it fills a block of
        // its own and they go into a further, otherwise zero block.
        std::memcpy(block, data + full, tail);
        block[tail] = 0x80;
        TransformBlock(state, block);
        std::memset(block, 0, sizeof(block));
        WriteWord(block, bits);
    }
    WriteWord(block + 60, (bits >> 2) | 1);
    TransformBlock(state, block);
    for (int i = 0; i < 4; ++i)
        WriteWord(digest + i * 4, state[i]);
}

// The hash runs to `size`, not to the total in the header, so pass the container's exact size.
bool ShaderContainerChecksumMatches(const UInt8* bytes, size_t size)
{
    if (bytes == nullptr || size < kShaderContainerHeaderSize)
        return false;
    UInt8 digest[16];
    ComputeShaderContainerChecksum(bytes + 20, size - 20, digest);
    return std::memcmp(digest, bytes + 4, 16) == 0;
}

bool ReadShaderContainer(const void* bytes, size_t size, ShaderChunkList& chunks)
{
    chunks.clear();
    const UInt8* container = static_cast<const UInt8*>(bytes);
    size_t total = 0;
    UInt32 count = 0;
    if (!ContainerIsWellFormed(container, size, &total, &count) || !chunks.resize_uninitialized(count))
        return false;
    for (UInt32 i = 0; i < count; ++i)
        chunks[i] = container + ReadShaderWord(container + kShaderContainerHeaderSize + i * 4);
    return true;
}

const UInt8* FindShaderChunk(const void* bytes, size_t size, UInt32 tag)
{
    const UInt8* container = static_cast<const UInt8*>(bytes);
    size_t total = 0;
    UInt32 count = 0;
    if (!ContainerIsWellFormed(container, size, &total, &count))
        return nullptr;
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt8* chunk = container + ReadShaderWord(container + kShaderContainerHeaderSize + i * 4);
        if (ReadShaderWord(chunk) == tag)
            return chunk;
    }
    return nullptr;
}

// Reads without a check: the chunk must have its 8 header bytes. The result leaves those 8 out.
UInt32 GetShaderChunkDataSize(const UInt8* chunk) { return ReadShaderWord(chunk + 4); }

size_t GetShaderContainerSize(size_t count, const UInt8* const* chunks)
{
    size_t total = kShaderContainerHeaderSize;
    for (size_t i = 0; i < count; ++i)
        total += GetShaderChunkDataSize(chunks[i]) + kShaderChunkHeaderSize + 4;
    return total;
}

void WriteShaderContainer(size_t count, const UInt8* const* chunks, UInt8* destination, size_t totalSize)
{
    WriteWord(destination, kShaderContainerMagic);
    // Placeholder for the checksum, which the last step fills in. The hashed range starts at 20,
    // so the digest never feeds into itself.
    std::memset(destination + 4, 0, 16);
    WriteWord(destination + 20, 1);
    WriteWord(destination + 24, UInt32(totalSize));
    WriteWord(destination + 28, UInt32(count));
    // Chunks follow the table without gaps: with three of them the first starts at 32 + 12 = 44.
    size_t offset = kShaderContainerHeaderSize + count * 4;
    for (size_t i = 0; i < count; ++i)
    {
        WriteWord(destination + kShaderContainerHeaderSize + i * 4, UInt32(offset));
        const size_t chunkSize = GetShaderChunkDataSize(chunks[i]) + kShaderChunkHeaderSize;
        std::memcpy(destination + offset, chunks[i], chunkSize);
        offset += chunkSize;
    }
    ComputeShaderContainerChecksum(destination + 20, totalSize - 20, destination + 4);
}

// The chunks must not point into `bytes`, which is resized and overwritten while they are still
// being read.
bool WriteShaderContainerToArray(const UInt8* const* chunks, size_t count, dynamic_array<UInt8>& bytes)
{
    const size_t total = GetShaderContainerSize(count, chunks);
    if (!bytes.resize_uninitialized(total))
        return false;
    WriteShaderContainer(count, chunks, bytes.data(), total);
    return true;
}
