// Streamed reading and writing: exact bytes of every field kind in both byte
// orders, out-of-bounds reads, refused element counts and resource images.
#include <cstring>
#include <map>
#include <cstdio>
#include "PlatformDependent/Win/File.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace StreamedBinaryReadTests
{

namespace
{
// Two bytes with no Align of its own. As the last field of AllFields it leaves the stream at a
// length that is not a multiple of four.
struct Inner
{
    static const char* GetTypeString() { return "Inner"; }
    short a = 0;
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); }
    bool operator==(const Inner& o) const { return a == o.a; }
};

// One field of each kind under test. The order of the Transfer calls, with the two Align calls, is
// the stream layout, so a change here needs the same change in ExpectedAllFields.
struct AllFields
{
    static const char* GetTypeString() { return "AllFields"; }
    unsigned short u16 = 0;
    bool flag = false;
    unsigned char u8 = 0;
    signed char s8 = 0;
    char c = 0;
    short s16 = 0;
    int s32 = 0;
    unsigned int u32 = 0;
    float f = 0;
    double d = 0;
    unsigned long long u64 = 0;
    long long s64 = 0;
    EngineString name;
    std::vector<int> ints;
    std::vector<unsigned char> bytes;
    std::vector<EngineString> strings;
    dynamic_array<unsigned char> blob;
    std::map<int, EngineString> table;
    PPtr<Object> ref;
    Inner inner;

    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(u16, "u16");
        t.Transfer(flag, "flag");
        // u16 and flag take 3 bytes, so one padding byte brings the stream to offset 4.
        t.Align();
        t.Transfer(u8, "u8");
        t.Transfer(s8, "s8");
        t.Transfer(c, "c");
        t.Transfer(s16, "s16");
        // The five bytes since offset 4 end at 9 and are padded to 12. Within them s16 starts at
        // the odd offset 7, because fields are packed until Align is called.
        t.Align();
        t.Transfer(s32, "s32");
        t.Transfer(u32, "u32");
        t.Transfer(f, "f");
        t.Transfer(d, "d");
        t.Transfer(u64, "u64");
        t.Transfer(s64, "s64");
        t.Transfer(name, "name");
        t.Transfer(ints, "ints");
        t.Transfer(bytes, "bytes");
        t.Transfer(strings, "strings");
        t.Transfer(blob, "blob");
        t.Transfer(table, "table");
        t.Transfer(ref, "ref");
        t.Transfer(inner, "inner");
    }
};

// Negative values show that sign bits survive, and values with differing bytes, such as 0x1234 and
// 0x0102030405060708, make a wrong byte order visible.
AllFields MakeAllFields()
{
    AllFields v;
    v.u16 = 0x1234;
    v.flag = true;
    v.u8 = 0xAB;
    v.s8 = -2;
    v.c = 'x';
    v.s16 = -3;
    v.s32 = -5;
    v.u32 = 0xDEADBEEF;
    v.f = 1.5f;
    v.d = -2.25;
    v.u64 = 0x0102030405060708ULL;
    v.s64 = -7;
    v.name = "hello";
    v.ints = {1, -1};
    v.bytes = {9, 8};
    v.strings = {"ab", "c"};
    v.blob.push_back(7);
    v.table[3] = "z";
    v.ref = PPtr<Object>(42);
    v.inner.a = 0x0506;
    return v;
}

// The expected stream, built by hand from the layout rules.
struct ByteBuilder
{
    bool big;
    std::vector<unsigned char> out;
    // Appends the low n bytes of v, highest first when big is set. U(0x1234, 2) gives 12 34 when
    // big and 34 12 otherwise; a negative value is passed as its two's complement pattern.
    void U(unsigned long long v, int n)
    {
        for (int i = 0; i < n; ++i)
            out.push_back((unsigned char)(big ? v >> (8 * (n - 1 - i)) : v >> (8 * i)));
    }
    // Pads to a multiple of four counted from the start of the stream, and adds nothing when the
    // length is already one.
    void Pad() { while (out.size() % 4) out.push_back(0); }
    // A string is a 4-byte length without terminator, its characters, then padding: "hello" takes
    // 4 + 5 + 3 = 12 bytes.
    void Str(const char* s) { U(std::strlen(s), 4); for (const char* p = s; *p; ++p) out.push_back((unsigned char)*p); Pad(); }
};

// Mirrors AllFields::Transfer field by field with the values of MakeAllFields, 134 bytes in total.
// It is written by hand instead of with the writer, so that a mistake shared by writer and reader
// still shows up.
std::vector<unsigned char> ExpectedAllFields(bool big)
{
    ByteBuilder b{big, {}};
    b.U(0x1234, 2); b.U(1, 1); b.Pad();
    b.U(0xAB, 1); b.U(0xFE, 1); b.U('x', 1); b.U(0xFFFD, 2); b.Pad();
    // 1.5f has the bit pattern 0x3FC00000, and -2.25 on the next line is 0xC002000000000000.
    b.U(0xFFFFFFFB, 4); b.U(0xDEADBEEF, 4); b.U(0x3FC00000, 4);
    b.U(0xC002000000000000ULL, 8); b.U(0x0102030405060708ULL, 8); b.U(0xFFFFFFFFFFFFFFF9ULL, 8);
    b.Str("hello");
    b.U(2, 4); b.U(1, 4); b.U(0xFFFFFFFF, 4);
    // Byte elements are packed and padded once after the last one: 4 + 2 + 2 bytes. The strings
    // below each carry their own padding instead.
    b.U(2, 4); b.U(9, 1); b.U(8, 1); b.Pad();
    b.U(2, 4); b.Str("ab"); b.Str("c");
    b.U(1, 4); b.U(7, 1); b.Pad();
    // A map is stored like an array of pairs: the count, then key and value for its single entry.
    b.U(1, 4); b.U(3, 4); b.Str("z");
    // A reference takes 8 bytes, the ID followed by a zero word, although only the ID is set in
    // MakeAllFields.
    b.U(42, 4); b.U(0, 4);
    b.U(0x0506, 2);
    return b.out;
}

// kSwap doubles as the big-endian choice for the expected bytes, which holds on a little-endian
// host. The bytes are compared before reading back, so a failure tells whether the writer or the
// reader is wrong.
template<bool kSwap>
void CheckRoundTrip()
{
    AllFields v = MakeAllFields();
    ByteArray data = WriteValue<kSwap>(v);
    EXPECT_EQ(Bytes(data), ExpectedAllFields(kSwap));

    AllFields r;
    // ReadValue returns the end position; equality with the size shows that the reader consumed
    // exactly what was written.
    EXPECT_EQ(ReadValue<kSwap>(r, data), data.size());
    EXPECT_EQ(r.u16, v.u16); EXPECT_EQ(r.flag, v.flag); EXPECT_EQ(r.u8, v.u8); EXPECT_EQ(r.s8, v.s8);
    EXPECT_EQ(r.c, v.c); EXPECT_EQ(r.s16, v.s16); EXPECT_EQ(r.s32, v.s32); EXPECT_EQ(r.u32, v.u32);
    EXPECT_EQ(r.f, v.f); EXPECT_EQ(r.d, v.d); EXPECT_EQ(r.u64, v.u64); EXPECT_EQ(r.s64, v.s64);
    EXPECT_EQ(r.name, v.name); EXPECT_EQ(r.ints, v.ints); EXPECT_EQ(r.bytes, v.bytes); EXPECT_EQ(r.strings, v.strings);
    // The size has to be asserted before indexing, since a failed ASSERT leaves this helper before
    // r.blob[0] is touched.
    ASSERT_EQ(r.blob.size(), 1u); EXPECT_EQ(r.blob[0], 7);
    EXPECT_EQ(r.table, v.table); EXPECT_EQ(r.ref.GetInstanceID(), 42); EXPECT_EQ(r.inner, v.inner);
}

// The non-zero defaults make both fields visible in the output: FF FF for the short and 1 for the
// bool.
struct ShortAndBool
{
    static const char* GetTypeString() { return "ShortAndBool"; }
    unsigned short a = 0xFFFF;
    bool b = true;
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); t.Transfer(b, "b"); }
};

struct OneString
{
    static const char* GetTypeString() { return "OneString"; }
    EngineString s;
    template<class T> void Transfer(T& t) { t.Transfer(s, "s"); }
};

struct TwoInts
{
    static const char* GetTypeString() { return "TwoInts"; }
    int a = 0, b = 0;
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); t.Transfer(b, "b"); }
};

struct IntVector
{
    static const char* GetTypeString() { return "IntVector"; }
    std::vector<int> v;
    template<class T> void Transfer(T& t) { t.Transfer(v, "v"); }
};
}

namespace
{
struct Ref
{
    PPtr<Object> p;
    template<class T> void Transfer(T& t) { t.Transfer(p, "p"); }
};
// BeginResourceImage makes the array that follows come from the resource image: the main stream
// then holds just a count and an offset, not the elements.
struct Blob
{
    dynamic_array<unsigned char> a;
    template<class T> void Transfer(T& t) { t.BeginResourceImage(kResourceImage); t.Transfer(a, "a"); }
};
}

TEST(StreamedBinaryRead, RoundTripsEveryFieldKindWithExactBytes)
{
    CheckRoundTrip<false>();
    CheckRoundTrip<true>();
}

TEST(StreamedBinaryRead, LayoutRulesForStringsSmallFieldsAndNullPointers)
{
    OneString s;
    s.s = "abcde";
    // An Array's padding counts toward the stream: 4 + 5 characters are filled up to 12 bytes. The
    // empty string below is a bare zero count, already aligned.
    EXPECT_EQ(Bytes(WriteValue<false>(s)), (std::vector<unsigned char>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}));
    s.s.clear();
    EXPECT_EQ(Bytes(WriteValue<false>(s)), (std::vector<unsigned char>{0, 0, 0, 0}));

    ShortAndBool sb;
    // Without an Align call nothing is padded, so the stream stops at 3 bytes.
    EXPECT_EQ(Bytes(WriteValue<false>(sb)), (std::vector<unsigned char>{0xFF, 0xFF, 1}));

    // A null pointer converted through file identifiers: (0, 0), read back as 0.
    Ref ref;
    ByteArray data = WriteValue<false>(ref, kTransferFileIDs);
    EXPECT_EQ(Bytes(data), std::vector<unsigned char>(8, 0));
    // A non-zero ID is set first, so that the 0 found afterwards must come from the read.
    ref.p = PPtr<Object>(5);
    ReadValue<false>(ref, data, kTransferFileIDs);
    EXPECT_EQ(ref.p.GetInstanceID(), 0);
}

TEST(StreamedBinaryRead, BigEndianCountIsSwapped)
{
    ByteArray data;
    // The count is swapped as well as the elements. Read in the other order, 0, 0, 0, 2 would be
    // 0x02000000 elements and would not fit in the data.
    const unsigned char bytes[] = {0, 0, 0, 2, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFE};
    data.assign(bytes, bytes + sizeof(bytes));
    IntVector v;
    EXPECT_EQ(ReadValue<true>(v, data), sizeof(bytes));
    EXPECT_EQ(v.v, (std::vector<int>{7, -2}));
}

TEST(StreamedBinaryRead, OverLongReadIsReportedOnceThenDeliversZeros)
{
    ByteArray data;
    const unsigned char bytes[] = {1, 0, 0, 0, 2, 0};
    data.assign(bytes, bytes + sizeof(bytes));
    TwoInts v;
    // The second int needs bytes 4 to 7 but only 4 and 5 exist. Presetting 99 proves that the
    // reader stores a zero, not a value made of the two bytes left; the position still advances to
    // 8.
    v.b = 99;
    LogCapture log;
    const size_t end = ReadValue<false>(v, data);
    const std::string text = log.Take();
    EXPECT_EQ(v.a, 1);
    EXPECT_EQ(v.b, 0);
    EXPECT_EQ(end, 8u);
    const char* kExpected = "The file 'ByteArrayCacheReader' is corrupted! Remove it and launch vorna again!\n[Position out of bounds! 8 > 6]";
    ASSERT_NE(text.find(kExpected), std::string::npos) << text;
    // The search resumes behind the first message, so a second report would be found.
    EXPECT_EQ(text.find("corrupted", text.find(kExpected) + std::strlen(kExpected)), std::string::npos) << "reported once: " << text;
}

TEST(StreamedBinaryRead, RefusesElementCountsTheDataCannotHold)
{
    struct Case { int count; const char* what; };
    // Behind the 4-byte count lie 8 bytes, room for two ints. Three would need 12, and 0x7FFFFFFF
    // ints would overflow a 32-bit byte size.
    const Case cases[] = {{-1, "negative"}, {3, "three ints in 8 bytes"}, {0x7FFFFFFF, "huge"}};
    for (const Case& c : cases)
    {
        ByteArray data;
        data.resize(12);
        std::memcpy(data.data(), &c.count, 4);
        IntVector v;
        // The old content is the witness: a refused count must neither clear nor resize the
        // container.
        v.v = {5};
        LogCapture log;
        ReadValue<false>(v, data);
        const std::string text = log.Take();
        EXPECT_NE(text.find("is corrupted! Remove it and launch vorna again!"), std::string::npos) << c.what;
        EXPECT_EQ(v.v, std::vector<int>{5}) << c.what << ": the container is left alone";
    }
    // Exactly enough bytes is accepted.
    ByteArray data;
    // The boundary case: 2 * 4 bytes is exactly what remains after the count.
    const unsigned char ok[] = {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    data.assign(ok, ok + sizeof(ok));
    IntVector v;
    ReadValue<false>(v, data);
    EXPECT_EQ(v.v, (std::vector<int>{1, 2}));
}

TEST(StreamedBinaryRead, ValueStraddlingTwoBlocksIsAssembled)
{
    ByteArray data;
    data.resize(260);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)i;
    ByteArrayCacheReader source(data);
    CachedReader reader;
    reader.InitRead(source, 0, data.size());
    // Reads offsets 254 to 257. The fill wraps at 256, so the bytes are FE FF 00 01, which is
    // 0x0100FFFE in little-endian order.
    reader.SetPosition(254);
    unsigned int v = 0;
    reader.Read(v);
    EXPECT_EQ(v, 0x0100FFFEu);
    EXPECT_EQ(reader.End(), 258u);
}

TEST(StreamedBinaryRead, ResourceImageViewsAreCheckedAndNotOwned)
{
    TempFolder folder;
    const EngineString pathString = folder.Sub("resource_image.bin");
    const char* path = pathString.c_str();
    {
        File f;
        ASSERT_TRUE(f.Open(path, kWritePermission));
        // Byte i holds i, so the first element of a view tells at which offset it starts.
        const unsigned char bytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        f.Write(bytes, 16);
        f.Close();
    }
    ResourceImage image(path, true);
    ResourceImageGroup group;
    group.resourceImages[kResourceImage] = &image;

    struct Case { int count, offset; bool valid; };
    // Against 16 bytes, offset 10 plus 4 ends at 14 and fits, while 13 plus 4 ends at 17. The last
    // case would overflow a signed int if count and offset were simply added.
    const Case cases[] = {{4, 10, true}, {4, 13, false}, {-1, 0, false}, {1, 0x7FFFFFFF, false}};
    for (const Case& c : cases)
    {
        ByteArray data;
        data.resize(8);
        std::memcpy(data.data(), &c.count, 4);
        std::memcpy(data.data() + 4, &c.offset, 4);
        ByteArrayCacheReader source(data);
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(source, 0, data.size());
        // The images are attached after InitRead and before the transfer, because the array is
        // looked up in the group while it is being transferred.
        cache.InitResourceImages(group);
        Blob b;
        LogCapture log;
        b.Transfer(transfer);
        // The main stream moves by count and offset alone, 8 bytes, whether the view is accepted
        // or refused, and the image mode ends with the array.
        EXPECT_EQ(cache.End(), 8u);
        EXPECT_FALSE(cache.IsReadingResourceImage());
        if (c.valid)
        {
            ASSERT_EQ(b.a.size(), 4u);
            EXPECT_EQ(b.a[0], 10);
            // The array points into the image instead of holding a copy, so the image has to
            // outlive it; here it is declared outside the loop.
            EXPECT_FALSE(b.a.owns_data());
        }
        else
        {
            EXPECT_EQ(b.a.data(), nullptr);
            EXPECT_NE(log.Take().find("corrupted"), std::string::npos);
        }
    }
    std::remove(path);
}

TEST(StreamedBinaryRead, PositionPastTheRangeInsideTheFirstBlockReadsZeros)
{
    ByteArray data;
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
    data.assign(bytes, bytes + sizeof(bytes));
    ByteArrayCacheReader source(data);
    CachedReader reader;
    reader.InitRead(source, 0, data.size());
    LogCapture log;
    // Moves beyond the 6 bytes of data. The message names 10, the position that was set, not 14,
    // where the read would end.
    reader.SetPosition(10);
    int v = -1;
    reader.Read(v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_NE(log.Take().find("[Position out of bounds! 10 > 6]"), std::string::npos);
    reader.End();
}
}  // namespace StreamedBinaryReadTests
