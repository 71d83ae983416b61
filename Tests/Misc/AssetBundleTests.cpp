// AssetBundle: name lookup, the stored layout in both byte orders, the version-1
// safe read, remapping order, hide flags and the bundle's source.
#include <cstring>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Misc/AssetBundleTestEnvironment.h"

namespace
{
typedef dynamic_array<unsigned char> ByteArray;

// A bundle object that is destroyed with the scope.
struct ScopedBundle
{
    ScopedBundle() : bundle(*static_cast<AssetBundle*>(Object::Produce(CLASS_AssetBundle))) {}
    ~ScopedBundle() { DestroySingleObject(&bundle); }
    AssetBundle& bundle;
};

AssetBundle::AssetInfo Info(int index, int size, int instanceID)
{
    AssetBundle::AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(instanceID);
    return info;
}

// Inserts straight into the container, so the name is stored exactly as given, capitals included.
// The lookup test needs this to store "Capital".
void Add(AssetBundle& bundle, const char* name, const AssetBundle::AssetInfo& info)
{
    bundle.m_Container.insert(std::make_pair(EngineString(name), info));
}

// Returns the IDs in the order of the range, so a test can also see how entries with equal names
// are ordered.
std::vector<int> AssetIDs(const AssetBundle::AssetRange& range)
{
    std::vector<int> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.asset.GetInstanceID());
    return ids;
}

// Streams a value through its own Transfer into a byte array. kSwap reverses this machine's byte
// order; the tests take true to mean big-endian, which holds on a little-endian host.
template<bool kSwap, class T>
ByteArray Write(T& value)
{
    ByteArray data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<kSwap> transfer;
    CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    value.Transfer(transfer);
    // The write is completed and its result checked before data is returned, so a failed write is
    // reported here and not as a puzzling difference in the bytes later.
    EXPECT_TRUE(cache.CompleteWriting());
    return data;
}

// Returns the position at which reading ended. A caller compares it with the data size to prove
// that no stored byte was left over.
template<bool kSwap, class T>
size_t Read(T& value, const ByteArray& data)
{
    ByteArrayCacheReader reader(data);
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, data.size());
    value.Transfer(transfer);
    return cache.End();
}

// Runs the same Transfer as reading and writing do, but to describe the fields in a type tree. The
// root is named "Base", the name SafeRead passes too.
template<class T>
void BuildTree(T& value, TypeTree& tree)
{
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    proxy.Transfer(value, "Base");
}

// Reads data by the stored tree instead of by the value's own layout. The tree must be built from
// the type that wrote the data, otherwise the positions in it do not fit the bytes.
template<class T>
void SafeRead(T& value, const TypeTree& stored, const ByteArray& data)
{
    ByteArrayCacheReader reader(data);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(stored, 0, data.size(), 0);
    cache.InitRead(reader, 0, data.size());
    transfer.Transfer(value, "Base");
}

// The expected stored bytes, written independently of the transfer code.
struct Expected
{
    bool big;
    std::vector<unsigned char> bytes;
    // Appends the four bytes of a number in the chosen order: 0x01020304 gives 01 02 03 04 when
    // big is set and 04 03 02 01 when it is not.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
    // Stores the length, the characters without a terminator, and zeros up to a multiple of four.
    // In little-endian form "b" becomes 01 00 00 00 62 00 00 00. Padding is counted from the start
    // of all bytes, which works because every item before it also ends on a 4-byte boundary.
    void String(const char* text)
    {
        const size_t length = std::strlen(text);
        U32(uint32_t(length));
        bytes.insert(bytes.end(), text, text + length);
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    // Without file-ID conversion a reference stores its instance ID, then path ID 0.
    void Pointer(int instanceID)
    {
        // The cast keeps the two's complement bits, so -40 is stored as 0xFFFFFFD8.
        U32(uint32_t(instanceID));
        U32(0);
    }
};

// Gives each stored field some content, so that a skipped or misplaced field changes the bytes.
// SampleBytes spells out the same values by hand and the remapping test builds on them, so a
// change here has to be made in both places as well.
void FillSample(AssetBundle& bundle)
{
    bundle.SetName("b");
    bundle.m_PreloadTable.push_back(PPtr<Object>(-40));
    Add(bundle, "a", Info(0, 1, -42));
    bundle.m_MainAsset = Info(0, 1, -42);
    AssetBundleScriptInfo script;
    script.className = "C";
    script.nameSpace = "N";
    script.assemblyName = "A";
    // Four different bytes, so that a wrong byte order shows.
    script.hash = 0x01020304u;
    bundle.m_ScriptCompatibility.push_back(script);
    AssetBundle::ClassHash hash;
    hash.first = 4;
    hash.second = 0xAABBCCDDu;
    bundle.m_ClassCompatibility.push_back(hash);
}

// The calls follow the stored field order, and each list starts with its element count. With these
// values the result is 108 bytes long: 20 for the name and the preload table, 28 for the
// container, 16 for the main asset, 32 for the script list and 12 for the class list.
std::vector<unsigned char> SampleBytes(bool big)
{
    Expected e{big, {}};
    e.String("b");
    e.U32(1);  // m_PreloadTable
    e.Pointer(-40);
    e.U32(1);  // m_Container
    e.String("a");
    e.U32(0);
    e.U32(1);
    e.Pointer(-42);
    e.U32(0);  // m_MainAsset
    e.U32(1);
    e.Pointer(-42);
    e.U32(1);  // m_ScriptCompatibility
    e.String("C");
    e.String("N");
    e.String("A");
    e.U32(0x01020304u);
    e.U32(1);  // m_ClassCompatibility
    e.U32(4);
    e.U32(0xAABBCCDDu);
    return e.bytes;
}

// Each size is checked with ASSERT before its elements are compared, so a mismatch ends this
// helper instead of running past the shorter list. The caller still continues after such a
// failure.
void ExpectSameContent(const AssetBundle& a, const AssetBundle& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    ASSERT_EQ(a.m_PreloadTable.size(), b.m_PreloadTable.size());
    for (size_t i = 0; i < a.m_PreloadTable.size(); ++i)
        EXPECT_EQ(a.m_PreloadTable[i], b.m_PreloadTable[i]);
    ASSERT_EQ(a.m_Container.size(), b.m_Container.size());
    // Walking both containers in step also compares the order of entries with equal names. Only
    // the first iterator is tested against its end, which relies on the size check above.
    for (auto i = a.m_Container.begin(), j = b.m_Container.begin(); i != a.m_Container.end(); ++i, ++j)
    {
        EXPECT_EQ(i->first, j->first);
        EXPECT_EQ(i->second.preloadIndex, j->second.preloadIndex);
        EXPECT_EQ(i->second.preloadSize, j->second.preloadSize);
        EXPECT_EQ(i->second.asset, j->second.asset);
    }
    EXPECT_EQ(a.m_MainAsset.asset, b.m_MainAsset.asset);
    EXPECT_EQ(a.m_MainAsset.preloadSize, b.m_MainAsset.preloadSize);
    ASSERT_EQ(a.m_ScriptCompatibility.size(), b.m_ScriptCompatibility.size());
    for (size_t i = 0; i < a.m_ScriptCompatibility.size(); ++i)
    {
        EXPECT_EQ(a.m_ScriptCompatibility[i].className, b.m_ScriptCompatibility[i].className);
        EXPECT_EQ(a.m_ScriptCompatibility[i].nameSpace, b.m_ScriptCompatibility[i].nameSpace);
        EXPECT_EQ(a.m_ScriptCompatibility[i].assemblyName, b.m_ScriptCompatibility[i].assemblyName);
        EXPECT_EQ(a.m_ScriptCompatibility[i].hash, b.m_ScriptCompatibility[i].hash);
    }
    ASSERT_EQ(a.m_ClassCompatibility.size(), b.m_ClassCompatibility.size());
    for (size_t i = 0; i < a.m_ClassCompatibility.size(); ++i)
    {
        EXPECT_EQ(a.m_ClassCompatibility[i].first, b.m_ClassCompatibility[i].first);
        EXPECT_EQ(a.m_ClassCompatibility[i].second, b.m_ClassCompatibility[i].second);
    }
}

// The layout version 1 stored: name -> pointer and a plain main pointer.
struct Version1Bundle
{
    // The same type name as the real class, so that the stored root passes for an AssetBundle when
    // a bundle is read from it.
    static const char* GetTypeString() { return "AssetBundle"; }
    EngineString m_Name;
    std::multimap<EngineString, PPtr<Object> > m_Container;
    PPtr<Object> m_MainAsset;
    // Makes no SetVersion call, which leaves the tree at version 1; the test that uses this layout
    // asserts that before it reads.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", kMetaHidden);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
    }
};

// Version 2 with two fields reordered and the script list left out.
struct PartialVersion2Bundle
{
    static const char* GetTypeString() { return "AssetBundle"; }
    EngineString m_Name = "partial";
    std::vector<AssetBundle::ClassHash> m_ClassCompatibility;
    std::multimap<EngineString, AssetBundle::AssetInfo> m_Container;
    template<class T>
    void Transfer(T& transfer)
    {
        // Marks the data as the current layout, so the container is read as complete AssetInfo
        // entries and not converted from plain pointers.
        transfer.SetVersion(2);
        transfer.Transfer(m_Name, "m_Name", kMetaHidden);
        transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
        transfer.Transfer(m_Container, "m_Container");
    }
};

// Notes each instance ID in the order it is visited and answers with the ID plus 1000. The list
// shows which references were reached, and the changed IDs show that the answers were written
// back: -40 becomes 960.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, int) override
    {
        visited.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
    std::vector<int> visited;
};
}

TEST(AssetBundle, FreshBundleHasHideFlags4AndNothingElse)
{
    ScopedBundle scoped;
    AssetBundle& bundle = scoped.bundle;
    EXPECT_EQ(bundle.GetClassID(), CLASS_AssetBundle);
    EXPECT_EQ(bundle.GetHideFlags(), 4);
    EXPECT_TRUE(bundle.m_PreloadTable.empty());
    EXPECT_TRUE(bundle.m_Container.empty());
    EXPECT_TRUE(bundle.m_ScriptCompatibility.empty());
    EXPECT_TRUE(bundle.m_ClassCompatibility.empty());
    EXPECT_TRUE(bundle.m_MainAsset.asset.IsNull());
    EXPECT_EQ(bundle.GetWebStream(), nullptr);
    EXPECT_TRUE(bundle.GetFileNames().empty());
    EXPECT_STREQ(Object::ClassIDToString(CLASS_AssetBundle).c_str(), "AssetBundle");
    EXPECT_EQ(Object::GetSuperClassID(CLASS_AssetBundle), CLASS_NamedObject);
}

TEST(AssetBundle, LookupLowersOnlyTheRequestedName)
{
    ScopedBundle scoped;
    AssetBundle& bundle = scoped.bundle;
    // Equal names are inserted with the higher instance ID first, so an order by
    // value would show.
    Add(bundle, "textures/rock.png", Info(0, 0, -10));
    Add(bundle, "sound/hit", Info(0, 0, -20));
    Add(bundle, "sound/hit", Info(0, 0, -30));
    Add(bundle, "Capital", Info(0, 0, -40));

    // Only letter case is adjusted, and only in the request. A backslash, a missing extension or a
    // leading space finds nothing, and neither does an empty name. "Capital" cannot be reached by
    // either spelling, because the request is lowered to "capital" while the stored name keeps its
    // capital.
    const struct
    {
        const char* name;
        std::vector<int> ids;
    } cases[] = {
        {"textures/rock.png", {-10}},
        {"Textures/Rock.PNG", {-10}},
        {"textures\\rock.png", {}},
        {"textures/rock", {}},
        {" textures/rock.png", {}},
        {"sound/hit", {-20, -30}},
        {"SOUND/HIT", {-20, -30}},
        {"Capital", {}},
        {"capital", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssetIDs(bundle.LookupAssetName(c.name)), c.ids) << c.name;
    // All assets come in name order. An upper-case C sorts before the lower-case names, so -40 is
    // first, and the two "sound/hit" entries keep their insertion order.
    EXPECT_EQ(AssetIDs(bundle.GetAllAssets()), (std::vector<int>{-40, -20, -30, -10}));
}

TEST(AssetBundle, StreamedFormIsTheVersion2LayoutInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ScopedBundle written, read;
        FillSample(written.bundle);
        // The byte order is a template argument, so the run-time flag has to choose between two
        // instantiations.
        const ByteArray data = big ? Write<true>(written.bundle) : Write<false>(written.bundle);
        // Comparing with the handwritten bytes comes before the round trip: a mistake made alike
        // in writing and reading would cancel out when the bundle is read back.
        EXPECT_EQ(std::vector<unsigned char>(data.begin(), data.end()), SampleBytes(big));
        const size_t end = big ? Read<true>(read.bundle, data) : Read<false>(read.bundle, data);
        EXPECT_EQ(end, data.size());
        ExpectSameContent(written.bundle, read.bundle);
    }
}

// The IDs -8, -4, -6 neither rise nor fall, so sorting equal names by ID in either direction would
// show in the result.
TEST(AssetBundle, StreamedReadKeepsEqualNamesInStoredOrder)
{
    ScopedBundle written, read;
    Add(written.bundle, "b", Info(0, 0, -2));
    Add(written.bundle, "a", Info(0, 0, -8));
    Add(written.bundle, "a", Info(0, 0, -4));
    Add(written.bundle, "a", Info(0, 0, -6));
    Read<false>(read.bundle, Write<false>(written.bundle));
    EXPECT_EQ(AssetIDs(read.bundle.LookupAssetName("a")), (std::vector<int>{-8, -4, -6}));
}

TEST(AssetBundle, TypeTreeNamesTheStoredFieldsAndTypes)
{
    ScopedBundle scoped;
    TypeTree tree;
    BuildTree(scoped.bundle, tree);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::pair<std::string, std::string> > fields;
    // Only the direct children are collected, in stored order. Inserting, renaming or moving a
    // field therefore fails here, and such a change would also alter the bytes that SampleBytes
    // expects.
    for (const TypeTree& child : tree.m_Children)
        fields.emplace_back(child.m_Name.c_str(), child.m_Type.c_str());
    const std::vector<std::pair<std::string, std::string> > expected = {
        {"m_Name", "string"}, {"m_PreloadTable", "vector"}, {"m_Container", "map"}, {"m_MainAsset", "AssetInfo"},
        {"m_ScriptCompatibility", "vector"}, {"m_ClassCompatibility", "vector"}};
    EXPECT_EQ(fields, expected);

    // List elements sit below two more levels, "Array" and then "data", so an element's member has
    // a path such as m_Container.Array.data.first.
    const struct
    {
        const char* path;
        const char* type;
    } nodes[] = {
        {"m_PreloadTable.Array.data", "PPtr<Object>"},
        {"m_Container.Array.data", "pair"},
        {"m_Container.Array.data.first", "string"},
        {"m_Container.Array.data.second", "AssetInfo"},
        {"m_MainAsset.preloadIndex", "int"},
        {"m_MainAsset.preloadSize", "int"},
        {"m_MainAsset.asset", "PPtr<Object>"},
        {"m_ScriptCompatibility.Array.data", "AssetBundleScriptInfo"},
        {"m_ScriptCompatibility.Array.data.className", "string"},
        {"m_ScriptCompatibility.Array.data.nameSpace", "string"},
        {"m_ScriptCompatibility.Array.data.assemblyName", "string"},
        {"m_ScriptCompatibility.Array.data.hash", "UInt32"},
        {"m_ClassCompatibility.Array.data", "pair"},
        {"m_ClassCompatibility.Array.data.first", "int"},
        {"m_ClassCompatibility.Array.data.second", "UInt32"},
    };
    for (const auto& n : nodes)
    {
        const TypeTree* node = FindNodeByFieldPath(tree, n.path);
        // Ends the test on a missing node, since the next line dereferences it.
        ASSERT_NE(node, nullptr) << n.path;
        EXPECT_EQ(node->m_Type, n.type) << n.path;
    }
}

TEST(AssetBundle, SafeReadOfVersion1ConvertsContainerAndMainAsset)
{
    Version1Bundle old;
    old.m_Name = "old";
    old.m_Container.insert(std::make_pair(EngineString("hat"), PPtr<Object>(-100)));
    old.m_Container.insert(std::make_pair(EngineString("coat"), PPtr<Object>(-102)));
    old.m_MainAsset = PPtr<Object>(-102);
    TypeTree stored;
    BuildTree(old, stored);
    ASSERT_EQ(stored.m_Version, 1);
    const ByteArray data = Write<false>(old);

    ScopedBundle scoped;
    AssetBundle& bundle = scoped.bundle;
    // Content put in beforehand separates what is replaced from what is kept. The container is
    // stored in version 1, so "stale" has to disappear; the preload table and class list are not,
    // so their entries must survive the read.
    bundle.m_PreloadTable.push_back(PPtr<Object>(-7));
    AssetBundle::ClassHash hash;
    hash.first = 1;
    hash.second = 9;
    bundle.m_ClassCompatibility.push_back(hash);
    Add(bundle, "stale", Info(3, 4, -5));
    SafeRead(bundle, stored, data);

    EXPECT_STREQ(bundle.GetName(), "old");
    ASSERT_EQ(bundle.m_Container.size(), 2u);
    // Name order, although "hat" was inserted first. A version 1 entry has only a pointer, so its
    // converted AssetInfo gets the empty preload range 0, 0.
    const std::pair<const char*, int> expected[] = {{"coat", -102}, {"hat", -100}};
    auto it = bundle.m_Container.begin();
    for (const auto& e : expected)
    {
        EXPECT_EQ(it->first, e.first);
        EXPECT_EQ(it->second.preloadIndex, 0);
        EXPECT_EQ(it->second.preloadSize, 0);
        EXPECT_EQ(it->second.asset.GetInstanceID(), e.second);
        ++it;
    }
    EXPECT_EQ(bundle.m_MainAsset.asset.GetInstanceID(), -102);
    EXPECT_EQ(bundle.m_MainAsset.preloadIndex, 0);
    EXPECT_EQ(bundle.m_MainAsset.preloadSize, 0);
    ASSERT_EQ(bundle.m_PreloadTable.size(), 1u);
    EXPECT_EQ(bundle.m_PreloadTable[0].GetInstanceID(), -7);
    ASSERT_EQ(bundle.m_ClassCompatibility.size(), 1u);
    EXPECT_EQ(bundle.m_ClassCompatibility[0].second, 9u);
}

TEST(AssetBundle, SafeReadOfVersion2ReadsFieldsByNameAndKeepsAbsentOnes)
{
    // Stored without the script list: the reader keeps the bundle's own.
    PartialVersion2Bundle stored;
    AssetBundle::ClassHash hash;
    hash.first = 21;
    hash.second = 0x5555u;
    stored.m_ClassCompatibility.push_back(hash);
    stored.m_Container.insert(std::make_pair(EngineString("x"), Info(1, 2, -60)));
    TypeTree tree;
    BuildTree(stored, tree);

    ScopedBundle scoped;
    AssetBundleScriptInfo script;
    script.className = "Kept";
    scoped.bundle.m_ScriptCompatibility.push_back(script);
    // The stored order puts the class list before the container, while the bundle's own order has
    // it last. Reading by position would take one for the other; matching by name gives both their
    // right values.
    SafeRead(scoped.bundle, tree, Write<false>(stored));

    ASSERT_EQ(scoped.bundle.m_ClassCompatibility.size(), 1u);
    EXPECT_EQ(scoped.bundle.m_ClassCompatibility[0].first, 21);
    EXPECT_EQ(scoped.bundle.m_ClassCompatibility[0].second, 0x5555u);
    ASSERT_EQ(scoped.bundle.m_Container.size(), 1u);
    EXPECT_EQ(scoped.bundle.m_Container.begin()->second.preloadIndex, 1);
    EXPECT_EQ(scoped.bundle.m_Container.begin()->second.preloadSize, 2);
    EXPECT_EQ(scoped.bundle.m_Container.begin()->second.asset.GetInstanceID(), -60);
    ASSERT_EQ(scoped.bundle.m_ScriptCompatibility.size(), 1u);
    EXPECT_EQ(scoped.bundle.m_ScriptCompatibility[0].className, "Kept");
}

TEST(AssetBundle, RemappingVisitsPreloadTableContainerAssetsAndMainAssetOnly)
{
    ScopedBundle scoped;
    AssetBundle& bundle = scoped.bundle;
    FillSample(bundle);  // preload -40, container "a" -> -42, main -42, one script, one class
    bundle.m_PreloadTable.push_back(PPtr<Object>(-44));
    Add(bundle, "c", Info(1, 1, -46));
    Add(bundle, "b", Info(0, 2, -48));
    // Replaces the sample's main asset, so that its ID differs from every container ID and the
    // visit can be told apart.
    bundle.m_MainAsset = Info(1, 1, -50);

    RecordingFunctor functor;
    RemapPPtrTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    bundle.VirtualRedirectTransfer(transfer);

    // The preload table goes first in index order, then the container in name order, then the main
    // asset. "c" was added before "b", yet -48 is visited before -46.
    EXPECT_EQ(functor.visited, (std::vector<int>{-40, -44, -42, -48, -46, -50}));
    EXPECT_EQ(bundle.m_PreloadTable[0].GetInstanceID(), 960);
    EXPECT_EQ(bundle.m_PreloadTable[1].GetInstanceID(), 956);
    // In name order: a is -42 + 1000 = 958, b is -48 + 1000 = 952 and c is -46 + 1000 = 954.
    EXPECT_EQ(AssetIDs(bundle.GetAllAssets()), (std::vector<int>{958, 952, 954}));
    EXPECT_EQ(bundle.m_MainAsset.asset.GetInstanceID(), 950);
    // Everything that is not a reference stays as it was.
    EXPECT_EQ(bundle.m_MainAsset.preloadIndex, 1);
    EXPECT_EQ(bundle.LookupAssetName("b").first->second.preloadSize, 2);
    EXPECT_EQ(bundle.m_ScriptCompatibility[0].hash, 0x01020304u);
    EXPECT_EQ(bundle.m_ClassCompatibility[0].second, 0xAABBCCDDu);
}

TEST(AssetBundle, PreloadRangeMustLieInsideTheTable)
{
    ScopedBundle scoped;
    scoped.bundle.m_PreloadTable.resize(3);
    // With three entries, an empty range may start at 3, just past the end, but not at 4. The pair
    // 1 and 0x7FFFFFFF would overflow if index and size were added as 32-bit ints, so the check
    // must reject it without relying on that sum.
    const struct
    {
        int index, size;
        bool valid;
    } cases[] = {
        {0, 0, true}, {0, 3, true}, {2, 1, true}, {3, 0, true}, {3, 1, false}, {-1, 1, false},
        {0, -1, false}, {1, 0x7FFFFFFF, false}, {0x7FFFFFFF, 0x7FFFFFFF, false}, {4, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoped.bundle.IsValidPreloadRange(c.index, c.size), c.valid) << c.index << ", " << c.size;
}

// A bundle's file names come either from the cached names or from the file entries. Setting one
// source drops the other, and GetFileNames answers from the one set last.
TEST(AssetBundle, OneSourceAtATime)
{
    ScopedBundle scoped;
    AssetBundle& bundle = scoped.bundle;
    EngineStringVector cached;
    cached.push_back("CAB-one");
    cached.push_back("CAB-two");
    bundle.SetCachedFileNames(cached);
    EXPECT_EQ(bundle.GetFileNames(), cached);

    AssetBundleFileEntries entries(1);
    entries[0].name = "CAB-file";
    entries[0].offset = 60;
    entries[0].size = 100;
    bundle.SetBundleFileEntries(entries);
    ASSERT_EQ(bundle.GetFileNames().size(), 1u);
    EXPECT_EQ(bundle.GetFileNames()[0], "CAB-file");
    EXPECT_EQ(bundle.GetBundleFileEntries()[0].offset, 60u);

    bundle.SetCachedFileNames(cached);
    // Going back to cached names has to clear the entries; otherwise the bundle would still report
    // offsets into a file it no longer uses.
    EXPECT_TRUE(bundle.GetBundleFileEntries().empty());
    EXPECT_EQ(bundle.GetFileNames(), cached);
}
