// Packed bit vectors: the bit stream, integer, float and quaternion packing.
#include "Runtime/Filters/Mesh/PackedBitVector.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Appends items of up to 32 bits to a zeroed byte array, least-significant bit first.
class BitWriter
{
public:
    explicit BitWriter(UInt8* data) : m_Data(data) {}
    // Splits the value at byte boundaries. Writing 22 (binary 10110) in 5 bits at bit position 6
    // puts the low bits 10 into the top of the first byte and 101 into the bottom of the next. A
    // width of 0 writes nothing.
    void Write(UInt32 value, int bits)
    {
        for (int written = 0; written < bits;)
        {
            const int bitInByte = int(m_BitPos & 7);
            const int take = std::min(8 - bitInByte, bits - written);
            const UInt32 part = (value >> written) & ((1u << take) - 1u);
            // Bits are ORed in, so the neighbours already in this byte survive; this is why the
            // array must start zeroed.
            m_Data[m_BitPos >> 3] |= UInt8(part << bitInByte);
            written += take;
            m_BitPos += UInt64(take);
        }
    }

private:
    UInt8* m_Data;
    UInt64 m_BitPos = 0;
};

// The mirror of BitWriter, able to start at any bit. It does no bounds checking, so callers test
// IsValid() first.
class BitReader
{
public:
    BitReader(const UInt8* data, UInt64 bitPos) : m_Data(data), m_BitPos(bitPos) {}
    // A width of 0 returns 0 without touching the data, which lets vectors with no bytes be read.
    UInt32 Read(int bits)
    {
        UInt32 value = 0;
        for (int read = 0; read < bits;)
        {
            const int bitInByte = int(m_BitPos & 7);
            const int take = std::min(8 - bitInByte, bits - read);
            const UInt32 part = (UInt32(m_Data[m_BitPos >> 3]) >> bitInByte) & ((1u << take) - 1u);
            value |= part << read;
            read += take;
            m_BitPos += UInt64(take);
        }
        return value;
    }

private:
    const UInt8* m_Data;
    UInt64 m_BitPos;
};

// A width of 32 is handled apart because shifting a 32-bit value by 32 is undefined.
UInt32 BitMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// Rounds up to whole bytes: 3 items of 5 bits are 15 bits and take 2 bytes. The 64-bit arguments
// keep the product from wrapping for large counts.
UInt64 BytesFor(UInt64 items, UInt64 bits) { return (items * bits + 7) / 8; }

// Gives 0 for 0 and 3 for 5. Testing bits < 32 first prevents a shift by 32.
int SignificantBits(UInt32 value)
{
    int bits = 0;
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

// The largest value sets the width for all items: 1, 5, 3 need 3 bits each, 9 bits in total, so 2
// bytes. If all are 0, the width is 0 and no bytes are stored.
template<class T>
void PackIntsOf(PackedIntVector& vector, const T* values, UInt32 count)
{
    UInt32 largest = 0;
    for (UInt32 i = 0; i < count; ++i)
        largest = std::max<UInt32>(largest, values[i]);
    vector.m_NumItems = count;
    vector.m_BitSize = UInt8(SignificantBits(largest));
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(BytesFor(count, vector.m_BitSize)));
    BitWriter writer(vector.m_Data.data());
    for (UInt32 i = 0; i < count; ++i)
        writer.Write(values[i], vector.m_BitSize);
}

// An invalid vector leaves out untouched. Otherwise out must have room for m_NumItems values, and
// the 16-bit form keeps only the low 16 bits of each.
template<class T>
void UnpackIntsOf(const PackedIntVector& vector, T* out)
{
    if (!vector.IsValid())
        return;
    BitReader reader(vector.m_Data.data(), 0);
    for (UInt32 i = 0; i < vector.m_NumItems; ++i)
        out[i] = T(reader.Read(vector.m_BitSize));
}

// (value + 1) / 2 clamped to [0, 1], truncated to the bit width.
UInt32 QuantiseUnit(float value, int bits)
{
    // Maps -1..1 to 0..1. In 10 bits a value of 0 becomes 0.5 x 1023 = 511.5 and is stored as 511.
    float v = (value + 1.0f) * 0.5f;
    v = std::min(std::max(v, 0.0f), 1.0f);
    return UInt32(v * float(BitMask(bits)));
}

// The component after the dropped one, wrapping from 3 to 0, gets 9 bits and the others 10, so 3 +
// 9 + 10 + 10 fills exactly 32 bits.
int QuatComponentBits(int index, int dropped) { return index == ((dropped + 1) & 3) ? 9 : 10; }
}  // namespace

bool PackedIntVector::IsValid() const
{
    return m_BitSize <= 32 && UInt64(m_Data.size()) >= BytesFor(m_NumItems, m_BitSize);
}

bool PackedFloatVector::IsValid() const
{
    return m_BitSize <= 32 && UInt64(m_Data.size()) >= BytesFor(m_NumItems, m_BitSize);
}

bool PackedQuatVector::IsValid() const { return UInt64(m_Data.size()) >= UInt64(m_NumItems) * 4; }

void PackInts(PackedIntVector& vector, const UInt32* values, UInt32 count) { PackIntsOf(vector, values, count); }
void PackInts(PackedIntVector& vector, const UInt16* values, UInt32 count) { PackIntsOf(vector, values, count); }
void UnpackInts(const PackedIntVector& vector, UInt32* out) { UnpackIntsOf(vector, out); }
void UnpackInts(const PackedIntVector& vector, UInt16* out) { UnpackIntsOf(vector, out); }

// Makes one pass to find the range and a second to quantise each value as a fraction of it. The
// stride is in bytes, so one channel can be read out of interleaved vertices.
void PackFloats(PackedFloatVector& vector, const float* data, int itemCountInChunk, int chunkStride, int numChunks,
                int bitSize, bool adjustBitSize)
{
    const UInt8* bytes = reinterpret_cast<const UInt8*>(data);
    float minValue = std::numeric_limits<float>::infinity();
    float maxValue = -std::numeric_limits<float>::infinity();
    for (int k = 0; k < numChunks; ++k)
    {
        const float* chunk = reinterpret_cast<const float*>(bytes + size_t(k) * size_t(chunkStride));
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            // A NaN fails both comparisons and so does not affect the range; it is later packed as
            // 0.
            if (chunk[i] < minValue)
                minValue = chunk[i];
            if (chunk[i] > maxValue)
                maxValue = chunk[i];
        }
    }
    const UInt32 count = UInt32(std::max(0, itemCountInChunk) * std::max(0, numChunks));
    // Without any items the limits are still infinite, and their difference would be stored as the
    // range.
    if (count == 0)
        minValue = maxValue = 0;
    vector.m_Range = maxValue - minValue;
    vector.m_Start = minValue;
    if (adjustBitSize)
    {
        // With bitSize 8, a range of 3 has a base-2 logarithm of about 1.58, rounded up to 2,
        // giving 10 bits; a range of 0.2 gives 6.
        const float logRange = std::log(vector.m_Range);
        const float log2Range = logRange / 0.6931471805599453f;
        // A range of 0 has no finite logarithm: it needs no bits at all.
        const float adjusted = float(bitSize) + std::ceil(log2Range);
        // The clamp is done in floating point because converting an infinity to int is undefined.
        bitSize = std::isnan(adjusted) ? 0 : int(std::min(std::max(adjusted, 0.0f), 32.0f));
    }
    bitSize = std::min(std::max(bitSize, 0), 32);
    vector.m_NumItems = count;
    vector.m_BitSize = UInt8(bitSize);
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(BytesFor(count, UInt64(bitSize))));
    // For a range of 0 this is infinite, and 0 times infinity is NaN; the NaN test below turns
    // that into 0.
    const float scale = 1.0f / vector.m_Range;
    const UInt32 mask = BitMask(bitSize);
    const float maskFloat = float(mask);
    BitWriter writer(vector.m_Data.data());
    for (int k = 0; k < numChunks; ++k)
    {
        const float* chunk = reinterpret_cast<const float*>(bytes + size_t(k) * size_t(chunkStride));
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            float x = (chunk[i] - vector.m_Start) * scale;
            UInt32 q = 0;
            if (!std::isnan(x))
            {
                x = std::min(std::max(x, 0.0f), 1.0f);
                const float product = x * maskFloat;
                // 2^32 - 1 rounds up to 2^32 in single precision.
                q = product >= 4294967295.0f ? mask : UInt32(product);
            }
            writer.Write(q, bitSize);
        }
    }
}

void UnpackFloats(const PackedFloatVector& vector, float* out, int itemCountInChunk, int chunkStride, int startItem,
                  int numChunks)
{
    if (!vector.IsValid() || itemCountInChunk <= 0 || startItem < 0)
        return;
    // This default counts chunks over all items, regardless of startItem; the limit below trims
    // it.
    if (numChunks == -1)
        numChunks = int(vector.m_NumItems / UInt32(itemCountInChunk));
    // Nothing past the stored items is read.
    const UInt64 available = vector.m_NumItems > UInt32(startItem) ? vector.m_NumItems - UInt32(startItem) : 0;
    // Only whole chunks are read: with 10 items, startItem 4 and 4 items per chunk, 6 remain and 1
    // chunk is written.
    numChunks = int(std::min<UInt64>(UInt64(std::max(numChunks, 0)), available / UInt64(itemCountInChunk)));
    const int bits = vector.m_BitSize;
    const float scale = 1.0f / vector.m_Range;
    const float divisor = scale * float(BitMask(bits));
    // A bit size of 0 has a mask of 0, and the division below would be 0 / 0.
    const bool constant = bits == 0 || vector.m_Range == 0.0f;
    BitReader reader(vector.m_Data.data(), UInt64(startItem) * UInt64(bits));
    UInt8* bytes = reinterpret_cast<UInt8*>(out);
    for (int k = 0; k < numChunks; ++k)
    {
        float* chunk = reinterpret_cast<float*>(bytes + size_t(k) * size_t(chunkStride));
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            const UInt32 q = reader.Read(bits);
            chunk[i] = constant ? vector.m_Start : float(q) / divisor + vector.m_Start;
        }
    }
}

// Stores three components and rebuilds the fourth from unit length, so the input must be
// normalised: its length is not kept.
void PackQuats(PackedQuatVector& vector, const Quaternionf* values, UInt32 count)
{
    vector.m_NumItems = count;
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(count) * 4);
    BitWriter writer(vector.m_Data.data());
    for (UInt32 n = 0; n < count; ++n)
    {
        const Quaternionf& q = values[n];
        int dropped = 0;
        // Dropping the component of largest magnitude keeps the rebuilt value least sensitive to
        // rounding in the others. On a tie the lower index is dropped.
        for (int i = 1; i < 4; ++i)
            if (std::fabs(q[i]) > std::fabs(q[dropped]))
                dropped = i;
        writer.Write(UInt32(dropped) | (q[dropped] < 0 ? 4u : 0u), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == dropped)
                continue;
            const int bits = QuatComponentBits(i, dropped);
            writer.Write(QuantiseUnit(q[i], bits), bits);
        }
    }
}

void UnpackQuats(const PackedQuatVector& vector, Quaternionf* out)
{
    if (!vector.IsValid())
        return;
    BitReader reader(vector.m_Data.data(), 0);
    for (UInt32 n = 0; n < vector.m_NumItems; ++n)
    {
        // Fields must be read in the order and widths PackQuats used, as nothing in the stream
        // marks them.
        const UInt32 header = reader.Read(3);
        const int dropped = int(header & 3);
        Quaternionf& q = out[n];
        float sum = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (i == dropped)
                continue;
            const int bits = QuatComponentBits(i, dropped);
            // Undoes QuantiseUnit up to its truncation: a 0 stored in 10 bits as 511 returns as
            // 511 / 511.5 - 1, about -0.001.
            q[i] = float(reader.Read(bits)) / (float(BitMask(bits)) * 0.5f) - 1.0f;
            sum += q[i] * q[i];
        }
        // Rounding can push the sum slightly above 1; the clamp keeps the square root real.
        const float rest = std::sqrt(std::max(1.0f - sum, 0.0f));
        q[dropped] = (header & 4) ? -rest : rest;
    }
}
