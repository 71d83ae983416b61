/*
 * Feeds small structures through OffsetBlobWriter and compares the blob with sizes and offsets
 * worked out by hand. A structure's Transfer hands its fields to the writer, which places
 * pointed-to data behind the structure and stores in each pointer the distance from the pointer's
 * own position to its target. That is why several tests can cast the blob back to the source type
 * and read through it. Copy reduction and the running layout are modes set on the writer before
 * Transfer, and they change the expected sizes. Members, Transfer order and ComputeBlobSize of a
 * structure have to agree, or these reads land on the wrong bytes.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/TransferFunctions/OffsetBlobWriter.h"

namespace
{
// Small constant structures laid out as a blob with 8-byte pointers (target -2) matches
// their in-memory layout, so a blob can be read back in place.
struct alignas(16) Vec4
{
    float x, y, z, w;
    // The argument is the target's pointer size. It goes unused because the structure holds no
    // pointers, so its size is the same for 4-byte and 8-byte targets.
    static size_t ComputeBlobSize(size_t) { return 16; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
        t.Transfer(w, "w");
    }
};

struct Leaf
{
    SInt32 a;
    float b;
    static size_t ComputeBlobSize(size_t) { return 8; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
    }
};

struct Root
{
    UInt32 id;
    OffsetPtr<Leaf> leaf;
    UInt32 count;
    OffsetPtr<float> values;
    UInt32 count2;
    OffsetPtr<float> values2;
    UInt32 vecCount;
    OffsetPtr<Vec4> vecs;
    // Four 4-byte fields and four pointers: 4 * (4 + 8) = 48 with 8-byte pointers, 4 * (4 + 4) =
    // 32 with 4-byte ones. A new field has to be counted here as well as passed on in Transfer.
    static size_t ComputeBlobSize(size_t p) { return 4 * (4 + p); }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(id, "id");
        t.Transfer(leaf, "leaf");
        // OffsetPtrArray passes on the count and then the pointer, so count has no Transfer of its
        // own: the first test finds 3 at byte 12 and the array's offset at byte 16.
        t.Transfer(OffsetPtrArray<float>(count, values), "values");
        t.Transfer(OffsetPtrArray<float>(count2, values2), "values2");
        t.Transfer(OffsetPtrArray<Vec4>(vecCount, vecs), "vecs");
    }
};
// The pointers are 8 bytes long but only 4-aligned, which gives id 0, leaf 4, count 12, values 16,
// count2 24, values2 28, vecCount 36, vecs 40. With 8-aligned pointers leaf would start at 8, and
// a blob could no longer be read as a Root.
static_assert(sizeof(OffsetPtr<float>) == 8 && offsetof(Root, vecs) == 40, "in-memory layout of the fixture");

// Two holders whose arrays are equal: the second array's pointer points back at the first.
struct Holder
{
    UInt32 n;
    OffsetPtr<float> v;
    // This gives 4 + 8 = 12, but a Holder takes up 16 bytes in the blob, so its floats start 16
    // bytes after it.
    static size_t ComputeBlobSize(size_t p) { return 4 + p; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(OffsetPtrArray<float>(n, v), "v");
    }
};
struct Pair
{
    OffsetPtr<Holder> a, b;
    static size_t ComputeBlobSize(size_t p) { return 2 * p; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
    }
};

struct Arrays
{
    UInt32 n1;
    OffsetPtr<UInt32> first;
    UInt32 n2;
    OffsetPtr<UInt32> second;
    static size_t ComputeBlobSize(size_t p) { return 2 * (4 + p); }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(OffsetPtrArray<UInt32>(n1, first), "first");
        t.Transfer(OffsetPtrArray<UInt32>(n2, second), "second");
    }
};

// A pointer to a pointer placed right after a 4-byte array (not 16-aligned).
struct Chain
{
    UInt32 n;
    OffsetPtr<UInt32> a;
    OffsetPtr<OffsetPtr<Leaf> > pp;
    // With 8-byte pointers this is 4 + 16 = 20, which the blob rounds up to 32.
    static size_t ComputeBlobSize(size_t p) { return 4 + 2 * p; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(OffsetPtrArray<UInt32>(n, a), "a");
        t.Transfer(pp, "pp");
    }
};

// The source: every pointer into this one object.
struct Source
{
    Root root;
    Leaf leafData;
    float values[3];
    float values2[3];
    Vec4 vecData[2];

    // values and values2 have equal contents but are separate arrays, so a writer without copy
    // reduction stores both. Without the leaf its pointer is null, and all data behind the root
    // moves down.
    explicit Source(bool withLeaf = true)
        : root(), leafData{-7, 0.25f}, values{1.5f, 2.5f, 3.5f}, values2{1.5f, 2.5f, 3.5f},
          vecData{{1, 2, 3, 4}, {5, 6, 7, 8}}
    {
        // Four different bytes, so that a swapped byte order shows up in the comparison.
        root.id = 0xA1B2C3D4;
        root.leaf.Set(withLeaf ? &leafData : nullptr);
        root.count = 3;
        root.values.Set(values);
        root.count2 = 3;
        root.values2.Set(values2);
        root.vecCount = 2;
        root.vecs.Set(vecData);
    }
};

// Copies the word out, so position needs no alignment, and reads it in the machine's own byte
// order. The caller keeps position + 4 within the blob.
SInt32 WordAt(const OffsetBlobWriter::Blob& blob, size_t position)
{
    SInt32 v;
    std::memcpy(&v, blob.data() + position, 4);
    return v;
}

TEST(OffsetBlobWriter, LayoutWithDebugSlotsAndNullPointer)
{
    // Worked by hand: root 48 bytes (4 fields + 4 pointers of 8); leaf at 48 (16 with padding);
    // values at 64..76, values2 at 76..88, vecs at 96..128 (16-aligned).
    for (int withLeaf = 0; withLeaf < 2; ++withLeaf)
    {
        SCOPED_TRACE(withLeaf);
        Source source(withLeaf != 0);
        OffsetBlobWriter::Blob blob(kMemSerialization);
        OffsetBlobWriter writer(blob, 0, -2);
        EXPECT_EQ(8u, writer.GetPointerSize());
        writer.Transfer(source.root, "Base");
        // The leaf's 8 bytes take up 16. A null pointer adds no data, so values then start at 48,
        // values2 at 60 and vecs at 80, and the blob ends at 112 instead of 128.
        const size_t leafSpace = withLeaf ? 16 : 0;
        ASSERT_EQ(112u + leafSpace, blob.size());
        EXPECT_EQ(SInt32(0xA1B2C3D4), WordAt(blob, 0));
        // The leaf pointer sits at 4 and its target at 48, hence 48 - 4 = 44. Null is stored as 0.
        EXPECT_EQ(withLeaf ? 44 : 0, WordAt(blob, 4));
        EXPECT_EQ(3, WordAt(blob, 12));
        // The next three offsets are 64 - 16 = 48, 76 - 28 = 48 and 96 - 40 = 56 with the leaf,
        // and 32, 32 and 40 without it.
        EXPECT_EQ(SInt32(48 + leafSpace - 16), WordAt(blob, 16));
        EXPECT_EQ(SInt32(48 + leafSpace + 12 - 28), WordAt(blob, 28));
        EXPECT_EQ(SInt32((withLeaf ? 96 : 80) - 40), WordAt(blob, 40));
        // The offset fills only the first half of each 8-byte pointer. These are the second
        // halves, 4 bytes after the pointers at 4, 16, 28 and 40, and they have to be 0.
        for (size_t slot : {8, 20, 32, 44})
            EXPECT_EQ(0, WordAt(blob, slot)) << slot;
    }

    // A null pointer writes 0 and a record of 0xFFFFF three times, which copy reduction ignores.
    OffsetBlobWriter::Blob blob(kMemSerialization);
    OffsetBlobWriter writer(blob, 0, -2);
    writer.SetReduceCopies(true);
    writer.Push(16, nullptr, 16);
    // Filled with a nonzero value so that the 0 expected at this place must have been written by
    // WritePointer.
    std::memset(blob.data(), 0xEE, 4);
    const OffsetBlobWriter::PointerRecord record = writer.WritePointer(false, 4);
    EXPECT_EQ(0xFFFFFu, record.pointerPosition);
    EXPECT_EQ(0xFFFFFu, record.target);
    EXPECT_EQ(0xFFFFFu, record.sizeBeforeTarget);
    // Reduction is on, so a record taken for a real copy could cut bytes off the blob. The size
    // has to stay 16.
    writer.ReduceCopy(record, 4);
    EXPECT_EQ(0, WordAt(blob, 0));
    EXPECT_EQ(0, WordAt(blob, 4));
    EXPECT_EQ(16u, blob.size());
}

TEST(OffsetBlobWriter, SixtyFourBitOffsetsAndByteOrder)
{
    struct Case
    {
        SInt32 platform;
        UInt32 options;
        UInt8 expected[8];
        size_t bytes;
    };
    // The field bytes says how much WriteOffset may write. In the last row that is 4 although the
    // pointer size for -2 is 8: the second half is not touched by this call.
    const Case kCases[] = {
        {19, 0, {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}, 8},
        {19, 0x200, {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}, 8},
        {25, 0x200, {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}, 8},
        {5, 0x200, {0x11, 0x22, 0x33, 0x44}, 4},
        {-2, 0, {0x44, 0x33, 0x22, 0x11}, 4},
    };
    for (const Case& c : kCases)
    {
        // Puts both inputs into one number for the failure message: 19 with 0x200 shows as 19512,
        // -2 with 0 as -2000.
        SCOPED_TRACE(c.platform * 1000 + int(c.options));
        OffsetBlobWriter::Blob blob(kMemSerialization);
        OffsetBlobWriter writer(blob, c.options, c.platform);
        writer.Push(16, nullptr, 16);
        std::memset(blob.data(), 0xEE, 16);
        // With the other two arguments 0 the stored value is 0x11223344 itself, and the byte after
        // it must still hold the 0xEE fill.
        writer.WriteOffset(0, 0x11223344u, 0);
        EXPECT_EQ(0, std::memcmp(c.expected, blob.data(), c.bytes));
        EXPECT_EQ(0xEE, blob.data()[c.bytes]);
    }

    // A 64-bit target: every pointer 8 bytes, high word 0; big-endian values swapped.
    Source source;
    OffsetBlobWriter::Blob blob(kMemSerialization);
    OffsetBlobWriter writer(blob, 0x200, 19);
    EXPECT_EQ(8u, writer.GetPointerSize());
    writer.Transfer(source.root, "Base");
    const UInt8 id[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    EXPECT_EQ(0, std::memcmp(id, blob.data(), 4));
    // The distance is again 48 - 4 = 44. In big-endian order the high word comes first, so 44
    // lands in the last of the eight bytes.
    const UInt8 leafOffset[8] = {0, 0, 0, 0, 0, 0, 0, 44};
    EXPECT_EQ(0, std::memcmp(leafOffset, blob.data() + 4, 8));
}

TEST(OffsetBlobWriter, CopyReductionStoresEqualArraysOnce)
{
    struct PairSource
    {
        Pair pair;
        Holder holders[2];
        float values[2][3];
    } source = {};
    for (int i = 0; i < 2; ++i)
    {
        source.values[i][0] = 9.0f;
        source.values[i][1] = 8.0f;
        source.values[i][2] = 7.0f;
        source.holders[i].n = 3;
        source.holders[i].v.Set(source.values[i]);
    }
    source.pair.a.Set(&source.holders[0]);
    source.pair.b.Set(&source.holders[1]);

    OffsetBlobWriter::Blob plain(kMemSerialization);
    OffsetBlobWriter(plain, 0, -2).Transfer(source.pair, "Base");
    // Reduction is off unless asked for: b's floats are stored a second time at 64..76.
    EXPECT_EQ(76u, plain.size());

    // Pair 0..16, holder a 16..32 with its floats at 32..44, holder b 48..64; b's floats would
    // go to 64 but equal those at 32: b's pointer (at 52) gets 32 - 52.
    OffsetBlobWriter::Blob blob(kMemSerialization);
    OffsetBlobWriter writer(blob, 0, -2);
    // Has to be set before Transfer, because equal data is looked for while the blob is being
    // written.
    writer.SetReduceCopies(true);
    writer.Transfer(source.pair, "Base");
    ASSERT_EQ(64u, blob.size());
    // Holder a starts at 16, so its pointer is at 20 and its floats at 32 are 12 bytes ahead. The
    // offset below is negative, as a shared target lies before the pointer.
    EXPECT_EQ(12, WordAt(blob, 20));
    EXPECT_EQ(-20, WordAt(blob, 52));
    const Pair* read = reinterpret_cast<const Pair*>(blob.data());
    EXPECT_EQ(read->a->v.Get(), read->b->v.Get());
    EXPECT_EQ(7.0f, read->b->v[2]);
}

// A match that would run into the new copy is refused: the copy is cut off with the blob.
TEST(OffsetBlobWriter, CopyReductionRefusesOverlappingMatch)
{
    struct ArraysSource
    {
        Arrays arrays;
        UInt32 one[1];
        UInt32 two[2];
    } source = {};
    source.one[0] = 7;
    // Both elements equal the single one in the first array, so that the lone 7 followed by the
    // start of the new copy looks like [7, 7].
    source.two[0] = source.two[1] = 7;
    source.arrays.n1 = 1;
    source.arrays.first.Set(source.one);
    source.arrays.n2 = 2;
    source.arrays.second.Set(source.two);

    // Root 0..24 (rounded to 32), [7] at 32..36, [7, 7] at 36..44; 32..40 equals the new copy
    // but overlaps it.
    OffsetBlobWriter::Blob blob(kMemSerialization);
    OffsetBlobWriter writer(blob, 0, -2);
    writer.SetReduceCopies(true);
    writer.Transfer(source.arrays, "Base");
    // Had the match at 32 been taken, the blob would end at 36 while the second array needed the
    // bytes up to 40.
    ASSERT_EQ(44u, blob.size());
    const Arrays* read = reinterpret_cast<const Arrays*>(blob.data());
    const UInt8* end = blob.data() + blob.size();
    EXPECT_LE(reinterpret_cast<const UInt8*>(read->second.Get() + 2), end);
    EXPECT_EQ(7u, read->second[0]);
    EXPECT_EQ(7u, read->second[1]);
}

TEST(OffsetBlobWriter, BuiltBlobReadsBackAnywhere)
{
    Source source;
    size_t size = 0;
    // The caller owns the returned block and releases it with free_alloc_internal under the same
    // memory label; size receives its length in bytes.
    Root* blob = BuildConstantBlob(source.root, kMemSerialization, size);
    ASSERT_NE(nullptr, blob);
    // The size of the layout without reduction: both equal float arrays are stored. Sharing them
    // would put vecs at 80 and end the blob at 112.
    ASSERT_EQ(128u, size);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blob) % 16);

    // Moved to another address, the blob still reads the same.
    std::vector<UInt8> moved(size + 16);
    // Adds 1 to 16 bytes to reach a 16-byte boundary: 8 if the address ends in 8, 16 if it is
    // aligned already. The 16 spare bytes cover the largest step.
    UInt8* at = moved.data() + (16 - reinterpret_cast<uintptr_t>(moved.data()) % 16);
    std::memcpy(at, blob, size);
    // Released before the reads below, so they depend on the moved copy alone.
    free_alloc_internal(blob, kMemSerialization);
    const Root& r = *reinterpret_cast<const Root*>(at);
    EXPECT_EQ(source.root.id, r.id);
    EXPECT_EQ(-7, r.leaf->a);
    EXPECT_EQ(0.25f, r.leaf->b);
    ASSERT_EQ(3u, r.count);
    ASSERT_EQ(3u, r.count2);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(source.values[i], r.values[i]);
        EXPECT_EQ(source.values2[i], r.values2[i]);
    }
    ASSERT_EQ(2u, r.vecCount);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(r.vecs.Get()) % 16);
    EXPECT_EQ(0, std::memcmp(source.vecData, r.vecs.Get(), sizeof(source.vecData)));
    // The second address is one past the last vector, which is exactly at + 128, so the upper
    // bound has to be inclusive.
    for (const UInt8* p : {reinterpret_cast<const UInt8*>(r.leaf.Get()), reinterpret_cast<const UInt8*>(r.vecs.Get() + 2)})
        EXPECT_TRUE(p >= at && p <= at + size);
}
}

TEST(OffsetBlobWriter, PointerToPointerAfterUnalignedArray)
{
    struct ChainSource
    {
        Chain chain;
        UInt32 one[1];
        OffsetPtr<Leaf> inner;
        Leaf leaf;
    } source = {};
    source.one[0] = 5;
    source.leaf = Leaf{11, 2.0f};
    source.chain.n = 1;
    source.chain.a.Set(source.one);
    source.inner.Set(&source.leaf);
    source.chain.pp.Set(&source.inner);

    // Chain 0..32, [5] at 32..36, the inner pointer at 36..44, the leaf at 48..64.
    OffsetBlobWriter::Blob blob(kMemSerialization);
    OffsetBlobWriter(blob, 0, -2).Transfer(source.chain, "Base");
    ASSERT_EQ(64u, blob.size());
    // pp follows n at 0 and a at 4, so it sits at 12. The pointer it leads to is itself in the
    // blob, at 36, and holds its own distance to the leaf.
    EXPECT_EQ(36 - 12, WordAt(blob, 12));
    EXPECT_EQ(48 - 36, WordAt(blob, 36));
    const Chain* read = reinterpret_cast<const Chain*>(blob.data());
    EXPECT_EQ(5u, read->a[0]);
    EXPECT_EQ(11, (*read->pp)->a);
    EXPECT_EQ(2.0f, (*read->pp)->b);
}

namespace
{
// A structure whose fields need padding, with arrays of bools, of pointers and of 8-byte
// structures, and a shared count; it has no ComputeBlobSize: the running layout takes its size.
struct alignas(16) Padded
{
    OffsetPtr<Leaf> leaf;   // 0, then padding to the vector
    Vec4 v;                 // 16
    bool flag;              // 32, then padding
    UInt32 boolCount;       // 36
    OffsetPtr<bool> bools;  // 40
    UInt32 shared;          // 48
    OffsetPtr<OffsetPtr<Leaf> > leaves;  // 52
    OffsetPtr<Leaf> pairs;  // 60
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(leaf, "leaf");
        t.Transfer(v, "v");
        t.Transfer(flag, "flag");
        t.Transfer(OffsetPtrArray<bool>(boolCount, bools), "bools");
        t.Transfer(shared, "shared");
        // shared was written once by its own Transfer above. The two TransferArrayData calls use
        // it as their length and write just the pointers, unlike OffsetPtrArray, which also writes
        // its count.
        t.TransferArrayData(shared, leaves, "leaves");
        t.TransferArrayData(shared, pairs, "pairs");
    }
};
// These are the positions the running layout has to arrive at by itself. The last pointer ends at
// 68, which the 16-byte alignment rounds up to 80.
static_assert(offsetof(Padded, v) == 16 && offsetof(Padded, boolCount) == 36 && offsetof(Padded, pairs) == 60 && sizeof(Padded) == 80,
              "in-memory layout of the fixture");
}  // namespace

TEST(OffsetBlobWriter, TheRunningLayoutReproducesTheProcessStructuresSoTheBlobIsUsedInPlace)
{
    struct
    {
        Padded root;
        Leaf leaf{3, 0.5f};
        bool bools[3] = {true, false, true};
        Leaf pairs[2] = {{10, 1.0f}, {20, 2.0f}};
        OffsetPtr<Leaf> leaves[2];
    } source;
    // Has to run before the assignments below, since it overwrites the whole root.
    std::memset(static_cast<void*>(&source.root), 0xEE, sizeof(source.root));  // padding the copy must not carry
    source.root.leaf.Set(&source.leaf);
    source.root.v = Vec4{1, 2, 3, 4};
    source.root.flag = true;
    source.root.boolCount = 3;
    source.root.bools.Set(source.bools);
    source.root.shared = 2;
    source.root.leaves.Set(source.leaves);
    source.root.pairs.Set(source.pairs);
    // Points into the pairs array, yet the writer stores this target as a leaf of its own at 108,
    // apart from the pairs at 116. The null entry after it adds no leaf.
    source.leaves[0].Set(&source.pairs[1]);
    source.leaves[1].Set(nullptr);

    OffsetBlobWriter::Blob blob(kMemSerialization);
    OffsetBlobWriter writer(blob, 0, -2);
    writer.SetRunningLayout(true);
    writer.Transfer(source.root, "Base");
    // Root 0..80; the leaf 80..88; three bools 88..91; two pointers 92..108; the pointed-to
    // leaf 108..116; the two pairs 116..132.
    ASSERT_EQ(132u, blob.size());
    for (size_t padding : {8, 12, 33, 34, 35})
        EXPECT_EQ(0, blob[padding]) << padding;
    const Padded& read = *reinterpret_cast<const Padded*>(blob.data());
    EXPECT_EQ(80, reinterpret_cast<const UInt8*>(read.leaf.Get()) - blob.data());
    EXPECT_EQ(3, read.leaf->a);
    EXPECT_EQ(0, std::memcmp(&read.v, &source.root.v, sizeof(Vec4)));
    EXPECT_TRUE(read.flag);
    ASSERT_EQ(3u, read.boolCount);
    EXPECT_EQ(0, std::memcmp(read.bools.Get(), source.bools, 3));
    ASSERT_EQ(2u, read.shared);
    EXPECT_EQ(92, reinterpret_cast<const UInt8*>(read.leaves.Get()) - blob.data());
    EXPECT_EQ(20, read.leaves[0]->a);
    EXPECT_TRUE(read.leaves[1].IsNull());
    EXPECT_EQ(116, reinterpret_cast<const UInt8*>(read.pairs.Get()) - blob.data());
    EXPECT_EQ(10, read.pairs[0].a);
    EXPECT_EQ(2.0f, read.pairs[1].b);
}
