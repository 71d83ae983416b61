/*
 * Writes small records built on offset pointers into byte arrays and reads them back in native
 * order, in swapped order and through a type tree, then compares the results. BlobRoot brings
 * together a single pointee, two counted arrays, a static array and a vector, so one record passes
 * through each kind of transfer. Pointees and arrays are allocated in an arena, which has to
 * outlive the records that refer to it. Further tests pin down stream sizes, damaged counts,
 * distant pointer targets, missing members and the capping of a stored size.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/KinemoBlob.h"
#include "Tests/kinemo/KinemoRecordTestSupport.h"

namespace
{
struct BlobLeaf
{
    SInt32 m_Value = 7;
    static const char* GetTypeString() { return "BlobLeaf"; }
    template<class TF> void Transfer(TF& t) { t.Transfer(m_Value, "m_Value"); }
};

// Each count belongs with the offset pointer declared after it, and the two are handed to
// OffsetPtrArray as a pair. An offset pointer stores the distance from its own address, so moving
// the raw bytes of a record without its targets would make it point elsewhere.
struct BlobRoot
{
    OffsetPtr<BlobLeaf> m_Leaf;
    UInt32 m_Count = 0;
    OffsetPtr<float> m_Values;
    UInt32 m_XCount = 0;
    OffsetPtr<xform> m_Xforms;
    StaticArray<SInt32, 3> m_Fixed;
    float4 m_Vector;
    static const char* GetTypeString() { return "BlobRoot"; }
    // The order of these calls is the stream layout. The expected sizes and the byte offset used
    // for the damaged count depend on it. The two counts have no transfer of their own, as each
    // array streams its count ahead of its elements.
    template<class TF> void Transfer(TF& t)
    {
        TransferOffsetPtr(m_Leaf, "m_Leaf", t);
        TransferBlobArray(OffsetPtrArray<float>(m_Count, m_Values), "m_Values", t);
        TransferBlobArray(OffsetPtrArray<xform>(m_XCount, m_Xforms), "m_Xforms", t);
        TransferStaticArray(m_Fixed, "m_Fixed", t);
        t.Transfer(m_Vector, "m_Vector");
    }
};

// The root is not const because writing can change it: a null m_Leaf receives a default pointee.
template<bool kSwap>
ByteArray WriteBlob(BlobRoot& root, KinemoAllocator& allocator)
{
    return KinemoWriteRecord<kSwap>(root, allocator);
}

template<bool kSwap>
bool ReadBlob(BlobRoot& root, const ByteArray& data, KinemoAllocator& allocator)
{
    return KinemoReadRecord<kSwap>(root, data, allocator);
}

// m_Leaf stays null here, so writing a filled record also covers the null case. The floats 1.5, 3
// and 4.5 have exact binary forms, which lets the tests compare with equality.
void FillBlob(BlobRoot& root, KinemoAllocator& allocator)
{
    OffsetPtrArray<float>(root.m_Count, root.m_Values, &allocator).Resize(3);
    for (int i = 0; i < 3; ++i)
        root.m_Values[i] = 1.5f * float(i + 1);
    OffsetPtrArray<xform>(root.m_XCount, root.m_Xforms, &allocator).Resize(1);
    root.m_Xforms[0].t = float4(1, 2, 3, 0);
    root.m_Fixed[0] = 10; root.m_Fixed[1] = 20; root.m_Fixed[2] = 30;
    root.m_Vector = float4(4, 5, 6, 7);
}

// Record a needs a leaf and at least one xform, since both are read without a check. The rotation
// is compared with the default w of 1, so this suits only records whose xform rotation was left
// alone. A failed ASSERT leaves this helper but not the calling test.
void ExpectSameBlob(const BlobRoot& a, const BlobRoot& b)
{
    ASSERT_FALSE(b.m_Leaf.IsNull());
    EXPECT_EQ(a.m_Leaf->m_Value, b.m_Leaf->m_Value);
    ASSERT_EQ(a.m_Count, b.m_Count);
    for (UInt32 i = 0; i < a.m_Count; ++i)
        EXPECT_EQ(a.m_Values[i], b.m_Values[i]);
    ASSERT_EQ(a.m_XCount, b.m_XCount);
    EXPECT_EQ(b.m_Xforms[0].t.y, a.m_Xforms[0].t.y);
    EXPECT_EQ(b.m_Xforms[0].q.w, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.m_Fixed[i], b.m_Fixed[i]);
    EXPECT_EQ(b.m_Vector.w, a.m_Vector.w);
}
}

TEST(KinemoBlob, NativeAndSwappedReadsGiveTheWrittenRecord)
{
    KinemoBlockArenaAdapter arena(4096);
    BlobRoot written;
    FillBlob(written, arena);
    // Writing a null offset pointer writes and keeps a default pointee.
    const ByteArray native = WriteBlob<false>(written, arena);
    ASSERT_FALSE(written.m_Leaf.IsNull());
    EXPECT_EQ(written.m_Leaf->m_Value, 7);
    const ByteArray swapped = WriteBlob<true>(written, arena);
    // leaf 4 + (4 + 12) + (4 + 48) + (4 + 12) + 16
    EXPECT_EQ(native.size(), 104u);

    BlobRoot a, b;
    ASSERT_TRUE(ReadBlob<false>(a, native, arena));
    ASSERT_TRUE(ReadBlob<true>(b, swapped, arena));
    ExpectSameBlob(written, a);
    ExpectSameBlob(written, b);
}

TEST(KinemoBlob, EmptyArrayIsNullAndStreamsAsItsCount)
{
    KinemoBlockArenaAdapter arena(4096);
    BlobRoot root;
    root.m_Leaf.Set(KinemoNewRecords<BlobLeaf>(&arena, 1));
    const ByteArray data = WriteBlob<false>(root, arena);
    // The terms are the leaf's value, the two zero counts, the static array's count with its three
    // integers, and the vector: 44 bytes in all.
    EXPECT_EQ(data.size(), 4u + 4u + 4u + 16u + 16u);
    BlobRoot back;
    ASSERT_TRUE(ReadBlob<false>(back, data, arena));
    EXPECT_EQ(back.m_Count, 0u);
    EXPECT_TRUE(back.m_Values.IsNull());
}

TEST(KinemoBlob, SecondReadGivesFreshArraysInTheArena)
{
    KinemoBlockArenaAdapter arena(4096);
    BlobRoot written;
    FillBlob(written, arena);
    const ByteArray data = WriteBlob<false>(written, arena);
    BlobRoot root;
    ASSERT_TRUE(ReadBlob<false>(root, data, arena));
    float* first = root.m_Values.Get();
    BlobLeaf* leaf = root.m_Leaf.Get();
    ASSERT_TRUE(ReadBlob<false>(root, data, arena));
    // Every read that fills an array takes new arena space for it, so a pointer obtained earlier
    // keeps showing the earlier copy instead of following the record.
    EXPECT_NE(root.m_Values.Get(), first);
    EXPECT_EQ(root.m_Leaf.Get(), leaf); // pointees are reused in place
    EXPECT_EQ(first[2], 4.5f);          // the old copy stays in the arena
    EXPECT_EQ(root.m_Values[2], 4.5f);
}

TEST(KinemoBlob, DamagedCountsFailWithNothingAllocated)
{
    KinemoBlockArenaAdapter arena(64);
    BlobRoot written;
    FillBlob(written, arena);
    ByteArray data = WriteBlob<false>(written, arena);
    const UInt32 huge = 0x40000000u;
    // The leaf's value fills bytes 0 to 3, which puts this count at offset 4. Its 0x40000000
    // floats would need 2^32 bytes, a product that wraps to 0 in 32 bits, so a size check done in
    // that width would see an empty array.
    std::memcpy(&data[4], &huge, 4); // the float array's count
    BlobRoot root;
    const size_t blocks = arena.GetBlockCount();
    EXPECT_FALSE(ReadBlob<false>(root, data, arena));
    EXPECT_EQ(root.m_Count, 0u);
    EXPECT_TRUE(root.m_Values.IsNull());
    // An unchanged block count shows that the read did not make the arena grow for the claimed
    // elements.
    EXPECT_EQ(arena.GetBlockCount(), blocks);
}

TEST(KinemoBlob, StaticArraySurplusIsDiscardedInStep)
{
    KinemoBlockArenaAdapter arena(4096);
    ByteArray data;
    {
        StaticArray<SInt32, 5> wide;
        for (int i = 0; i < 5; ++i)
            wide[i] = i + 1;
        ByteArrayCacheWriter writer(data);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
        cache.InitWrite(writer);
        // The stream now holds the count 5, the integers 1 to 5 and then the float 9.
        TransferStaticArray(wide, "a", transfer);
        float after = 9.0f;
        transfer.Transfer(after, "after");
        ASSERT_TRUE(cache.CompleteWriting());
    }
    StaticArray<SInt32, 3> narrow;
    float after = 0.0f;
    ByteArrayCacheReader reader(data);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, data.size());
    // Only 1, 2 and 3 fit, yet 4 and 5 must still be consumed. If reading stopped after the third
    // element, the next transfer would take the bits of the integer 4 for the float.
    TransferStaticArray(narrow, "a", transfer);
    transfer.Transfer(after, "after");
    cache.End();
    EXPECT_EQ(narrow[2], 3);
    EXPECT_EQ(after, 9.0f);
}

TEST(KinemoBlob, OffsetPointerReachesAFarRegion)
{
    // Two regions more than 4 GiB apart; the pointer lives in one, its target in the other.
    const size_t page = 4096;
    char* low = static_cast<char*>(mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(low, MAP_FAILED);
    // The address is only a hint, 6 GiB above the first page, and without MAP_FIXED the kernel may
    // place the mapping elsewhere. That is why the real distance is measured afterwards and
    // accepted in either direction.
    char* hint = low + (size_t(6) << 30);
    char* far = static_cast<char*>(mmap(hint, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(far, MAP_FAILED);
    const std::ptrdiff_t distance = far - low;
    EXPECT_TRUE(distance > (std::ptrdiff_t(1) << 32) || distance < -(std::ptrdiff_t(1) << 32));
    OffsetPtr<float>* pointer = new (low) OffsetPtr<float>();
    float* target = reinterpret_cast<float*>(far + 64);
    *target = 2.5f;
    EXPECT_TRUE(pointer->Set(target));
    EXPECT_EQ(pointer->Get(), target);
    EXPECT_EQ(**pointer, 2.5f);
    // Near targets keep the second word 0, backward ones included.
    float* near = reinterpret_cast<float*>(low + 128);
    OffsetPtr<float>* back = new (low + 256) OffsetPtr<float>();
    EXPECT_TRUE(back->Set(near));
    UInt32 words[2];
    std::memcpy(words, back, 8);
    // The pointer sits at low + 256 and its target at low + 128, so the stored offset is -128. The
    // second word must be 0 even then, which means it is not the sign extension of the first; that
    // would be 0xFFFFFFFF.
    EXPECT_EQ(SInt32(words[0]), -128);
    EXPECT_EQ(words[1], 0u);
    munmap(far, page);
    munmap(low, page);
}

namespace
{
bool SafeReadBlob(BlobRoot& root, const TypeTree& stored, const ByteArray& data, KinemoAllocator& allocator)
{
    ByteArrayCacheReader reader(data);
    SafeBinaryRead transfer;
    // Transfer has no allocator parameter, so the allocator travels as user data and has to be set
    // before the record is transferred.
    transfer.SetUserData(&allocator);
    CachedReader& cache = transfer.Init(stored, 0, data.size(), 0);
    cache.InitRead(reader, 0, data.size());
    transfer.Transfer(root, "Base");
    const bool ok = !cache.IsOutOfBounds();
    cache.End();
    return ok;
}

// Looks at direct children only and returns null when no name matches. The result points into the
// given tree and is valid only as long as that tree is.
const TypeTree* BlobChild(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// A float4 as an older writer stored it: no "w".
struct BlobFloat3
{
    float x = 1.0f, y = 2.0f, z = 3.0f;
    // The type string equals that of the current four-component type, so the stored and current
    // nodes differ only in the absent w.
    static const char* GetTypeString() { return "float4"; }
    template<class TF> void Transfer(TF& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); }
};
struct BlobFloat3Holder
{
    BlobFloat3 m_Vector;
    static const char* GetTypeString() { return "BlobVectorHolder"; }
    template<class TF> void Transfer(TF& t) { t.Transfer(m_Vector, "m_Vector"); }
};
struct BlobFloat4Holder
{
    // Starting from 9 shows that w is actively set to 0 by the read; a w that was merely skipped
    // would still be 9.
    float4 m_Vector{9.0f, 9.0f, 9.0f, 9.0f};
    static const char* GetTypeString() { return "BlobVectorHolder"; }
    template<class TF> void Transfer(TF& t) { t.Transfer(m_Vector, "m_Vector"); }
};
}

TEST(KinemoBlob, TypeTreeNamesEachMemberKind)
{
    BlobRoot root;
    TypeTree tree;
    BuildTree(root, tree);
    const TypeTree* leaf = BlobChild(tree, "m_Leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->m_Type, "OffsetPtr");
    ASSERT_NE(BlobChild(*leaf, "data"), nullptr);
    EXPECT_EQ(BlobChild(*leaf, "data")->m_Type, "BlobLeaf");
    for (const char* name : {"m_Values", "m_Xforms"})
    {
        SCOPED_TRACE(name);
        const TypeTree* array = BlobChild(tree, name);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->m_Type, "vector");
        const TypeTree* inner = BlobChild(*array, "Array");
        ASSERT_NE(inner, nullptr);
        EXPECT_TRUE(inner->IsArray());
        EXPECT_NE(BlobChild(*inner, "data"), nullptr);
    }
    // The chained lookups dereference each result unchecked. They rely on the loop above, whose
    // ASSERTs end the test if m_Xforms or its Array node is absent.
    EXPECT_EQ(BlobChild(*BlobChild(*BlobChild(tree, "m_Xforms"), "Array"), "data")->m_Type, "xform");
    const TypeTree* fixed = BlobChild(tree, "m_Fixed");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->m_Type, "staticvector");
    ASSERT_NE(BlobChild(tree, "m_Vector"), nullptr);
    EXPECT_EQ(BlobChild(tree, "m_Vector")->m_Type, "float4");
}

TEST(KinemoBlob, SafeReadOfAFloat4WithoutWReadsWZero)
{
    BlobFloat3Holder old;
    TypeTree stored;
    BuildTree(old, stored);
    const ByteArray data = WriteValue<false>(old);
    EXPECT_EQ(data.size(), 12u);
    BlobFloat4Holder now;
    SafeReadValue(now, stored, data);
    EXPECT_EQ(now.m_Vector.x, 1.0f);
    EXPECT_EQ(now.m_Vector.y, 2.0f);
    EXPECT_EQ(now.m_Vector.z, 3.0f);
    EXPECT_EQ(now.m_Vector.w, 0.0f);
}

TEST(KinemoBlob, NativeSwappedAndSafeReadsGiveEqualRecords)
{
    KinemoBlockArenaAdapter arena(4096);
    BlobRoot written;
    FillBlob(written, arena);
    // Rotation and scale move away from their defaults here, so a member that a read left
    // untouched would show up in the comparison.
    written.m_Xforms[0].q = float4(0.5f, -0.5f, 0.5f, 0.5f);
    written.m_Xforms[0].s = float4(2.0f, 3.0f, 4.0f, 1.0f);
    const ByteArray native = WriteBlob<false>(written, arena);
    const ByteArray swapped = WriteBlob<true>(written, arena);
    TypeTree tree;
    BuildTree(written, tree);

    BlobRoot a, b, c;
    ASSERT_TRUE(ReadBlob<false>(a, native, arena));
    ASSERT_TRUE(ReadBlob<true>(b, swapped, arena));
    // The tree describes the layout of the native bytes, so this read gets the native array and
    // not the swapped one.
    ASSERT_TRUE(SafeReadBlob(c, tree, native, arena));
    for (const BlobRoot* r : {&a, &b, &c})
    {
        ASSERT_FALSE(r->m_Leaf.IsNull());
        EXPECT_EQ(r->m_Leaf->m_Value, written.m_Leaf->m_Value);
        ASSERT_EQ(r->m_Count, 3u);
        // Comparing bytes is stricter than comparing floats: it would also tell -0 from 0.
        EXPECT_EQ(std::memcmp(r->m_Values.Get(), written.m_Values.Get(), 3 * sizeof(float)), 0);
        ASSERT_EQ(r->m_XCount, 1u);
        EXPECT_EQ(std::memcmp(r->m_Xforms.Get(), written.m_Xforms.Get(), sizeof(xform)), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r->m_Fixed[i], written.m_Fixed[i]);
        EXPECT_EQ(std::memcmp(&r->m_Vector, &written.m_Vector, sizeof(float4)), 0);
    }
}

namespace
{
// An owner's stored blob size followed by a few bytes of blob, as a clip stores m_MuscleClipSize.
struct BlobSizedOwner
{
    UInt32 m_Size = 0;
    size_t m_Reserve = 0;
    static const char* GetTypeString() { return "BlobSizedOwner"; }
    template<class TF> void Transfer(TF& t)
    {
        t.Transfer(m_Size, "m_Size");
        // The hint is worked out from m_Size, so the size must be transferred first. When reading,
        // the hint would otherwise be based on the old value.
        m_Reserve = KinemoReserveSizeHint(t, m_Size);
    }
};
}

TEST(KinemoBlob, AStoredReserveSizeIsAHintCappedAtTheObjectsBytes)
{
    struct Case { UInt32 stored; size_t objectBytes; size_t reserve; };
    // A stored 12 in a 16-byte object stays 12, 17 is cut to 16, and 0xFFFFFFF0 in a 64-byte
    // object is cut to 64, so a damaged size cannot cause a huge reservation.
    const Case cases[] = {{0, 16, 0}, {12, 16, 12}, {16, 16, 16}, {17, 16, 16}, {0xFFFFFFF0u, 64, 64}};
    for (const Case& c : cases)
    {
        BlobSizedOwner owner;
        owner.m_Size = c.stored;
        ByteArray data = WriteValue<false>(owner);
        EXPECT_EQ(owner.m_Reserve, size_t(c.stored)) << "a writer takes the size as it stands";
        // The owner writes only the 4 bytes of its size; the array is then stretched to the object
        // size of the case. The cap counts the whole object, those 4 bytes included, which is why
        // 16 in a 16-byte object is kept.
        data.resize_initialized(c.objectBytes);
        BlobSizedOwner streamed;
        ReadValue<false>(streamed, data);
        EXPECT_EQ(streamed.m_Reserve, c.reserve) << c.stored;
        TypeTree tree;
        BuildTree(owner, tree);
        BlobSizedOwner safe;
        SafeReadValue(safe, tree, data);
        EXPECT_EQ(safe.m_Reserve, c.reserve) << c.stored;
    }
}
