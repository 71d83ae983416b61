// Safe reading: fields by name and order, renames, converters, allowed type
// changes and walks bounded by the object's range.
#include <cstring>
#include <map>
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
// Writes value's stored form and builds its tree (the "old" layout).
template<class Old>
void Store(Old& old, TypeTree& tree, ByteArray& data, bool big = false)
{
    BuildTree(old, tree);
    data = big ? WriteValue<true>(old) : WriteValue<false>(old);
}

struct OldOrder
{
    static const char* GetTypeString() { return "Thing"; }
    int a = 1;
    EngineString s = "xyz";
    std::vector<EngineString> list = {"a", "bb", "ccc", "dddd", "e"};
    float b = 2.5f;
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); t.Transfer(s, "s"); t.Transfer(list, "list"); t.Transfer(b, "b"); }
};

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

struct OldRender
{
    static const char* GetTypeString() { return "RenderSettings"; }
    int m_Fog = 3;
    float m_Ambient = 0.75f;
    template<class T> void Transfer(T& t) { t.Transfer(m_Fog, "m_Fog"); t.Transfer(m_Ambient, "m_Ambient"); }
};
struct NewRender
{
    static const char* GetTypeString() { return "RenderSettings"; }
    float m_AmbientLight = 0;
    int m_Fog = 0;
    template<class T> void Transfer(T& t) { t.Transfer(m_AmbientLight, "m_AmbientLight"); t.Transfer(m_Fog, "m_Fog"); }
};
struct OldHolder
{
    static const char* GetTypeString() { return "Holder"; }
    std::map<int, int> m;
    PPtr<Object> tex;
    template<class T> void Transfer(T& t) { t.TransferWithTypeString(m, "m", "vector_map"); t.TransferWithTypeString(tex, "tex", "PPtr<Texture2D>"); }
};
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
        for (size_t i = 0; i < length; ++i)
            stored += char('a' + i);
        NamedValue old{stored.c_str(), 5};
        TypeTree tree;
        ByteArray data;
        Store(old, tree, data);

        NamedValue exact{stored.c_str(), 77};
        SafeReadValue(exact, tree, data);
        EXPECT_EQ(5, exact.v) << stored;
        for (size_t position : {size_t(0), length / 2, length - 1})
        {
            std::string other = stored;
            other[position] = 'Z';
            NamedValue changed{other.c_str(), 77};
            SafeReadValue(changed, tree, data);
            EXPECT_EQ(77, changed.v) << other;
        }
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
    EXPECT_EQ((Convert<short, unsigned long long>(-2)), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ((Convert<unsigned short, unsigned char>(65535)), 255);
    EXPECT_EQ((Convert<int, bool>(5)), true);
    EXPECT_EQ((Convert<unsigned char, int>(200)), 200) << "zero-extended";
    EXPECT_EQ((Convert<signed char, unsigned int>(-1)), 0xFFFFFFFFu) << "sign-extended";
    EXPECT_EQ((Convert<bool, int>(true)), 1);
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
        std::memcpy(bad.data() + 12, &count, 4);
        NewOrder value;
        LogCapture log;
        SafeReadValue(value, tree, bad);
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
    EXPECT_EQ(data.size(), 8u) << "size 0 transfers neither bytes nor padding";

    Typeless five;
    five.bytes = {1, 2, 3, 4, 5};
    five.after = -1;
    data = WriteValue<false>(five);
    EXPECT_EQ(Bytes(data), (std::vector<unsigned char>{5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    Typeless back;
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
    noBlob.m_Children.pop_front();
    ByteArray afterOnly;
    afterOnly.resize(4);
    Typeless missing;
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
template<> struct Nested<0> { typedef int type; };

template<int Depth>
void FillNested(typename Nested<Depth>::type& value, int& next)
{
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
    EXPECT_EQ(4096, value.deep[1][1][1][1][1][1][1][1][1][1][1][1]);
}
