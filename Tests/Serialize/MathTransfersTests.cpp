// The serialized forms of the math and geometry types: exact stored bytes in
// both byte orders, type trees, safe reading by field name and the load rules
// (packed colours keep their byte order, version-1 bit fields, gradient counts).
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
typedef std::vector<unsigned char> Raw;

ByteArray ToByteArray(const Raw& raw)
{
    ByteArray out;
    out.assign(raw.data(), raw.data() + raw.size());
    return out;
}

// Little-endian and big-endian bytes of float words given as bit patterns.
Raw Words(std::initializer_list<uint32_t> words, bool big)
{
    Raw out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (big ? 24 - 8 * i : 8 * i)));
    return out;
}

// Writes value in both byte orders and compares with the expected bytes; reads
// each back (native and swapping) and checks that it writes the same bytes again.
template<class T>
void CheckStreamedForms(T value, const Raw& little, const Raw& big)
{
    EXPECT_EQ(Bytes(WriteValue<false>(value)), little);
    EXPECT_EQ(Bytes(WriteValue<true>(value)), big);

    T fromLittle, fromBig;
    EXPECT_EQ(ReadValue<false>(fromLittle, ToByteArray(little)), little.size());
    EXPECT_EQ(ReadValue<true>(fromBig, ToByteArray(big)), big.size());
    EXPECT_EQ(Bytes(WriteValue<false>(fromLittle)), little);
    EXPECT_EQ(Bytes(WriteValue<false>(fromBig)), little);
}

// One line per node: depth, name, type, byte size, version, meta flags.
void Flatten(const TypeTree& node, int depth, std::vector<std::string>& out)
{
    char line[160];
    std::snprintf(line, sizeof(line), "%d %s %s %d v%d 0x%x", depth, node.m_Name.c_str(), node.m_Type.c_str(),
                  node.m_ByteSize, node.m_Version, unsigned(node.m_MetaFlag));
    out.push_back(line);
    for (const TypeTree& child : node.m_Children)
        Flatten(child, depth + 1, out);
}

template<class T>
std::vector<std::string> TreeLines(T value)
{
    TypeTree tree;
    BuildTree(value, tree);
    std::vector<std::string> lines;
    Flatten(tree, 0, lines);
    return lines;
}

// Stores old (tree and bytes in the chosen order) and reads it into value by name.
template<class Old, class New>
void StoreAndSafeRead(Old& old, New& value, bool big)
{
    TypeTree tree;
    BuildTree(old, tree);
    const ByteArray data = big ? WriteValue<true>(old) : WriteValue<false>(old);
    SafeReadValue(value, tree, data, big ? kTransferSwapEndian : 0);
}
}

// ---------------------------------------------------------------- streamed bytes

TEST(MathTransfers, FloatRecordsStoreTheirWordsInFieldOrder)
{
    // 1 = 0x3F800000, -2 = 0xC0000000, 0.5 = 0x3F000000, 2 = 0x40000000.
    CheckStreamedForms(Vector2f(1, -2), Words({0x3F800000, 0xC0000000}, false), Words({0x3F800000, 0xC0000000}, true));
    CheckStreamedForms(Vector3f(1, -2, 0.5f), Words({0x3F800000, 0xC0000000, 0x3F000000}, false),
                       Words({0x3F800000, 0xC0000000, 0x3F000000}, true));
    const std::initializer_list<uint32_t> four = {0x3F800000, 0xC0000000, 0x3F000000, 0x40000000};
    CheckStreamedForms(Vector4f(1, -2, 0.5f, 2), Words(four, false), Words(four, true));
    CheckStreamedForms(Quaternionf(1, -2, 0.5f, 2), Words(four, false), Words(four, true));
    CheckStreamedForms(ColorRGBAf(1, -2, 0.5f, 2), Words(four, false), Words(four, true));
    CheckStreamedForms(Rectf(1, -2, 0.5f, 2), Words(four, false), Words(four, true));
    CheckStreamedForms(AABB(Vector3f(1, -2, 0.5f), Vector3f(2, 0.5f, 1)),
                       Words({0x3F800000, 0xC0000000, 0x3F000000, 0x40000000, 0x3F000000, 0x3F800000}, false),
                       Words({0x3F800000, 0xC0000000, 0x3F000000, 0x40000000, 0x3F000000, 0x3F800000}, true));
    CheckStreamedForms(BitField(0x12345678u), Raw{0x78, 0x56, 0x34, 0x12}, Raw{0x12, 0x34, 0x56, 0x78});
}

TEST(MathTransfers, PackedColorKeepsItsByteOrderInBothStreams)
{
    const Raw bytes = {0x11, 0x22, 0x33, 0x44};
    CheckStreamedForms(PackedColor32(0x11, 0x22, 0x33, 0x44), bytes, bytes);

    PackedColor32 c;
    ReadValue<true>(c, ToByteArray(bytes));
    EXPECT_EQ(c.r, 0x11);
    EXPECT_EQ(c.g, 0x22);
    EXPECT_EQ(c.b, 0x33);
    EXPECT_EQ(c.a, 0x44);
}

// A value holding one array of records.
template<class T>
struct RecordArray
{
    std::vector<T> v;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(v, "v"); }
};

// Arrays of the plain records are read as one block (words swapped one by one, packed
// colours kept), and a stored count is bounded by the records' real size.
TEST(MathTransfers, ArraysOfPlainRecordsReadAsOneBlock)
{
    const std::initializer_list<uint32_t> pointWords = {2, 0x3F800000, 0xC0000000, 0x3F000000, 0x40000000, 0x3F000000, 0x3F800000};
    CheckStreamedForms(RecordArray<Vector3f>{{Vector3f(1, -2, 0.5f), Vector3f(2, 0.5f, 1)}}, Words(pointWords, false),
                       Words(pointWords, true));
    const std::initializer_list<uint32_t> rectWords = {1, 0x3F800000, 0xC0000000, 0x3F000000, 0x40000000};
    CheckStreamedForms(RecordArray<Rectf>{{Rectf(1, -2, 0.5f, 2)}}, Words(rectWords, false), Words(rectWords, true));
    CheckStreamedForms(RecordArray<BitField>{{BitField(0x12345678u), BitField(1u)}}, Words({2, 0x12345678u, 1}, false),
                       Words({2, 0x12345678u, 1}, true));
    CheckStreamedForms(RecordArray<PackedColor32>{{PackedColor32(0x11, 0x22, 0x33, 0x44), PackedColor32(1, 2, 3, 4)}},
                       Raw{2, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4}, Raw{0, 0, 0, 2, 0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4});

    // Three points need 36 bytes: 12 left are refused before anything is resized.
    RecordArray<Vector3f> kept{{Vector3f(7, 7, 7)}};
    LogCapture log;
    ReadValue<false>(kept, ToByteArray(Words({3, 0, 0, 0}, false)));
    EXPECT_NE(log.Take().find("corrupted"), std::string::npos);
    ASSERT_EQ(kept.v.size(), 1u);
    EXPECT_EQ(kept.v[0].x, 7.0f);
}

TEST(MathTransfers, MatrixFieldsAreStoredRowMajor)
{
    // Storage index i holds the value i; field k of the stream is element
    // (k / 4, k % 4), storage index k / 4 + 4 (k % 4).
    float storage[16];
    for (int i = 0; i < 16; ++i)
        storage[i] = float(i);
    const float streamOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    Raw little, big;
    for (float f : streamOrder)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        const Raw l = Words({w}, false), b = Words({w}, true);
        little.insert(little.end(), l.begin(), l.end());
        big.insert(big.end(), b.begin(), b.end());
    }
    CheckStreamedForms(Matrix4x4f(storage), little, big);

    // "e01" = 5, the rest identity: the second stored word lands at storage index 4.
    const Raw e01 = Words({0x3F800000, 0x40A00000, 0, 0, 0, 0x3F800000, 0, 0, 0, 0, 0x3F800000, 0, 0, 0, 0, 0x3F800000}, false);
    Matrix4x4f m;
    m.SetZero();
    ReadValue<false>(m, ToByteArray(e01));
    const float expected[16] = {1, 0, 0, 0, 5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m_Data[i], expected[i]) << i;
}

namespace
{
// A gradient whose stored bytes are worked out below.
GradientNEW SampleGradient()
{
    GradientNEW g;
    g.m_Keys[0] = PackedColor32(0x11, 0x22, 0x33, 0x44);
    g.m_ColorTimes[1] = 0x1234;
    g.m_AlphaTimes[1] = 0xABCD;
    return g;
}

Raw SampleGradientBytes(bool big)
{
    Raw out(68, 0);
    const unsigned char key0[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(&out[0], key0, 4);
    std::memset(&out[4], 0xFF, 4);  // key1: opaque white
    out[34] = big ? 0x12 : 0x34;    // ctime1
    out[35] = big ? 0x34 : 0x12;
    out[50] = big ? 0xAB : 0xCD;    // atime1
    out[51] = big ? 0xCD : 0xAB;
    out[64] = 2;                    // m_NumColorKeys
    out[65] = 2;                    // m_NumAlphaKeys; two bytes of alignment follow
    return out;
}
}

TEST(MathTransfers, GradientSwapsTimeWordsButNotKeyBytes)
{
    CheckStreamedForms(SampleGradient(), SampleGradientBytes(false), SampleGradientBytes(true));
    GradientNEW g;
    ReadValue<true>(g, ToByteArray(SampleGradientBytes(true)));
    EXPECT_EQ(g.m_Keys[0], PackedColor32(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(g.m_ColorTimes[1], 0x1234);
    EXPECT_EQ(g.m_AlphaTimes[1], 0xABCD);
}

TEST(MathTransfers, LoadedGradientCountsAreBroughtIntoRange)
{
    struct Case { uint8_t storedColor, storedAlpha; int color, alpha; };
    const Case cases[] = {{200, 9, 8, 8}, {0, 1, 2, 2}, {8, 2, 8, 2}, {255, 0, 8, 2}};
    for (const Case& c : cases)
        for (int reader = 0; reader < 2; ++reader)
        {
            Raw raw = SampleGradientBytes(false);
            raw[64] = c.storedColor;
            raw[65] = c.storedAlpha;
            const ByteArray data = ToByteArray(raw);
            GradientNEW g;
            if (reader == 0)
                ReadValue<false>(g, data);
            else
            {
                GradientNEW layout;
                TypeTree tree;
                BuildTree(layout, tree);
                SafeReadValue(g, tree, data);
            }
            EXPECT_EQ(g.GetNumColorKeys(), c.color) << int(c.storedColor) << " reader " << reader;
            EXPECT_EQ(g.GetNumAlphaKeys(), c.alpha) << int(c.storedAlpha) << " reader " << reader;
            if (c.storedColor < 2)
            {
                // Two keys of key 0's colour over the whole range.
                EXPECT_EQ(g.m_Keys[1], PackedColor32(0x11, 0x22, 0x33, 0x44));
                EXPECT_EQ(g.m_ColorTimes[0], 0);
                EXPECT_EQ(g.m_ColorTimes[1], 65535);
                EXPECT_EQ(g.Evaluate(0.75f).GetUInt32() & 0x00FFFFFFu, 0x00332211u);
            }
            g.Evaluate(1.0f);  // indexes only the eight keys
        }
}

// ---------------------------------------------------------------- type trees

TEST(MathTransfers, TypeTreesOfTheFloatRecords)
{
    struct Case { std::vector<std::string> lines, expected; };
    const Case cases[] = {
        {TreeLines(Vector2f()), {"0 Base Vector2f 8 v1 0x200000", "1 x float 4 v1 0x200000", "1 y float 4 v1 0x200000"}},
        {TreeLines(Vector3f()), {"0 Base Vector3f 12 v1 0x200000", "1 x float 4 v1 0x200000", "1 y float 4 v1 0x200000",
                                 "1 z float 4 v1 0x200000"}},
        {TreeLines(Vector4f()), {"0 Base Vector4f 16 v1 0x200000", "1 x float 4 v1 0x200000", "1 y float 4 v1 0x200000",
                                 "1 z float 4 v1 0x200000", "1 w float 4 v1 0x200000"}},
        {TreeLines(Quaternionf()), {"0 Base Quaternionf 16 v1 0x200000", "1 x float 4 v1 0x200000", "1 y float 4 v1 0x200000",
                                    "1 z float 4 v1 0x200000", "1 w float 4 v1 0x200000"}},
        {TreeLines(ColorRGBAf()), {"0 Base ColorRGBA 16 v1 0x200000", "1 r float 4 v1 0x200001", "1 g float 4 v1 0x200001",
                                   "1 b float 4 v1 0x200001", "1 a float 4 v1 0x200001"}},
        {TreeLines(PackedColor32()), {"0 Base ColorRGBA 4 v2 0x0", "1 rgba UInt32 4 v1 0x0"}},
        {TreeLines(Rectf()), {"0 Base Rectf 16 v2 0x0", "1 x float 4 v1 0x0", "1 y float 4 v1 0x0", "1 width float 4 v1 0x0",
                              "1 height float 4 v1 0x0"}},
        {TreeLines(BitField()), {"0 Base BitField 4 v2 0x0", "1 m_Bits UInt32 4 v1 0x0"}},
        {TreeLines(AABB()), {"0 Base AABB 24 v1 0x0", "1 m_Center Vector3f 12 v1 0x200000", "2 x float 4 v1 0x200000",
                             "2 y float 4 v1 0x200000", "2 z float 4 v1 0x200000", "1 m_Extent Vector3f 12 v1 0x200000",
                             "2 x float 4 v1 0x200000", "2 y float 4 v1 0x200000", "2 z float 4 v1 0x200000"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lines, c.expected);
}

TEST(MathTransfers, TypeTreesOfMatrixAndGradient)
{
    std::vector<std::string> matrix = {"0 Base Matrix4x4f 64 v1 0x0"};
    for (const char* name : {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                             "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"})
        matrix.push_back(std::string("1 ") + name + " float 4 v1 0x0");
    EXPECT_EQ(TreeLines(Matrix4x4f()), matrix);

    // 8 keys of 4 bytes, 16 times of 2 and 2 counts of 1: 66 bytes; the last
    // field aligns after it, so the gradient node carries kMetaChildAligns.
    std::vector<std::string> gradient = {"0 Base GradientNEW 66 v1 0x8000"};
    for (int i = 0; i < 8; ++i)
    {
        gradient.push_back("1 key" + std::to_string(i) + " ColorRGBA 4 v2 0x1");
        gradient.push_back("2 rgba UInt32 4 v1 0x1");
    }
    for (const char* prefix : {"ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            gradient.push_back(std::string("1 ") + prefix + std::to_string(i) + " UInt16 2 v1 0x1");
    gradient.push_back("1 m_NumColorKeys UInt8 1 v1 0x1");
    gradient.push_back("1 m_NumAlphaKeys UInt8 1 v1 0x4001");
    EXPECT_EQ(TreeLines(GradientNEW()), gradient);
}

// ---------------------------------------------------------------- safe reading

namespace
{
// A matrix stored with its fields in column order and "e01" = 5, the rest identity.
struct ColumnOrderMatrix
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    float v[16] = {1, 0, 0, 0, 5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    template<class T>
    void Transfer(T& t)
    {
        const char* names[16] = {"e00", "e10", "e20", "e30", "e01", "e11", "e21", "e31",
                                 "e02", "e12", "e22", "e32", "e03", "e13", "e23", "e33"};
        for (int i = 0; i < 16; ++i)
            t.Transfer(v[i], names[i]);
    }
};

struct StoredBitField
{
    static const char* GetTypeString() { return "BitField"; }
    int version = 1;
    uint32_t m_Bits = 0;
    template<class T> void Transfer(T& t) { t.SetVersion(version); t.Transfer(m_Bits, "m_Bits"); }
};

// A three-float vector stored without "z" and with its fields reversed.
struct StoredVector
{
    static const char* GetTypeString() { return "Vector3f"; }
    float y = -2, x = 1;
    template<class T> void Transfer(T& t) { t.Transfer(y, "y"); t.Transfer(x, "x"); }
};

struct StoredBox
{
    static const char* GetTypeString() { return "AABB"; }
    Vector3f m_Extent{2, 0.5f, 1}, m_Center{1, -2, 0.5f};
    template<class T> void Transfer(T& t) { t.Transfer(m_Extent, "m_Extent"); t.Transfer(m_Center, "m_Center"); }
};

// The float colour's layout under the packed colour's type name: no "rgba".
struct StoredFloatColor
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    ColorRGBAf c{0.5f, 0.5f, 0.5f, 0.5f};
    template<class T> void Transfer(T& t) { c.Transfer(t); }
};
}

TEST(MathTransfers, SafeReadFindsMatrixElementsByName)
{
    for (bool big : {false, true})
    {
        ColumnOrderMatrix old;
        Matrix4x4f m;
        m.SetZero();
        StoreAndSafeRead(old, m, big);
        const float expected[16] = {1, 0, 0, 0, 5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m.m_Data[i], expected[i]) << i << (big ? " big" : " little");
    }
}

TEST(MathTransfers, SafeReadOfVersion1BitFieldWidensBit5)
{
    struct Case { int version; uint32_t stored, read; };
    const Case cases[] = {{1, 0x20u, 0xFFFF0020u}, {1, 0x1Fu, 0x1Fu}, {1, 0x00120020u, 0xFFFF0020u}, {2, 0x20u, 0x20u}};
    for (const Case& c : cases)
        for (bool big : {false, true})
        {
            StoredBitField old;
            old.version = c.version;
            old.m_Bits = c.stored;
            BitField value;
            StoreAndSafeRead(old, value, big);
            EXPECT_EQ(value.m_Bits, c.read) << c.version << " " << c.stored;
        }
}

TEST(MathTransfers, SafeReadOfPackedColorKeepsByteOrder)
{
    // Stored bytes 11 22 33 44 in a big-endian stream read as r, g, b, a.
    PackedColor32 layout;
    TypeTree tree;
    BuildTree(layout, tree);
    PackedColor32 c;
    SafeReadValue(c, tree, ToByteArray(Raw{0x11, 0x22, 0x33, 0x44}), kTransferSwapEndian);
    EXPECT_EQ(c, PackedColor32(0x11, 0x22, 0x33, 0x44));
    SafeReadValue(c, tree, ToByteArray(Raw{0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(c, PackedColor32(0x55, 0x66, 0x77, 0x88));

    // Data without "rgba" leaves the colour as it was, in either byte order.
    for (bool big : {false, true})
    {
        StoredFloatColor old;
        PackedColor32 kept(1, 2, 3, 4);
        StoreAndSafeRead(old, kept, big);
        EXPECT_EQ(kept, PackedColor32(1, 2, 3, 4));
    }
}

TEST(MathTransfers, SafeReadFindsVectorAndBoxFieldsByName)
{
    for (bool big : {false, true})
    {
        StoredVector oldVector;
        Vector3f v(7, 7, 7);
        StoreAndSafeRead(oldVector, v, big);
        EXPECT_EQ(v, Vector3f(1, -2, 7)) << "the missing z keeps its value";

        StoredBox oldBox;
        AABB box;
        StoreAndSafeRead(oldBox, box, big);
        EXPECT_EQ(box.m_Center, Vector3f(1, -2, 0.5f));
        EXPECT_EQ(box.m_Extent, Vector3f(2, 0.5f, 1));
    }
}

TEST(MathTransfers, SafeReadOfGradientInBothByteOrders)
{
    for (bool big : {false, true})
    {
        GradientNEW old = SampleGradient();
        GradientNEW g;
        StoreAndSafeRead(old, g, big);
        EXPECT_EQ(Bytes(WriteValue<false>(g)), SampleGradientBytes(false)) << big;
    }
}
