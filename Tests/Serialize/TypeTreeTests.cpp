// Type trees: the proxy's size and flag rules, comparison, stored trees and field paths.
#include <cstring>
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
// The float follows the byte without Align, so the summed size is 1 + 4 = 5, unlike the size of
// the struct in memory.
struct ByteAndFloat
{
    static const char* GetTypeString() { return "ByteAndFloat"; }
    unsigned char b = 0;
    float f = 0;
    template<class T> void Transfer(T& t) { t.Transfer(b, "b"); t.Transfer(f, "f"); }
};

struct WithString
{
    static const char* GetTypeString() { return "WithString"; }
    EngineString s;
    template<class T> void Transfer(T& t) { t.Transfer(s, "s"); }
};

// A stored node in file version 9's layout.
void AppendNode(std::vector<unsigned char>& out, const char* type, const char* name, int size, int version, int children)
{
    // The + 1 copies the terminating zero, which is what ends each name in the stored form.
    out.insert(out.end(), type, type + std::strlen(type) + 1);
    out.insert(out.end(), name, name + std::strlen(name) + 1);
    // Six ints, 24 bytes in the host's byte order. Children are not nested inside the node: the
    // caller appends them right after it, in pre-order, as many as the last int says.
    const int ints[] = {size, 0, 0, version, 0, children};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ints);
    out.insert(out.end(), p, p + sizeof(ints));
}

// A chain in which each node but the last announces one child. A level takes 2 + 2 + 24 = 28
// bytes, so 50 levels are 1400.
std::vector<unsigned char> NestedTree(int levels)
{
    std::vector<unsigned char> out;
    for (int i = 0; i < levels; ++i)
        AppendNode(out, "T", "n", -1, 1, i + 1 < levels ? 1 : 0);
    return out;
}
}

TEST(TypeTree, ProxyTransferSizesAndFlags)
{
    ByteAndFloat bf;
    TypeTree tree;
    BuildTree(bf, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "ByteAndFloat");
    EXPECT_EQ(tree.m_ByteSize, 5) << "padding is not counted";
    EXPECT_EQ(tree.m_Children.front().m_Type, "UInt8");
    // Indices run in pre-order: b has 1 and f has 2.
    EXPECT_EQ(tree.m_Children.back().m_Index, 2);

    WithString ws;
    TypeTree st;
    BuildTree(ws, st);
    // A string has no fixed length, so its size is -1, and that carries over to the struct
    // containing it.
    EXPECT_EQ(st.m_ByteSize, -1);
    // The alignment is requested two levels further down, on the array inside the string; the root
    // shows it through this flag.
    EXPECT_TRUE(st.m_MetaFlag & kMetaChildAligns);
    const TypeTree& str = st.m_Children.front();
    EXPECT_EQ(str.m_Type, "string");
    const TypeTree& array = str.m_Children.front();
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    // Compared as a whole, so any further flag on the array would fail here.
    EXPECT_EQ(array.m_MetaFlag, kMetaHidden | kMetaAlignAfter);
    EXPECT_EQ(array.m_Children.front().m_Name, "size");
    EXPECT_EQ(array.m_Children.back().m_Type, "char");
    EXPECT_EQ(array.m_Children.back().m_ByteSize, 1);
}

TEST(TypeTree, MatchIgnoresIndexArrayAndFlagsOtherThanAlignButNotVersions)
{
    ByteAndFloat bf;
    TypeTree a;
    BuildTree(bf, a);
    // Each entry is one edit to a fresh tree and whether the result should still match. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    struct Change { const char* what; void (*apply)(TypeTree&); bool matches; };
    const Change changes[] = {
        {"index", [](TypeTree& t) { t.m_Children.front().m_Index = 9; }, true},
        {"is-array", [](TypeTree& t) { t.m_Children.front().m_IsArray = 1; }, true},
        {"other flag", [](TypeTree& t) { t.m_Children.front().m_MetaFlag |= kMetaHidden | kMetaChildAligns; }, true},
        {"align flag", [](TypeTree& t) { t.m_Children.front().m_MetaFlag |= kMetaAlignAfter; }, false},
        {"child version", [](TypeTree& t) { t.m_Children.back().m_Version = 2; }, false},
        {"name", [](TypeTree& t) { t.m_Children.back().m_Name = "g"; }, false},
        {"size", [](TypeTree& t) { t.m_Children.back().m_ByteSize = 8; }, false},
        {"child count", [](TypeTree& t) { t.AddChild(); }, false},
    };
    for (const Change& c : changes)
    {
        // A new copy for each change, so that edits do not add up and hide which one decided the
        // result.
        TypeTree b = a;
        c.apply(b);
        EXPECT_EQ(TypeTreesMatch(a, b), c.matches) << c.what;
    }
}

TEST(TypeTree, StoredTreeDepthAndChildLimits)
{
    // Fifty levels are the deepest chain accepted; the 51 below are refused.
    std::vector<unsigned char> fifty = NestedTree(50);
    TypeTree t50;
    const uint8_t* it = fifty.data();
    EXPECT_TRUE(ReadStoredTypeTree(t50, it, fifty.data() + fifty.size(), 9, false));
    // The reader advances the caller's pointer, and after success it stands right behind the last
    // node.
    EXPECT_EQ(it, fifty.data() + fifty.size());

    std::vector<unsigned char> deep = NestedTree(51);
    TypeTree t51;
    it = deep.data();
    LogCapture log;
    EXPECT_FALSE(ReadStoredTypeTree(t51, it, deep.data() + deep.size(), 9, false));
    EXPECT_NE(log.Take().find("Fatal error while reading file. Header is invalid!"), std::string::npos);

    // One above the accepted number of children, as the limit suggests, and a negative count. The
    // data holds a single node, so failure alone could also come from running out of bytes; the
    // empty child list shows that the count itself was refused.
    for (int children : {5001, -1})
    {
        std::vector<unsigned char> wide;
        AppendNode(wide, "T", "n", -1, 1, children);
        TypeTree tw;
        it = wide.data();
        LogCapture log2;
        EXPECT_FALSE(ReadStoredTypeTree(tw, it, wide.data() + wide.size(), 9, false)) << children;
        EXPECT_NE(log2.Take().find("Header is invalid!"), std::string::npos);
        EXPECT_TRUE(tw.m_Children.empty()) << "refused before any child is added";
    }

    // Truncated data fails instead of reading past the buffer.
    std::vector<unsigned char> cut = NestedTree(2);
    // Leaves 53 of 56 bytes, which cuts into the child count of the second node.
    cut.resize(cut.size() - 3);
    TypeTree tc;
    it = cut.data();
    LogCapture log3;
    EXPECT_FALSE(ReadStoredTypeTree(tc, it, cut.data() + cut.size(), 9, false));
}

TEST(TypeTree, StoredTreeRoundTripsTheProxyTree)
{
    ByteAndFloat bf;
    TypeTree built;
    BuildTree(bf, built);
    std::vector<unsigned char> bytes;
    // Written by hand to equal what BuildTree produces: 5 bytes in the root with two children of 1
    // and 4 bytes. TypeTreesMatch then compares the two sources.
    AppendNode(bytes, "ByteAndFloat", "Base", 5, 1, 2);
    AppendNode(bytes, "UInt8", "b", 1, 1, 0);
    AppendNode(bytes, "float", "f", 4, 1, 0);
    TypeTree stored;
    const uint8_t* it = bytes.data();
    ASSERT_TRUE(ReadStoredTypeTree(stored, it, bytes.data() + bytes.size(), 9, false));
    EXPECT_TRUE(TypeTreesMatch(stored, built));
    // The parent link must lead to the caller's own root object, not to a temporary used while
    // reading.
    EXPECT_EQ(stored.m_Children.back().m_Father, &stored);
}

TEST(TypeTree, FindNodeByFieldPath)
{
    TypeTree root;
    // The root's name is not part of a path; searching starts with its children.
    root.m_Name = "Base";
    TypeTree& pos = root.AddChild();
    pos.m_Name = "m_LocalPosition";
    pos.AddChild().m_Name = "x";
    pos.AddChild().m_Name = "y";
    const TypeTree* x = FindNodeByFieldPath(root, "m_LocalPosition.x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_Name, "x");
    // A path part must equal the whole name, so the prefix m_Local finds nothing. A missing last
    // part gives null too, not the parent.
    EXPECT_EQ(FindNodeByFieldPath(root, "m_Local.x"), nullptr);
    EXPECT_EQ(FindNodeByFieldPath(root, "m_LocalPosition.z"), nullptr);
}

namespace
{
// Only the middle field carries the flag, so its effect on the field after it can be seen.
struct NoIndexField
{
    static const char* GetTypeString() { return "NoIndexField"; }
    int a = 0, b = 0, c = 0;
    template<class T> void Transfer(T& t) { t.Transfer(a, "a"); t.Transfer(b, "b", kMetaNoIndex); t.Transfer(c, "c"); }
};
}

TEST(TypeTree, NoIndexFlagNeedsTheOptionBit)
{
    NoIndexField v;
    TypeTree plain, flagged;
    BuildTree(v, plain);
    // With the option, b gets -1 and uses up no number, so c moves from 3 to 2. Without it the
    // flag changes nothing.
    BuildTree(v, flagged, kTransferNoIndexForFlagged);
    auto indices = [](const TypeTree& t) {
        std::vector<int> out;
        for (const TypeTree& c : t.m_Children)
            out.push_back(c.m_Index);
        return out;
    };
    EXPECT_EQ(indices(plain), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(indices(flagged), (std::vector<int>{1, -1, 2}));
}
