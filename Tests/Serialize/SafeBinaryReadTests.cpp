// Safe reading: fields by name and order, renames, converters, allowed type
// changes and walks bounded by the object's range.
#include <cstring>
#include <map>
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
// Writes value's stored form and builds its tree (the "old" layout).
template<class Old>
void Store(Old& old, TypeTree& tree, ByteArray& data, bool big = false)
{
    // The tree is the same for both byte orders; only the bytes differ. Data written with big set
    // must be read with kTransferSwapEndian.
    BuildTree(old, tree);
    data = big ? WriteValue<true>(old) : WriteValue<false>(old);
}

// The string and the list have variable lengths and lie before b, so b has no fixed offset and a
// reader must walk over them to reach it.
struct OldOrder
{
    static const char* GetTypeString() { return "Thing"; }
    int a = 1;
    EngineString s = "xyz";
    std::vector<EngineString> list = {"a", "bb", "ccc", "dddd", "e"};
    float b = 2.5f;
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); t.Transfer(s, "s"); t.Transfer(list, "list"); t.Transfer(b, "b"); }
};

// Shares the type string "Thing" with the stored layout but asks for the fields in another order.
// The field missing has no stored counterpart, so its 77 must survive the read.
struct NewOrder
{
    static const char* GetTypeString() { return "Thing"; }
    float b = 0;
    int missing = 77;
    std::vector<EngineString> list;
    int a = 0;
    EngineString s;
    template<class T> void Transfer(T& t) { t.Transfer(b, "b"); t.Transfer(missing, "missing"); t.Transfer(list, "list"); t.Transfer(a, "a"); t.Transfer(s, "s"); }
};

template<class V>
struct OneValue
{
    static const char* GetTypeString() { return "Value"; }
    V v;
    template<class T> void Transfer(T& t) { t.Transfer(v, "v"); }
};

// Stores a value as one type and reads it as another under the same field name. When no conversion
// applies, initial comes back unchanged: a stored float 3.0 requested as int with initial 9 gives
// 9.
template<class Stored, class Requested>
Requested Convert(Stored stored, Requested initial = Requested())
{
    OneValue<Stored> old{stored};
    OneValue<Requested> value{initial};
    TypeTree tree;
    ByteArray data;
    Store(old, tree, data);
    SafeReadValue(value, tree, data);
    return value.v;
}

// The type string and both field names matter: the registered conversion links m_Ambient in
// RenderSettings to m_AmbientLight, so renaming any of them here breaks the test.
struct OldRender
{
    static const char* GetTypeString() { return "RenderSettings"; }
    int m_Fog = 3;
    float m_Ambient = 0.75f;
    template<class T> void Transfer(T& t) { t.Transfer(m_Fog, "m_Fog"); t.Transfer(m_Ambient, "m_Ambient"); }
};
// Asks for the renamed field first, so the lookup cannot succeed merely by taking fields in the
// stored order.
struct NewRender
{
    static const char* GetTypeString() { return "RenderSettings"; }
    float m_AmbientLight = 0;
    int m_Fog = 0;
    template<class T> void Transfer(T& t) { t.Transfer(m_AmbientLight, "m_AmbientLight"); t.Transfer(m_Fog, "m_Fog"); }
};
// Stores the map under the type name "vector_map" and the pointer as "PPtr<Texture2D>", both of
// which differ from what the new layout requests.
struct OldHolder
{
    static const char* GetTypeString() { return "Holder"; }
    std::map<int, int> m;
    PPtr<Object> tex;
    template<class T> void Transfer(T& t) { t.TransferWithTypeString(m, "m", "vector_map"); t.TransferWithTypeString(tex, "tex", "PPtr<Texture2D>"); }
};
// Requests the map under its default type name and the pointer with a $ in its type. The bytes are
// laid out alike, so only the type names have to be accepted.
struct NewHolder
{
    static const char* GetTypeString() { return "Holder"; }
    std::map<int, int> m;
    PPtr<Object> tex;
    template<class T> void Transfer(T& t) { t.Transfer(m, "m"); t.TransferWithTypeString(tex, "tex", "PPtr<$Texture2D>"); }
};
}

namespace
{
// The field name is chosen at run time. Only the pointer is kept, so the string it comes from must
// outlive the value.
struct NamedValue
{
    static const char* GetTypeString() { return "Value"; }
    const char* name;
    int v;
    template<class T> void Transfer(T& t) { t.Transfer(v, name); }
};
}

TEST(SafeBinaryRead, NamesMatchOnlyWhenEveryByteMatches)
{
    // Names of every short length, requested exactly and with one byte changed at the
    // start, the middle or the end: only the exact name reads the stored value.
    for (size_t length = 1; length <= 20; ++length)
    {
        std::string stored;
        // Builds names from "a" up to the 20 letters "a" to "t", so no letter repeats within a
        // name.
        for (size_t i = 0; i < length; ++i)
            stored += char('a' + i);
        NamedValue old{stored.c_str(), 5};
        TypeTree tree;
        ByteArray data;
        Store(old, tree, data);

        NamedValue exact{stored.c_str(), 77};
        SafeReadValue(exact, tree, data);
        EXPECT_EQ(5, exact.v) << stored;
        // For short names the positions coincide: length 1 gives 0, 0, 0 and length 2 gives 0, 1,
        // 1.
        for (size_t position : {size_t(0), length / 2, length - 1})
        {
            std::string other = stored;
            // The names are all lowercase, so writing 'Z' is a real change at any position.
            other[position] = 'Z';
            NamedValue changed{other.c_str(), 77};
            SafeReadValue(changed, tree, data);
            EXPECT_EQ(77, changed.v) << other;
        }
        // The stored name is a prefix of this one, which catches a comparison that stops at the
        // stored length.
        const std::string longer = stored + "a";
        NamedValue extended{longer.c_str(), 77};
        SafeReadValue(extended, tree, data);
        EXPECT_EQ(77, extended.v) << longer;
    }
}

TEST(SafeBinaryRead, FindsReorderedFieldsByNameAndLeavesMissingOnes)
{
    for (bool big : {false, true})
    {
        OldOrder old;
        TypeTree tree;
        ByteArray data;
        Store(old, tree, data, big);
        NewOrder value;
        // The tree does not say which byte order the data has, so the caller passes the swap flag
        // for big-endian bytes.
        SafeReadValue(value, tree, data, big ? kTransferSwapEndian : 0);
        EXPECT_EQ(value.b, 2.5f);
        EXPECT_EQ(value.missing, 77);
        EXPECT_EQ(value.list, old.list);
        EXPECT_EQ(value.a, 1);
        EXPECT_EQ(value.s, "xyz");
    }
}

TEST(SafeBinaryRead, ConvertsIntegerAndFloatTypes)
{
    // The sign is extended to the full width: 0xFFFE as a short becomes 0xFFFFFFFFFFFFFFFE.
    EXPECT_EQ((Convert<short, unsigned long long>(-2)), 0xFFFFFFFFFFFFFFFEull);
    // Narrowing keeps the low byte and does not clamp: 0xFFFF becomes 0xFF, which is 255. The next
    // line expects any nonzero number to become true.
    EXPECT_EQ((Convert<unsigned short, unsigned char>(65535)), 255);
    EXPECT_EQ((Convert<int, bool>(5)), true);
    EXPECT_EQ((Convert<unsigned char, int>(200)), 200) << "zero-extended";
    EXPECT_EQ((Convert<signed char, unsigned int>(-1)), 0xFFFFFFFFu) << "sign-extended";
    EXPECT_EQ((Convert<bool, int>(true)), 1);
    // Widening keeps the rounding of the float, so the result is double(0.1f) and not the double
    // 0.1.
    EXPECT_EQ((Convert<float, double>(0.1f)), double(0.1f));
    EXPECT_EQ((Convert<double, float>(0.1)), 0.1f);
    EXPECT_EQ((Convert<float, int>(3.0f, 9)), 9) << "floats and integers are not interconverted";
}

TEST(SafeBinaryRead, FindsRenamedFieldThroughRegisteredConversion)
{
    OldRender old;
    NewRender value;
    TypeTree tree;
    ByteArray data;
    Store(old, tree, data);
    SafeReadValue(value, tree, data);
    EXPECT_EQ(value.m_AmbientLight, 0.75f);
    EXPECT_EQ(value.m_Fog, 3);
}

TEST(SafeBinaryRead, AcceptsAllowedTypeNameChanges)
{
    std::map<int, int> table{{1, 2}, {3, 4}};
    OldHolder old{table, PPtr<Object>(12)};
    NewHolder value;
    TypeTree tree;
    ByteArray data;
    Store(old, tree, data);
    SafeReadValue(value, tree, data);
    EXPECT_EQ(value.m, table);
    EXPECT_EQ(value.tex.GetInstanceID(), 12);
}

TEST(SafeBinaryRead, CorruptCountsAreBoundedByTheObjectRange)
{
    OldOrder old;
    TypeTree tree;
    ByteArray data;
    Store(old, tree, data);
    // The string list's count sits after a (4) and "xyz" (4 + 3 + 1).
    const int counts[] = {0x7FFFFFFF, -5, 1000};
    for (int count : counts)
    {
        ByteArray bad = data;
        // The count is copied in the host's byte order, which suits data that Store wrote without
        // swapping.
        std::memcpy(bad.data() + 12, &count, 4);
        NewOrder value;
        LogCapture log;
        SafeReadValue(value, tree, bad);
        // A bad count must leave the list empty, not partly filled. In the stored order b comes
        // after the list and a before it, hence the two different results below.
        EXPECT_TRUE(value.list.empty()) << count;
        EXPECT_EQ(value.b, 0.0f) << "fields after the corrupt array cannot be found";
        EXPECT_EQ(value.a, 1) << "fields before it still can";
    }
}

namespace
{
struct Typeless
{
    static const char* GetTypeString() { return "Typeless"; }
    std::vector<unsigned char> bytes;
    int after = 0;
    template<class T>
    void Transfer(T& t)
    {
        // The same code serves both directions: writing sends the current size, while reading
        // replaces it. The resize must come before data() is taken, because it may move the
        // buffer, and it changes nothing when writing.
        unsigned size = unsigned(bytes.size());
        t.TransferTypeless(&size, "blob");
        bytes.resize(size);
        t.TransferTypelessData(size, bytes.empty() ? nullptr : bytes.data());
        t.Transfer(after, "after");
    }
};

struct Versioned
{
    static const char* GetTypeString() { return "Versioned"; }
    int declared = 1;
    int x = 0;
    bool current = false, old2 = false, atMost2 = false;
    template<class T>
    void Transfer(T& t)
    {
        // The version is declared before the queries, whose answers are kept in fields for the
        // test to check after the transfer.
        t.SetVersion(declared);
        current = t.IsCurrentVersion();
        old2 = t.IsOldVersion(2);
        atMost2 = t.IsVersionSmallerOrEqual(2);
        t.Transfer(x, "x");
    }
};
}

TEST(SafeBinaryRead, TypelessDataStreamedAndByName)
{
    Typeless empty;
    empty.after = 9;
    ByteArray data = WriteValue<false>(empty);
    // The total is 4 bytes for the size and 4 for the field after it.
    EXPECT_EQ(data.size(), 8u) << "size 0 transfers neither bytes nor padding";

    Typeless five;
    five.bytes = {1, 2, 3, 4, 5};
    five.after = -1;
    data = WriteValue<false>(five);
    // The size 5 takes 4 bytes, then come five data bytes and three zeros that pad the offset from
    // 9 to 12, then -1 as four 0xFF bytes: 16 in all.
    EXPECT_EQ(Bytes(data), (std::vector<unsigned char>{5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    Typeless back;
    // The returned count equals the whole length, so the reader consumed the padding too.
    EXPECT_EQ(ReadValue<false>(back, data), data.size());
    EXPECT_EQ(back.bytes, five.bytes);

    TypeTree tree;
    BuildTree(five, tree);
    EXPECT_EQ(tree.m_Children.front().m_Type, "TypelessData");
    Typeless safe;
    SafeReadValue(safe, tree, data);
    EXPECT_EQ(safe.bytes, five.bytes);
    EXPECT_EQ(safe.after, -1);

    // A stored tree without the blob answers size 0.
    TypeTree noBlob = tree;
    // The blob is the first child. Removing it leaves a tree with just the last field, which is
    // why four bytes of data are enough.
    noBlob.m_Children.pop_front();
    ByteArray afterOnly;
    afterOnly.resize(4);
    Typeless missing;
    // Starting with one byte shows that the reader actively sets the size to 0; an untouched size
    // would leave the vector as it was.
    missing.bytes = {7};
    SafeReadValue(missing, noBlob, afterOnly);
    EXPECT_TRUE(missing.bytes.empty());
}

TEST(SafeBinaryRead, VersionQueriesCompareWithTheStoredVersion)
{
    Versioned stored;
    stored.declared = 2;
    stored.x = 4;
    TypeTree tree;
    ByteArray data;
    Store(stored, tree, data);
    EXPECT_EQ(tree.m_Version, 2);

    Versioned reader;
    // The reader declares 3 while the data holds 2, so the stored version is not current, is the
    // old version 2, and is also at most 2.
    reader.declared = 3;
    SafeReadValue(reader, tree, data);
    EXPECT_FALSE(reader.current);
    EXPECT_TRUE(reader.old2);
    EXPECT_TRUE(reader.atMost2);
    EXPECT_EQ(reader.x, 4);

    Versioned same;
    same.declared = 2;
    SafeReadValue(same, tree, data);
    EXPECT_TRUE(same.current);
}

TEST(SafeBinaryRead, ArrayElementsOfAnotherTypeAreConvertedOneByOne)
{
    // Two-byte elements are read into four-byte ones, so the block cannot be copied. The negative
    // values show sign extension: -1 must not become 65535.
    OneValue<std::vector<short> > old{{-1, 2, -3}};
    OneValue<std::vector<int> > value{{}};
    TypeTree tree;
    ByteArray data;
    Store(old, tree, data);
    SafeReadValue(value, tree, data);
    EXPECT_EQ(value.v, (std::vector<int>{-1, 2, -3}));
}

namespace
{
// Vectors nested Depth deep: each level takes two reader stack entries and one array entry.
template<int Depth> struct Nested { typedef std::vector<typename Nested<Depth - 1>::type> type; };
// Ends the recursion, so Nested<12>::type is twelve vectors around an int.
template<> struct Nested<0> { typedef int type; };

// Gives each vector two elements and numbers the integers depth first through the shared counter.
// Depth 12 has 2^12 = 4096 integers, numbered 1 to 4096 when next starts at 1.
template<int Depth>
void FillNested(typename Nested<Depth>::type& value, int& next)
{
    // The branch must be chosen at compile time: at depth 0 the value is an int without resize,
    // and instantiating the other branch would go on to depth -1.
    if constexpr (Depth == 0)
        value = next++;
    else
    {
        value.resize(2);
        for (auto& element : value)
            FillNested<Depth - 1>(element, next);
    }
}

struct DeepHolder
{
    static const char* GetTypeString() { return "Deep"; }
    int before = 0;
    Nested<12>::type deep;
    int after = 0;
    template<class T> void Transfer(T& t) { t.Transfer(before, "before"); t.Transfer(deep, "deep"); t.Transfer(after, "after"); }
};
// Asks for the last stored field first, so the reader must walk past the whole nested value before
// it reads that value, and then go back for the first field.
struct DeepReordered
{
    static const char* GetTypeString() { return "Deep"; }
    int after = 0;
    Nested<12>::type deep;
    int before = 0;
    template<class T> void Transfer(T& t) { t.Transfer(after, "after"); t.Transfer(deep, "deep"); t.Transfer(before, "before"); }
};
}

TEST(SafeBinaryRead, NestingDeeperThanTheReadersInlineStacks)
{
    DeepHolder old;
    old.before = 5;
    old.after = 9;
    int next = 1;
    FillNested<12>(old.deep, next);
    TypeTree tree;
    ByteArray data;
    Store(old, tree, data);
    DeepReordered value;
    SafeReadValue(value, tree, data);
    EXPECT_EQ(5, value.before);
    EXPECT_EQ(9, value.after);
    EXPECT_EQ(old.deep, value.deep);
    // Taking index 1 at each level leads to the last integer that was filled, which is number
    // 4096.
    EXPECT_EQ(4096, value.deep[1][1][1][1][1][1][1][1][1][1][1][1]);
}

namespace
{
// A container of the same stored form whose elements are not contiguous in memory for
// the reader, so it is read node by node.
template<class T>
struct NodeByNode
{
    typedef T value_type;
    std::vector<T> items;
    // resize and the iterators, together with value_type, are what the array transfer works
    // through. There is no data() here, so the elements cannot be taken as one block.
    void resize(size_t n) { items.resize(n); }
    typename std::vector<T>::iterator begin() { return items.begin(); }
    typename std::vector<T>::iterator end() { return items.end(); }
};
// A persistent pointer's two numbers as plain fields.
struct PointerFields
{
    // Uses the type name of a real pointer so that the stored node matches. The expected results
    // below show the instance ID under m_FileID and 0 under m_PathID. The -4 equals the starting
    // value given to the real pointer in the comparison.
    static const char* GetTypeString() { return "PPtr<Object>"; }
    int fileID = -4;
    int pathID = 0;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(fileID, "m_FileID");
        t.Transfer(pathID, "m_PathID");
    }
};
}

template<class T>
struct SerializeTraits<NodeByNode<T> >
{
    // The type name follows the element size: one-byte elements pass for a string and larger ones
    // for a vector. This is how the type matches the stored field without a converter.
    static const char* GetTypeString() { return sizeof(T) == 1 ? "string" : "vector"; }
    static constexpr bool IsBasicType() { return false; }
    // An empty container still stores its four-byte count.
    static constexpr int MinimumStoredSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(NodeByNode<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, 0);
        // Only the byte-sized container aligns itself, as a stored string does. Leaving this out
        // would make the next field start inside the padding.
        if (sizeof(T) == 1)
            transfer.Align();
    }
};

namespace
{
// Containers of plain numbers, a string and a persistent pointer between two numbers.
template<class Values, class Text, class Pointer, class Shorts>
struct PlainFields
{
    // Both instantiations return the same type name and transfer the same field names in the same
    // order, so one stored tree serves both. The order also fixes the byte offsets used by the
    // test table.
    static const char* GetTypeString() { return "PlainHolder"; }
    int before = -1;
    Values values;
    Text text;
    Pointer target;
    Shorts shorts;
    int after = -1;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(before, "before");
        t.Transfer(values, "values");
        t.Transfer(text, "text");
        t.Transfer(target, "target");
        t.Transfer(shorts, "shorts");
        t.Transfer(after, "after");
    }
};
typedef PlainFields<std::vector<float>, EngineString, PPtr<Object>, std::vector<unsigned short> > PlainHolder;
// The same fields read node by node.
typedef PlainFields<NodeByNode<float>, NodeByNode<char>, PointerFields, NodeByNode<unsigned short> > PlainHolderByNodes;

// Stores old in each byte order (expecting the stored size) and runs the body for
// every case, traced with its description.
template<class Old, class Case, size_t N, class Body>
void ForEachByteOrderAndCase(Old& old, size_t storedSize, const Case (&cases)[N], Body body)
{
    // The tree and data are built once for each byte order and shared by all cases, so a body that
    // changes them must work on a copy.
    for (bool big : {false, true})
    {
        TypeTree tree;
        ByteArray stored;
        Store(old, tree, stored, big);
        // The tables patch and cut at fixed offsets, so a change in the stored size must stop the
        // run before those offsets are used.
        ASSERT_EQ(stored.size(), storedSize);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << (big ? ", big-endian" : ", little-endian"));
            body(c, tree, stored, big);
        }
    }
}

// The stored value of the container tables.
PlainHolder StoredPlainHolder()
{
    PlainHolder old;
    old.before = 11;
    old.values = {1.5f, -2.0f, 3.25f};
    old.text = "abcde";
    old.target = PPtr<Object>(42);
    old.shorts = {7, 65535};
    old.after = 99;
    return old;
}

// Compares bits because a NaN never equals itself. The check for empty vectors comes first since
// data() may then be null, which memcmp does not accept.
template<class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template<class Holder>
std::string SafeReadLogged(Holder& value, const TypeTree& tree, const ByteArray& data, bool big)
{
    // The capture must exist before the read starts, and Take returns what was logged during it,
    // so two ways of reading can be compared by their messages.
    LogCapture log;
    SafeReadValue(value, tree, data, big ? kTransferSwapEndian : 0);
    return log.Take();
}
}

// Contiguous containers of plain numbers and persistent pointers in the common stored
// shape are read without opening their nodes; the same fields read node by node must
// come out the same, find the same later fields and report the same, in either byte
// order, on whole data, on corrupt counts and on data cut short anywhere.
TEST(SafeBinaryRead, CommonShapesReadAsTheGeneralPathReadsThem)
{
    PlainHolder old = StoredPlainHolder();
    // Offsets: before 0, values' count 4 and elements 8-19, text's count 20 and bytes
    // 24-28 (aligned to 32), target 32-39, shorts' count 40 and elements 44-47, after 48.
    struct Case
    {
        const char* what;
        // Zero is free to mean "no change", because offset 0 holds the field before and not a
        // count.
        size_t countOffset;  // a count replaced by `count`, or 0
        int count;
        size_t length;  // the data cut to this many bytes, or 0
    };
    // A count of 10 for values is wrong but fits: 40 bytes from offset 8 end at 48, inside the 52,
    // so the elements take in bytes of later fields. Three shorts also fit, from 44 to 50, but
    // leave too few bytes for the last field. A cut at 29 keeps the text and drops its three
    // padding bytes.
    const Case cases[] = {
        {"whole", 0, 0, 0},
        {"values' count too large", 4, 1000, 0},
        {"values' count negative", 4, -1, 0},
        {"values' count reaching into the later fields", 4, 10, 0},
        {"text's count too large", 20, 0x7FFFFFFF, 0},
        {"shorts' count one too many", 40, 3, 0},
        {"cut inside the values' count", 0, 0, 6},
        {"cut inside the values", 0, 0, 15},
        {"cut inside the text", 0, 0, 26},
        {"cut before the text's alignment", 0, 0, 29},
        {"cut inside the pointer", 0, 0, 36},
        {"cut inside the shorts", 0, 0, 46},
        {"cut before the last field", 0, 0, 48},
    };
    ForEachByteOrderAndCase(old, 52, cases, [&old](const Case& c, const TypeTree& tree, const ByteArray& stored, bool big) {
        ByteArray data = stored;
        if (c.countOffset != 0)
        {
            // The count is swapped for big-endian data so that the reader sees the number in the
            // table, not its bytes reversed.
            int count = c.count;
            if (big)
                SwapEndianBytes(count);
            std::memcpy(data.data() + c.countOffset, &count, 4);
        }
        if (c.length != 0)
            data.resize(c.length);
        // Both holders start with the same recognisable contents. A field that neither read
        // touches therefore still compares equal, and one that only one of them clears or fills
        // shows up.
        PlainHolder fast;
        fast.values = {9.0f};
        fast.text = "kept";
        fast.target = PPtr<Object>(-4);
        fast.shorts = {3};
        PlainHolderByNodes slow;
        slow.values.items = {9.0f};
        slow.text.items = {'k', 'e', 'p', 't'};
        slow.shorts.items = {3};
        const std::string fastLog = SafeReadLogged(fast, tree, data, big);
        const std::string slowLog = SafeReadLogged(slow, tree, data, big);
        EXPECT_EQ(fast.before, slow.before);
        EXPECT_TRUE(SameBits(fast.values, slow.values.items)) << "(elements read from other fields may be NaN)";
        EXPECT_EQ(fast.text, EngineString(slow.text.items.begin(), slow.text.items.end()));
        EXPECT_EQ(fast.target.GetInstanceID(), slow.target.fileID);
        EXPECT_EQ(fast.shorts, slow.shorts.items);
        EXPECT_EQ(fast.after, slow.after);
        EXPECT_EQ(fastLog, slowLog);
        // The checks above only show that the two ways agree. On whole data the result is also
        // compared with the stored values, in case both are wrong alike.
        if (c.countOffset == 0 && c.length == 0)
        {
            EXPECT_EQ(fast.before, 11);
            EXPECT_EQ(fast.values, old.values);
            EXPECT_EQ(fast.text, "abcde");
            EXPECT_EQ(fast.target.GetInstanceID(), 42);
            EXPECT_EQ(fast.shorts, old.shorts);
            EXPECT_EQ(fast.after, 99);
            EXPECT_EQ(fastLog, "");
        }
    });
}

namespace
{
struct Inner
{
    static const char* GetTypeString() { return "Inner"; }
    EngineString name;
    std::vector<unsigned char> bytes;
    bool flag = false;
    std::vector<EngineString> words;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(name, "name");
        t.Transfer(bytes, "bytes");
        t.Transfer(flag, "flag");
        // The flag takes a single byte, so the alignment is needed before the count of words. The
        // reader has to account for it when it steps over this class.
        t.Align();
        t.Transfer(words, "words");
    }
    // Compares all four fields, so a nested value that was read from a shifted position does not
    // pass.
    bool operator==(const Inner& o) const { return name == o.name && bytes == o.bytes && flag == o.flag && words == o.words; }
};
struct Outer
{
    static const char* GetTypeString() { return "Outer"; }
    int a = 0;
    Inner inner;
    std::vector<Inner> inners;
    float b = 0;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(inner, "inner");
        t.Transfer(inners, "inners");
        t.Transfer(b, "b");
    }
};
// The same fields asked for in another order.
struct OuterReordered : Outer
{
    // Hides the Transfer of the base class. It is a template and not virtual, so the static type
    // of the variable decides which order is used; the type string is inherited and still matches
    // the stored tree.
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(b, "b");
        t.Transfer(inner, "inner");
        t.Transfer(a, "a");
        t.Transfer(inners, "inners");
    }
};
}

// Fields after variable-length ones (strings, byte vectors with their alignment, nested
// classes, arrays of them) are found where they lie, asked for in the stored order or
// in another, in either byte order.
TEST(SafeBinaryRead, FieldsAfterVariableLengthOnesAreFoundWhereTheyLie)
{
    Outer old;
    old.a = 5;
    old.inner = Inner{"abc", {1, 2, 3, 4, 5}, true, {"x", "yy"}};
    // The elements have different stored sizes, starting with one whose containers are all empty,
    // so the second and third can be reached only by walking the one before.
    old.inners = {Inner{"", {}, false, {}}, Inner{"de", {9}, true, {"zzz"}}, Inner{"fghij", {8, 7}, false, {"", "w"}}};
    old.b = 6.5f;
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        TypeTree tree;
        ByteArray data;
        Store(old, tree, data, big);
        Outer inOrder;
        OuterReordered reordered;
        // Reading in the stored order must end exactly at the end of the data. The reordered read
        // makes no such check on its result, as it finishes on a field that is not stored last.
        EXPECT_EQ(SafeReadValue(inOrder, tree, data, big ? kTransferSwapEndian : 0), data.size());
        SafeReadValue(reordered, tree, data, big ? kTransferSwapEndian : 0);
        for (const Outer* value : {static_cast<const Outer*>(&inOrder), static_cast<const Outer*>(&reordered)})
        {
            EXPECT_EQ(value->a, 5);
            EXPECT_TRUE(value->inner == old.inner);
            ASSERT_EQ(value->inners.size(), 3u);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_TRUE(value->inners[i] == old.inners[i]) << i;
            EXPECT_EQ(value->b, 6.5f);
        }
    }
}

namespace
{
// Returns a reference so that callers can edit the tree in place. If no child has the name, the
// test is marked as failed and the node itself comes back, which keeps the reference valid for the
// rest of the call.
TypeTree& ChildNamed(TypeTree& node, const char* name)
{
    for (TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return child;
    ADD_FAILURE() << "no child " << name;
    return node;
}
}

// Stored shapes other than the common one are read node by node, through converters
// where their types differ, and the fields after them are still found.
TEST(SafeBinaryRead, OtherStoredShapesOfContainersAndPointersAreReadNodeByNode)
{
    PlainHolder old = StoredPlainHolder();
    // Gives the float expected when the bytes of f are taken for an int and then converted. For
    // 1.5f the bytes are 0x3FC00000, so the result is 1069547520.
    auto asInt = [](float f) { int i; std::memcpy(&i, &f, 4); return float(i); };
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(TypeTree& root);
        std::vector<float> values;
        int target;
    };
    const std::vector<float> stored = old.values;
    // Without a converter the count is still read, so the vector gets three elements, but each
    // keeps its initial 0.
    const std::vector<float> zeros(3, 0.0f);
    const std::vector<float> converted = {asInt(1.5f), asInt(-2.0f), asInt(3.25f)};
    // The cases edit only the tree, never the data. The same bytes are therefore described in
    // another way, and the expected values follow from that description.
    const Case cases[] = {
        {"count stored as int", [](TypeTree& r) { ChildNamed(ChildNamed(ChildNamed(r, "values"), "Array"), "size").m_Type = "int"; }, stored, 42},
        {"count stored as UInt32", [](TypeTree& r) { ChildNamed(ChildNamed(ChildNamed(r, "values"), "Array"), "size").m_Type = "UInt32"; }, stored, 42},
        {"elements stored as SInt32 (no converter to float)",
         [](TypeTree& r) { ChildNamed(ChildNamed(ChildNamed(r, "values"), "Array"), "data").m_Type = "SInt32"; }, zeros, 42},
        {"elements stored as int (converted to float)",
         [](TypeTree& r) { ChildNamed(ChildNamed(ChildNamed(r, "values"), "Array"), "data").m_Type = "int"; }, converted, 42},
        {"file ID stored as int", [](TypeTree& r) { ChildNamed(ChildNamed(r, "target"), "m_FileID").m_Type = "int"; }, stored, 42},
        {"pointer fields stored in the other order",
         [](TypeTree& r) {
             TypeTree& pointer = ChildNamed(r, "target");
             // Swapping the names and not the bytes puts 42 under m_PathID and 0 under m_FileID,
             // hence the expected target 0.
             pointer.m_Children.front().m_Name = "m_PathID";
             pointer.m_Children.back().m_Name = "m_FileID";
         },
         stored, 0},
    };
    for (bool big : {false, true})
    {
        TypeTree original;
        ByteArray data;
        Store(old, original, data, big);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << (big ? ", big-endian" : ", little-endian"));
            // Each case edits its own copy, so a change cannot leak into the next one.
            TypeTree tree = original;
            c.change(tree);
            PlainHolder value;
            SafeReadValue(value, tree, data, big ? kTransferSwapEndian : 0);
            EXPECT_EQ(value.before, 11);
            EXPECT_EQ(value.values, c.values);
            EXPECT_EQ(value.text, "abcde");
            EXPECT_EQ(value.target.GetInstanceID(), c.target);
            EXPECT_EQ(value.shorts, old.shorts);
            // The last field proves that the reader left the altered node at the right offset even
            // when its elements could not be converted.
            EXPECT_EQ(value.after, 99);
        }
    }
}

namespace
{
// Records of 32-bit words between two numbers.
template<class Position, class Rotation>
struct Placement
{
    // Position and Rotation vary between the two ways of reading, while color has the same type in
    // both. The fields before and after start at -1, a value the stored data does not use for
    // them.
    static const char* GetTypeString() { return "Placement"; }
    int before = -1;
    Position position;
    Rotation rotation;
    PackedColor32 color{1, 1, 1, 1};
    Position scale;
    int after = -1;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(before, "before");
        t.Transfer(position, "position");
        t.Transfer(rotation, "rotation");
        t.Transfer(color, "color");
        t.Transfer(scale, "scale");
        t.Transfer(after, "after");
    }
};
// The same stored fields as plain classes, read field by field.
template<int N>
struct FloatFields
{
    // N must be 3 or 4: the type name distinguishes just these two, and only four field names
    // exist. With the right type name the stored record matches without being a math type.
    static const char* GetTypeString() { return N == 3 ? "Vector3f" : "Quaternionf"; }
    float v[N];
    template<class T>
    void Transfer(T& t)
    {
        static const char* const names[] = {"x", "y", "z", "w"};
        for (int i = 0; i < N; ++i)
            t.Transfer(v[i], names[i]);
    }
};

template<class Position, class Rotation>
Placement<Position, Rotation> UnreadPlacement()
{
    Placement<Position, Rotation> p;
    // The float arrays start without defined values, so each record is filled with 0xEE bytes.
    // Both holders then agree on whatever a cut file leaves unread. The rotation has four floats,
    // 16 bytes, and the other two records have three, 12 bytes.
    for (void* record : {static_cast<void*>(&p.position), static_cast<void*>(&p.rotation), static_cast<void*>(&p.scale)})
        std::memset(record, 0xEE, record == &p.rotation ? 16 : 12);
    return p;
}

// A null field selects the record node itself, for changes to its version or type name. The record
// name must not be null, so rows without a change never come here.
TypeTree& Field(TypeTree& root, const char* record, const char* field)
{
    return field == nullptr ? ChildNamed(root, record) : ChildNamed(ChildNamed(root, record), field);
}
}

// Records of 32-bit words stored as their running layout are copied whole; they must
// come out as reading them field by field does, in either byte order, on whole data,
// on data cut anywhere, and where the stored record differs (a renamed field, another
// version, a field of another type, another type name), which is read field by field.
TEST(SafeBinaryRead, RecordsReadWholeAsFieldByFieldReadsThem)
{
    Placement<Vector3f, Quaternionf> old;
    old.before = 11;
    old.position = Vector3f(1.0f, -2.0f, 3.5f);
    old.rotation = Quaternionf(0.25f, 0.5f, -0.75f, 1.0f);
    old.color = PackedColor32(10, 20, 30, 40);
    old.scale = Vector3f(4.0f, 5.0f, 6.0f);
    old.after = 99;
    // Offsets: before 0, position 4-15, rotation 16-31, color 32-35, scale 36-47, after 48.
    struct Case
    {
        // A row either edits one tree node or cuts the data. A null change and a length of 0 mean
        // that nothing is altered.
        const char* what;
        const char* record;
        const char* field;
        void (*change)(TypeTree& node);
        size_t length;
    };
    // The cuts fall inside records: 10 is in the middle of the position's y, 20 comes right after
    // the rotation's x, and 44 leaves out just the z of the scale. This shows whether a record
    // copied whole treats a partial one as the field reader does.
    const Case cases[] = {
        {"whole", nullptr, nullptr, nullptr, 0},
        {"cut inside the position", nullptr, nullptr, nullptr, 10},
        {"cut inside the rotation", nullptr, nullptr, nullptr, 20},
        {"cut inside the colour", nullptr, nullptr, nullptr, 34},
        {"cut inside the scale", nullptr, nullptr, nullptr, 44},
        {"cut before the last field", nullptr, nullptr, nullptr, 48},
        {"a renamed field", "position", "y", [](TypeTree& n) { n.m_Name = "Y"; }, 0},
        {"another version", "position", nullptr, [](TypeTree& n) { n.m_Version = 2; }, 0},
        {"a field stored as int", "rotation", "w", [](TypeTree& n) { n.m_Type = "int"; }, 0},
        {"another type name", "scale", nullptr, [](TypeTree& n) { n.m_Type = "Vector4f"; }, 0},
    };
    ForEachByteOrderAndCase(old, 52, cases, [&old](const Case& c, const TypeTree& original, const ByteArray& stored, bool big) {
        TypeTree tree = original;
        // The node is looked up in the copied tree only for rows that have a change; the others
        // hold null names.
        if (c.change != nullptr)
            c.change(Field(tree, c.record, c.field));
        ByteArray data = stored;
        if (c.length != 0)
            data.resize(c.length);
        auto whole = UnreadPlacement<Vector3f, Quaternionf>();
        auto byFields = UnreadPlacement<FloatFields<3>, FloatFields<4> >();
        const std::string wholeLog = SafeReadLogged(whole, tree, data, big);
        const std::string byFieldsLog = SafeReadLogged(byFields, tree, data, big);
        EXPECT_EQ(whole.before, byFields.before);
        // Comparing bytes also covers values that were never read, where the 0xEE filling must
        // still be in place on both sides.
        EXPECT_EQ(std::memcmp(&whole.position, &byFields.position, 12), 0);
        EXPECT_EQ(std::memcmp(&whole.rotation, &byFields.rotation, 16), 0);
        EXPECT_EQ(std::memcmp(&whole.color, &byFields.color, 4), 0);
        EXPECT_EQ(std::memcmp(&whole.scale, &byFields.scale, 12), 0);
        EXPECT_EQ(whole.after, byFields.after);
        // The messages must match as well, so copying a record whole may not hide or add a report
        // about damaged data.
        EXPECT_EQ(wholeLog, byFieldsLog);
        // Only the untouched row has known results; for the others, agreement between the two ways
        // is what is required.
        if (c.length == 0 && c.change == nullptr)
        {
            EXPECT_EQ(std::memcmp(&whole.position, &old.position, 12), 0);
            EXPECT_EQ(std::memcmp(&whole.rotation, &old.rotation, 16), 0);
            EXPECT_EQ(std::memcmp(&whole.color, &old.color, 4), 0);
            EXPECT_EQ(std::memcmp(&whole.scale, &old.scale, 12), 0);
            EXPECT_EQ(whole.after, 99);
            EXPECT_EQ(wholeLog, "");
        }
    });
}
