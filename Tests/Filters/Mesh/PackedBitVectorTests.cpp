// Packed bit vectors: bit widths and bytes of packed runs, what unpacking gives back, the
// stored form and vectors whose counts disagree with their bytes.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Filters/Mesh/PackedBitVector.h"
#include "Tests/Filters/Mesh/MeshTestSupport.h"

namespace
{
std::vector<UInt8> Bytes(const dynamic_array<UInt8>& data) { return std::vector<UInt8>(data.begin(), data.end()); }
}  // namespace

TEST(PackedBitVector, IntsTakeTheWidthOfTheLargestValue)
{
    struct Case
    {
        std::vector<UInt32> values;
        int bitSize;
        std::vector<UInt8> bytes;  // empty: not compared
    };
    const Case cases[] = {
        { { 0, 0, 0 }, 0, {} },
        { { 5, 1, 7 }, 3, { 0xCD, 0x01 } },  // 101 001 111 from bit 0
        { { 1 }, 1, { 0x01 } },
        { { 255, 256 }, 9, { 0xFF, 0x00, 0x02 } },
        { { 0x200000 }, 22, {} },
        { { 0xFFFFFFFF, 7 }, 32, { 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00 } },
    };
    for (const Case& c : cases)
    {
        PackedIntVector v;
        PackInts(v, c.values.data(), UInt32(c.values.size()));
        EXPECT_EQ(c.values.size(), v.m_NumItems);
        EXPECT_EQ(c.bitSize, v.m_BitSize) << c.values[0];
        EXPECT_EQ((c.values.size() * c.bitSize + 7) / 8, v.m_Data.size()) << c.values[0];
        if (!c.bytes.empty())
        {
            EXPECT_EQ(c.bytes, Bytes(v.m_Data)) << c.values[0];
        }
        std::vector<UInt32> back(c.values.size(), 99);
        UnpackInts(v, back.data());
        EXPECT_EQ(c.values, back);
    }
    const UInt16 shorts[3] = { 3, 0, 65535 };
    PackedIntVector v;
    PackInts(v, shorts, 3);
    EXPECT_EQ(16, v.m_BitSize);
    UInt16 back[3] = {};
    UnpackInts(v, back);
    EXPECT_EQ(65535, back[2]);
}

TEST(PackedBitVector, FloatsQuantiseOverTheirRange)
{
    const float values[3] = { 0, 0.5f, 1 };
    PackedFloatVector v;
    PackFloats(v, values, 1, 4, 3, 8, false);
    EXPECT_EQ(3u, v.m_NumItems);
    EXPECT_EQ(1.0f, v.m_Range);
    EXPECT_EQ(0.0f, v.m_Start);
    EXPECT_EQ((std::vector<UInt8>{ 0, 127, 255 }), Bytes(v.m_Data));  // 0.5 x 255 = 127.5 truncated
    float back[3];
    UnpackFloats(v, back, 1, 4);
    EXPECT_EQ(0.0f, back[0]);
    EXPECT_NEAR(127.0f / 255.0f, back[1], 1e-6);
    EXPECT_EQ(1.0f, back[2]);

    // A constant run: range 0, every item 0, each comes back as the start.
    const float constant[3] = { 2, 2, 2 };
    PackFloats(v, constant, 1, 4, 3, 8, false);
    EXPECT_EQ(0.0f, v.m_Range);
    EXPECT_EQ((std::vector<UInt8>{ 0, 0, 0 }), Bytes(v.m_Data));
    UnpackFloats(v, back, 1, 4);
    EXPECT_EQ(2.0f, back[0]);
    EXPECT_EQ(2.0f, back[2]);
}

TEST(PackedBitVector, AdjustedWidthsStayWithinZeroToThirtyTwo)
{
    struct Case
    {
        float low, high;
        int bitSize;
        int adjusted;
    };
    const Case cases[] = {
        { 0, 1, 10, 10 },          // log2(1) = 0
        { -2, 2, 10, 12 },         // range 4
        { 0, 3, 8, 10 },           // ceil(log2 3) = 2
        { 0, 65536, 20, 32 },      // 20 + 16 capped
        { 0, 1.0f / 4096, 8, 0 },  // 8 - 12 kept at 0
        { 5, 5, 8, 0 },            // range 0
    };
    for (const Case& c : cases)
    {
        const float values[2] = { c.low, c.high };
        PackedFloatVector v;
        PackFloats(v, values, 1, 4, 2, c.bitSize, true);
        EXPECT_EQ(c.adjusted, v.m_BitSize) << c.high - c.low;
        EXPECT_EQ((2u * c.adjusted + 7) / 8, v.m_Data.size());
        float back[2];
        UnpackFloats(v, back, 1, 4);
        if (c.adjusted == 0)
        {
            EXPECT_EQ(c.low, back[1]);  // a bit size of 0 decodes as the start
        }
        else
        {
            EXPECT_FLOAT_EQ(c.high, back[1]);
        }
    }
    // At 32 bits the largest value packs to the all-ones item.
    const float wide[2] = { 0, 65536 };
    PackedFloatVector v;
    PackFloats(v, wide, 1, 4, 2, 20, true);
    EXPECT_EQ((std::vector<UInt8>{ 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }), Bytes(v.m_Data));
}

TEST(PackedBitVector, FloatChunksFollowTheStride)
{
    // Two-float chunks 12 bytes apart; the third float of each chunk is not packed.
    const float data[6] = { 0, 4, -1, 2, 1, -1 };
    PackedFloatVector v;
    PackFloats(v, data, 2, 12, 2, 16, false);
    EXPECT_EQ(4u, v.m_NumItems);
    EXPECT_EQ(4.0f, v.m_Range);
    float out[6] = { 9, 9, 9, 9, 9, 9 };
    UnpackFloats(v, out, 2, 12);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(4.0f, out[1]);
    EXPECT_EQ(9.0f, out[2]);
    EXPECT_NEAR(32767.0f * 4 / 65535, out[3], 1e-6);  // 0.5 x 65535 truncated
    EXPECT_NEAR(1.0f, out[4], 1e-4);
    // From item 2, one chunk.
    float tail[2] = {};
    UnpackFloats(v, tail, 2, 8, 2, 1);
    EXPECT_NEAR(32767.0f * 4 / 65535, tail[0], 1e-6);
}

TEST(PackedBitVector, QuaternionsDropTheLargestComponent)
{
    const Quaternionf q[3] = { Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Quaternionf(0.5f, -0.5f, 0.5f, -0.5f) };
    PackedQuatVector v;
    PackQuats(v, q, 3);
    ASSERT_EQ(12u, v.m_Data.size());
    UInt32 first = 0, second = 0, third = 0;
    std::memcpy(&first, v.m_Data.data(), 4);
    std::memcpy(&second, v.m_Data.data() + 4, 4);
    std::memcpy(&third, v.m_Data.data() + 8, 4);
    // Header 3; x (index (3 + 1) mod 4) in 9 bits: 0.5 x 511; y, z in 10 bits: 0.5 x 1023.
    EXPECT_EQ(3u, first & 7);
    EXPECT_EQ(255u, (first >> 3) & 0x1FF);
    EXPECT_EQ(511u, (first >> 12) & 0x3FF);
    EXPECT_EQ(511u, (first >> 22) & 0x3FF);
    EXPECT_EQ(7u, second & 7);
    EXPECT_EQ(0u, third & 7);  // equal magnitudes: the lowest index is dropped, x positive
    Quaternionf back[3];
    UnpackQuats(v, back);
    EXPECT_NEAR(-0.002f, back[0].x, 1e-4);
    EXPECT_NEAR(-0.001f, back[0].y, 1e-4);
    EXPECT_NEAR(1.0f, back[0].w, 1e-5);
    EXPECT_NEAR(-1.0f, back[1].w, 1e-5);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[2][i], back[2][i], 5e-3) << i;  // the rebuilt x gathers the others' rounding
}

TEST(PackedBitVector, StoredFormsAndInconsistentVectors)
{
    PackedFloatVector f;
    const float values[2] = { 1, 3 };
    PackFloats(f, values, 1, 4, 2, 4, false);
    // Items, range, start, the byte array (padded), the bit size (padded).
    ByteBuilder expected;
    expected.U32(2).F32(2).F32(1).U32(1).U8(0xF0).Pad().U8(4).Pad();
    const ByteArray written = WriteValue<false>(f);
    EXPECT_EQ(std::vector<UInt8>(expected.bytes.begin(), expected.bytes.end()),
              std::vector<UInt8>(written.begin(), written.end()));
    PackedFloatVector read;
    EXPECT_EQ(written.size(), ReadValue<false>(read, written));
    EXPECT_EQ(2.0f, read.m_Range);
    EXPECT_EQ(4, read.m_BitSize);
    // The byte-swapping forms swap the numbers and keep the bit stream.
    const ByteArray big = WriteValue<true>(f);
    EXPECT_EQ(0x40, big[4]);  // 2.0f big-endian
    EXPECT_EQ(0xF0, big[16]);
    PackedFloatVector swapped;
    ReadValue<true>(swapped, big);
    EXPECT_EQ(2u, swapped.m_NumItems);
    EXPECT_EQ(1.0f, swapped.m_Start);
    EXPECT_EQ(Bytes(f.m_Data), Bytes(swapped.m_Data));

    TypeTree tree;
    PackedQuatVector quats;
    BuildTree(quats, tree);
    EXPECT_EQ("PackedBitVector", std::string(tree.m_Type.c_str()));

    // Counts the bytes cannot hold, in 64 bits, and widths above 32 are refused; nothing is unpacked.
    PackedIntVector ints;
    ints.m_NumItems = 0x20000001u;
    ints.m_BitSize = 32;
    ints.m_Data.resize_initialized(4);
    EXPECT_FALSE(ints.IsValid());
    UInt32 out = 77;
    UnpackInts(ints, &out);
    EXPECT_EQ(77u, out);
    ints.m_NumItems = 1;
    ints.m_BitSize = 33;
    EXPECT_FALSE(ints.IsValid());
    ints.m_BitSize = 32;
    EXPECT_TRUE(ints.IsValid());
    quats.m_NumItems = 2;
    quats.m_Data.resize_initialized(7);
    EXPECT_FALSE(quats.IsValid());
    // A float read past the stored items stops at them.
    float floats[4] = { 5, 5, 5, 5 };
    UnpackFloats(f, floats, 1, 4, 1, 3);
    EXPECT_EQ(3.0f, floats[0]);
    EXPECT_EQ(5.0f, floats[1]);
}
