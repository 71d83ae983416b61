// The TagManager's serialized form: user tags and layer names in and out.
#include <map>
#include "Runtime/BaseClasses/TagManager.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
// A stored TagManager: the tag list, then 32 layer strings, as writing lays them out.
ByteArray StoredTagManager(const std::vector<std::string>& tags, const std::map<int, std::string>& layers)
{
    ByteArray data;
    auto put32 = [&data](uint32_t v) { for (int i = 0; i < 4; ++i) data.push_back((unsigned char)(v >> (8 * i))); };
    auto putString = [&](const std::string& s) {
        put32(uint32_t(s.size()));
        for (char c : s) data.push_back((unsigned char)c);
        while (data.size() % 4 != 0) data.push_back(0);
    };
    put32(uint32_t(tags.size()));
    for (const std::string& t : tags) putString(t);
    for (int i = 0; i < kNumLayers; ++i)
        putString(layers.count(i) ? layers.at(i) : std::string());
    return data;
}
}

TEST(TagManager, ReadsUserTagsAndLayersAndWritesThemBack)
{
    RegisterDefaultTagsAndLayers();
    TagManager* manager = static_cast<TagManager*>(Object::Produce(CLASS_TagManager));
    ASSERT_NE(manager, nullptr);
    const ByteArray stored = StoredTagManager({"Enemy", "Pickup", ""}, {{3, "Hidden"}, {9, "Ground"}});
    EXPECT_EQ(ReadValue<false>(*manager, stored), stored.size());
    EXPECT_EQ(TagToString(20000), "Enemy");
    EXPECT_EQ(TagToString(20001), "Pickup");
    EXPECT_EQ(TagToString(20002), "");
    EXPECT_EQ(StringToTag("Pickup"), 20001);
    EXPECT_EQ(LayerToString(3), "") << "names of built-in layer slots are ignored";
    EXPECT_EQ(LayerToString(9), "Ground");
    EXPECT_EQ(LayerToString(4), "Water");

    const ByteArray written = WriteValue<false>(*manager);
    EXPECT_EQ(Bytes(written), Bytes(StoredTagManager({"Enemy", "Pickup", ""}, {{0, "Default"}, {1, "TransparentFX"},
                                                       {2, "Ignore Raycast"}, {4, "Water"}, {9, "Ground"}})));

    TypeTree tree;
    BuildTree(*manager, tree);
    std::vector<const TypeTree*> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(&child);
    ASSERT_EQ(fields.size(), size_t(1 + kNumLayers));
    EXPECT_EQ(fields[0]->m_Name, "tags");
    EXPECT_EQ(fields[0]->m_MetaFlag & 0x800, 0x800);
    EXPECT_EQ(fields[1]->m_Name, "Builtin Layer 0");
    EXPECT_EQ(fields[1]->m_MetaFlag & 0x10, 0x10);
    EXPECT_EQ(fields[8]->m_Name, "Builtin Layer 7");
    EXPECT_EQ(fields[9]->m_Name, "User Layer 8");
    EXPECT_EQ(fields[9]->m_MetaFlag & 0x10, 0);
    EXPECT_EQ(fields[32]->m_Name, "User Layer 31");

    // A second read replaces every user entry.
    EXPECT_EQ(ReadValue<false>(*manager, StoredTagManager({"Player"}, {})), StoredTagManager({"Player"}, {}).size());
    EXPECT_EQ(TagToString(20001), "");
    EXPECT_EQ(LayerToString(9), "");
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(20000), "Player");
    DestroySingleObject(manager);
    RegisterDefaultTagsAndLayers();
}

TEST(TagManager, WritingWithoutUserTagsStoresOneEmptyName)
{
    RegisterDefaultTagsAndLayers();
    TagManager::StringList tags;
    TagManager::GetUserTagList(tags);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0], "");
    RegisterDefaultTag("Boss", 20000);
    TagManager::GetUserTagList(tags);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], "Boss");
    EXPECT_EQ(tags[1], "");
    RegisterDefaultTagsAndLayers();
}

namespace
{
// A stored TagManager of an older layout: the tag list only.
struct TagsOnly
{
    static const char* GetTypeString() { return "TagManager"; }
    static bool AllowTransferOptimization() { return false; }
    static bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(tags, "tags", 0x800); }
    TagManager::StringList tags;
};
}

TEST(TagManager, SafeReadKeepsNamesOfFieldsTheStoredTreeLacks)
{
    RegisterDefaultTagsAndLayers();
    RegisterDefaultLayer(12, "Ground");
    TagsOnly stored;
    stored.tags = {"Enemy", ""};
    TypeTree tree;
    BuildTree(stored, tree);
    const ByteArray data = WriteValue<false>(stored);
    TagManager* manager = static_cast<TagManager*>(Object::Produce(CLASS_TagManager));
    SafeReadValue(*manager, tree, data);
    EXPECT_EQ(TagToString(20000), "Enemy");
    EXPECT_EQ(LayerToString(12), "Ground") << "a layer missing from the stored tree keeps its name";
    DestroySingleObject(manager);
    RegisterDefaultTagsAndLayers();
}
