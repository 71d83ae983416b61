// The terrain data asset: defaults, users and their notification (also while it is destroyed),
// the stored layout (a rewrite gives the same bytes, padding included; the swapped byte order;
// old detail prototypes), and stored data that does not fit.
#include <cstring>
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Utilities/TempDirectory.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"
#include "Tests/Dynamics/OldLayoutRead.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace TerrainDataTests
{
namespace
{
// One received change message. The last two fields are sampled from the watched terrain while the
// message is being handled, because by the time the test looks, a destroyed terrain can no longer
// be asked. They are -1 if no terrain is watched.
struct Notification
{
    int receiver;
    int flags;
    int heightmapWidth;  // of the watched terrain when the message came
    int splatCount;
};
// Shared by the tests of this file, since the handler is a plain function without access to the
// running test. The fixture empties the list at the start of each test.
std::vector<Notification> s_Notifications;
// Not owned. The fixture resets it before and after each test, so that no later message reads a
// terrain that is gone.
TerrainData* s_Watched = nullptr;

void RecordTerrainChanged(void* receiver, int, MessageData& data)
{
    // The receiver arrives as an untyped pointer to a component, so it is cast back to Component
    // first and only then to its base; casting straight to Object would skip any adjustment
    // between the two. The message's integer holds the change flags.
    Notification n = { static_cast<Object*>(static_cast<Vorna::Component*>(receiver))->GetInstanceID(), data.GetInt(),
                       s_Watched != nullptr ? s_Watched->GetHeightmap().GetWidth() : -1,
                       s_Watched != nullptr ? s_Watched->GetSplatDatabase().GetDepth() : -1 };
    s_Notifications.push_back(n);
}

}  // namespace

// The listener's handler joins the table the environment builds (rebuilding it later would drop
// the handlers every class registered).
void RegisterTerrainDataTestHandlers()
{
    // The parameter type given here must agree with the handler's reading of its data as an
    // integer.
    Vorna::GameObject::RegisterMessageHandler(TestListener::kClassID, kTerrainChanged, &RecordTerrainChanged,
                                              kIntMessageParameter);
}

namespace
{
class TerrainDataTest : public TerrainTest
{
protected:
    TerrainDataTest()
    {
        s_Notifications.clear();
        s_Watched = nullptr;
    }
    ~TerrainDataTest() override { s_Watched = nullptr; }

    // A user game object with a listening component; returns the component's instance ID.
    int AddListeningUser(TerrainData& data, Vorna::GameObject*& go)
    {
        go = MakeUser("User");
        TestListener* listener = NewTestObject<TestListener>();
        go->AddComponentInternal(listener);
        data.AddUser(go);
        // The handler records the component that received the message, so the tests need this ID
        // and not that of the game object they registered as the user.
        return listener->GetInstanceID();
    }

    // A terrain with something in every stored field, odd-sized byte arrays among them.
    TerrainData* MakeFilledTerrain()
    {
        // x and z weigh differently in the height, so a transposed grid would not match. The
        // largest value is (32 + 64) / 100 = 0.96, within 0..1.
        TerrainData* data = MakeTerrain(33, Vector3f(64, 10, 32), [](int x, int z) { return float(x + 2 * z) / 100.0f; });
        data->SetName("Filled");
        SplatDatabase& splats = data->GetSplatDatabase();
        SplatDatabase::SplatPrototypes prototypes(2);
        // Only the second prototype is changed, so reading the elements in the wrong order would
        // show. The detail prototypes and tree instances below follow the same pattern.
        prototypes[1].tileSize = Vector2f(3, 4);
        prototypes[1].tileOffset = Vector2f(1, 2);
        splats.SetSplatPrototypes(prototypes);
        DetailDatabase& details = data->GetDetailDatabase();
        DetailDatabase::DetailPatches& patches = details.GetPatches();
        patches.resize(1);
        patches[0].layerIndices.push_back(3);
        // 64 counts are the 8 x 8 samples of a patch for its single layer, at the default of 8
        // samples. Each byte holds its own index.
        for (int i = 0; i < 64; ++i)
            patches[0].numberOfObjects.push_back(UInt8(i));
        patches[0].bounds = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
        details.GetDetailPrototypes().resize(2);
        details.GetDetailPrototypes()[1].renderMode = 1;
        TerrainData::TreePrototypes trees(1);
        trees[0].bendFactor = 0.25f;
        data->SetTreePrototypes(trees);
        TerrainData::TreeInstances instances(3);
        instances[2].position = Vector3f(0.5f, 0.25f, 0.75f);
        instances[2].color = PackedColor32(1, 2, 3, 4);
        data->SetTreeInstances(instances);
        return data;
    }
};
}  // namespace

TEST_F(TerrainDataTest, ANewTerrainHasTheDocumentedDefaults)
{
    TerrainData* data = TrackTerrain(CreateObjectFromCode<TerrainData>());
    EXPECT_EQ(156, data->GetClassID());
    EXPECT_EQ(512, data->GetSplatDatabase().GetAlphamapResolution());
    EXPECT_EQ(512, data->GetSplatDatabase().GetBaseMapResolution());
    const DetailDatabase& details = data->GetDetailDatabase();
    EXPECT_EQ(0, details.GetPatchCount());
    EXPECT_EQ(8, details.GetPatchSamples());
    EXPECT_EQ(ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f), details.GetWavingGrassTint());
    EXPECT_EQ(0.5f, details.GetWavingGrassStrength());
    EXPECT_EQ(0.5f, details.GetWavingGrassAmount());
    EXPECT_EQ(0.5f, details.GetWavingGrassSpeed());
    // Made on its own, because a new terrain has no detail prototypes to look at; the splat and
    // tree prototypes below are made the same way.
    const DetailPrototype prototype;
    EXPECT_EQ(67.0f / 255.0f, prototype.healthyColor.r);
    EXPECT_EQ(26.0f / 255.0f, prototype.dryColor.b);
    EXPECT_EQ(2, prototype.renderMode);
    EXPECT_EQ(Vector3f(1, 1, 1), data->GetHeightmap().GetScale());
    const SplatPrototype splat;
    EXPECT_EQ(Vector2f(15, 15), splat.tileSize);
    EXPECT_EQ(1.0f, TreePrototype().bendFactor);
}

TEST_F(TerrainDataTest, UsersAreNotifiedOnceEachInIDOrderAndNullIsUserZero)
{
    TerrainData* data = MakeTerrain(33, Vector3f(32, 8, 32), [](int, int) { return 0.0f; });
    Vorna::GameObject* first = nullptr;
    Vorna::GameObject* second = nullptr;
    const int a = AddListeningUser(*data, first);
    const int b = AddListeningUser(*data, second);
    // A second registration of the same user must not count: with the null user added below the
    // set holds three, not four.
    data->AddUser(first);
    EXPECT_TRUE(data->HasUser(first));
    EXPECT_FALSE(data->HasUser(nullptr));
    data->AddUser(nullptr);
    EXPECT_TRUE(data->HasUser(nullptr));
    EXPECT_EQ(3u, data->GetUsers().size());
    // A height write notifies with 1, a delayed one with 4.
    const float value = 0.5f;
    data->GetHeightmap().SetHeights(3, 3, 1, 1, &value, true);
    // Three users but two messages: the null user, kept under ID 0, has no object that could
    // receive one.
    ASSERT_EQ(2u, s_Notifications.size());
    // Users are notified in the order of their game objects' IDs, which need not be the order of
    // creation. The lower ID is therefore found first and then mapped to its listener.
    const int lowest = std::min(first->GetInstanceID(), second->GetInstanceID());
    EXPECT_EQ(lowest == first->GetInstanceID() ? a : b, s_Notifications[0].receiver);
    EXPECT_EQ(kTerrainHeightsChangedDelayLod, s_Notifications[0].flags);
    data->RemoveUser(first);
    data->RemoveUser(nullptr);
    s_Notifications.clear();
    data->UpdateUsers(kTerrainDetailsChanged);
    ASSERT_EQ(1u, s_Notifications.size());
    EXPECT_EQ(b, s_Notifications[0].receiver);
    EXPECT_EQ(16, s_Notifications[0].flags);
}

TEST_F(TerrainDataTest, AUserNotInMemoryIsLoadedBeforeItIsNotified)
{
    // A user game object with a listening component (class 33), stored in a file of its own.
    const std::string folder = MakeTempDirectory("terrainusers");
    // The object numbers become the file IDs used below: 1 is the game object, 2 its transform, 3
    // the listener. The names after them only link the objects within this description.
    const char* description = "file sharedassets9.assets\n"
                              "object 1 GameObject user\n"
                              "set m_Name \"Stored user\"\n"
                              "component userTransform\n"
                              "component userListener\n"
                              "object 2 Transform userTransform\n"
                              "ref m_GameObject user\n"
                              "object 3 MeshFilter userListener\n"
                              "ref m_GameObject user\n";
    DataFolderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse(description, error)) << error;
    ASSERT_TRUE(builder.Build(folder, error)) << error;
    PersistentManager& manager = GetPersistentManager();
    // Leads the bare file name to the temporary folder. The instance IDs are then asked for under
    // that bare name.
    manager.SetPathRemap("sharedassets9.assets", (folder + "/sharedassets9.assets").c_str());
    const int userID = manager.GetInstanceIDFromPathAndFileID("sharedassets9.assets", 1);
    const int listenerID = manager.GetInstanceIDFromPathAndFileID("sharedassets9.assets", 3);
    const int transformID = manager.GetInstanceIDFromPathAndFileID("sharedassets9.assets", 2);
    Vorna::GameObject* user = dynamic_cast<Vorna::GameObject*>(manager.ReadObject(userID));
    ASSERT_NE(nullptr, user);
    TerrainData* data = MakeTerrain(33, Vector3f(32, 8, 32), [](int, int) { return 0.0f; });
    data->AddUser(user);
    // Unloaded as unused assets are (kept persistent), the user stays a user by its instance ID.
    for (int id : { listenerID, transformID, userID })
        DeleteObjectWithLabel(Object::IDToPointer(id));
    // Without this the test could pass with the user still in memory and nothing loaded at all.
    ASSERT_EQ(nullptr, Object::IDToPointer(userID));
    // The users are kept as instance IDs and not as pointers, which is why an entry outlives its
    // object.
    EXPECT_TRUE(data->GetUsers().count(userID) != 0);
    s_Notifications.clear();
    // The update has to bring the game object back together with its listener, for the message is
    // received by the component and not by the game object itself.
    data->UpdateUsers(kTerrainTreesChanged);
    EXPECT_NE(nullptr, Object::IDToPointer(userID));
    ASSERT_EQ(1u, s_Notifications.size());
    EXPECT_EQ(listenerID, s_Notifications[0].receiver);
    EXPECT_EQ(2, s_Notifications[0].flags);
    data->RemoveUser(dynamic_cast<Vorna::GameObject*>(Object::IDToPointer(userID)));
    // The objects go first, then the file they came from, and last the path mapping, so that
    // nothing of this file is left for later tests.
    for (int id : { userID, transformID, listenerID })
        UnloadObjectWithInstanceID(id);
    manager.UnloadUnusedSerializedFiles();
    manager.SetPathRemap("sharedassets9.assets", "");
}

TEST_F(TerrainDataTest, DestructionTellsTheUsers256WhileEverythingIsIntact)
{
    TerrainData* data = MakeFilledTerrain();
    Vorna::GameObject* go = nullptr;
    const int listener = AddListeningUser(*data, go);
    // Set only after the terrain is filled, so that the handler records the grid width and splat
    // count as they are during the destruction.
    s_Watched = data;
    s_Notifications.clear();
    DestroySingleObject(data);
    ASSERT_EQ(1u, s_Notifications.size());
    EXPECT_EQ(listener, s_Notifications[0].receiver);
    EXPECT_EQ(256, s_Notifications[0].flags);
    // A width of 33 and two splats mean that the message is sent before the heightmap and the
    // splat database are torn down, so a user may still read the terrain when it hears of its end.
    EXPECT_EQ(33, s_Notifications[0].heightmapWidth);
    EXPECT_EQ(2, s_Notifications[0].splatCount);
}

TEST_F(TerrainDataTest, AwakeningTellsTheUsersTheDataReloaded)
{
    TerrainData* data = MakeTerrain(33, Vector3f(32, 8, 32), [](int, int) { return 0.0f; });
    Vorna::GameObject* go = nullptr;
    AddListeningUser(*data, go);
    s_Notifications.clear();
    data->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The tree prototypes' refresh and the terrain itself.
    ASSERT_EQ(2u, s_Notifications.size());
    EXPECT_EQ(8, s_Notifications[0].flags);
    EXPECT_EQ(8, s_Notifications[1].flags);
}

TEST_F(TerrainDataTest, TheTypeTreeFollowsTheStoredLayout)
{
    TerrainData* data = TrackTerrain(CreateObjectFromCode<TerrainData>());
    TypeTree tree;
    BuildObjectTree(*data, tree);
    struct Node
    {
        const char* path;
        const char* type;
    };
    // A path goes through nested fields, with Array.data standing for an element of a list. These
    // names and types are what stored data is matched by, so renaming a field here would lose it
    // on reading; note that WavingGrassTint has no prefix.
    const Node nodes[] = {
        { "m_SplatDatabase", "SplatDatabase" },
        { "m_SplatDatabase.m_Splats.Array.data.tileOffset", "Vector2f" },
        { "m_SplatDatabase.m_AlphaTextures.Array.data", "PPtr<Texture2D>" },
        { "m_DetailDatabase.m_Patches.Array.data.bounds", "AABB" },
        { "m_DetailDatabase.m_DetailPrototypes.Array.data.healthyColor", "ColorRGBA" },
        { "m_DetailDatabase.WavingGrassTint", "ColorRGBA" },
        { "m_DetailDatabase.m_TreeInstances.Array.data.color", "ColorRGBA" },
        { "m_DetailDatabase.m_TreePrototypes.Array.data.prefab", "PPtr<GameObject>" },
        { "m_DetailDatabase.m_PreloadTextureAtlasData.Array.data", "PPtr<Texture2D>" },
        { "m_Heightmap.m_DefaultPhysicMaterial", "PPtr<PhysicMaterial>" },
        { "m_Heightmap.m_Scale", "Vector3f" },
    };
    for (const Node& node : nodes)
        EXPECT_STREQ(node.type, FindField(tree, node.path).m_Type.c_str()) << node.path;
    EXPECT_EQ(1, FindField(tree, "m_SplatDatabase").m_MetaFlag & 1);
    // Version 2 sets these prototypes apart from stored ones of version 1, which lack
    // usePrototypeMesh.
    EXPECT_EQ(2, FindField(tree, "m_DetailDatabase.m_DetailPrototypes.Array.data").m_Version);
    EXPECT_EQ(2, FindField(tree, "m_DetailDatabase.m_TreeInstances.Array.data.color").m_Version);
    // A reader that goes by the tree learns of the padding from this flag alone; without it, the
    // field after an odd-sized array would be read from the wrong offset.
    EXPECT_NE(0, FindField(tree, "m_Heightmap.m_Heights").m_MetaFlag & kMetaAlignAfter);
    EXPECT_NE(0, FindField(tree, "m_DetailDatabase.m_Patches.Array.data.layerIndices").m_MetaFlag & kMetaAlignAfter);
    EXPECT_NE(0, FindField(tree, "m_DetailDatabase.m_Patches.Array.data.numberOfObjects").m_MetaFlag & kMetaAlignAfter);
}

TEST_F(TerrainDataTest, OddByteArraysArePaddedToFourBytes)
{
    DetailPatch patch;
    patch.layerIndices.push_back(7);
    for (int i = 0; i < 9; ++i)
        patch.numberOfObjects.push_back(UInt8(i + 1));
    const ByteArray bytes = WriteWith<false>([&](StreamedBinaryWrite<false>& t) { patch.Transfer(t); });
    // bounds 24, count 4 + 1 byte + 3 padding, count 4 + 9 bytes + 3 padding.
    ASSERT_EQ(48u, bytes.size());
    // The bounds take bytes 0 to 23 and the layer count 24 to 27, so the single layer index is
    // byte 28 and its padding runs from 29 to 31.
    EXPECT_EQ(7, bytes[28]);
    for (int i = 29; i < 32; ++i)
        EXPECT_EQ(0, bytes[i]) << i;
    UInt32 count = 0;
    // Byte 32 starts the second array. Had the padding been left out, this count would begin at
    // byte 29.
    std::memcpy(&count, &bytes[32], 4);
    EXPECT_EQ(9u, count);

    // 33 x 33 heights are 2178 bytes: two of padding before the error table's count.
    TerrainData* data = MakeTerrain(33, Vector3f(32, 8, 32), [](int, int) { return 1.0f; });
    const ByteArray heights = WriteWith<false>([&](StreamedBinaryWrite<false>& t) { data->GetHeightmap().Transfer(t); });
    ASSERT_GT(heights.size(), 2188u);
    // The height count takes 4 bytes, so the 2178 height bytes end at 2182, and the next multiple
    // of 4 is 2184.
    EXPECT_EQ(0, heights[2182]);
    EXPECT_EQ(0, heights[2183]);
    std::memcpy(&count, &heights[2184], 4);
    EXPECT_EQ(5u, count);
}

TEST_F(TerrainDataTest, AReadTerrainWritesTheSameBytesInBothByteOrders)
{
    TerrainData* source = MakeFilledTerrain();
    for (bool bigEndian : { false, true })
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const ByteArray written = WriteObject(*source, bigEndian);
        TerrainData* copy = TrackTerrain(CreateObjectFromCode<TerrainData>());
        // The read must use up exactly what was written. A shorter or longer read would mean that
        // the two directions disagree on a field or on padding.
        EXPECT_EQ(written.size(), ReadObject(*copy, written, bigEndian));
        // The copy is written again without being awoken, so the bytes show what reading alone
        // restored. A field that was read wrongly would change them, and so would padding that is
        // not always 0.
        const ByteArray rewritten = WriteObject(*copy, bigEndian);
        ASSERT_EQ(written.size(), rewritten.size());
        EXPECT_EQ(0, std::memcmp(written.data(), rewritten.data(), written.size()));
        // Equal bytes cannot reveal a field that is missing from writing and reading alike, so the
        // values that were set on the source are looked up one by one.
        EXPECT_STREQ("Filled", copy->GetName());
        EXPECT_EQ(Vector2f(1, 2), copy->GetSplatDatabase().GetSplatPrototypes()[1].tileOffset);
        // Two splats share one alphamap, and the reference to it has to survive the round trip.
        EXPECT_EQ(1u, copy->GetSplatDatabase().GetAlphaTextures().size());
        ASSERT_EQ(1u, copy->GetDetailDatabase().GetPatches().size());
        EXPECT_EQ(63, copy->GetDetailDatabase().GetPatches()[0].numberOfObjects[63]);
        EXPECT_EQ(1, copy->GetDetailDatabase().GetDetailPrototypes()[1].renderMode);
        EXPECT_EQ(0.25f, copy->GetTreePrototypes()[0].bendFactor);
        EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.75f), copy->GetTreeInstances()[2].position);
        EXPECT_EQ(4, copy->GetTreeInstances()[2].color.a);
        EXPECT_EQ(source->GetHeightmap().GetRawHeight(100), copy->GetHeightmap().GetRawHeight(100));
        EXPECT_EQ(source->GetHeightmap().GetScale(), copy->GetHeightmap().GetScale());
        EXPECT_EQ(source->GetHeightmap().GetPatchError(0, 0, 1), copy->GetHeightmap().GetPatchError(0, 0, 1));
    }
}

namespace
{
// "DetailPrototype" of version 1: no usePrototypeMesh.
struct OldDetailPrototype
{
    PPtr<Vorna::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1, maxWidth = 2, minHeight = 1, maxHeight = 2, noiseSpread = 10, bendFactor = 1;
    ColorRGBAf healthyColor, dryColor;
    float lightmapFactor = 1;
    int renderMode = 0;
    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Marks the data as the older layout. The flag that layout lacks then has to be worked out
        // by the code that reads it.
        transfer.SetVersion(1);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
    }
};
// These two wrappers rebuild the nesting of the real terrain data under its type and field names,
// holding nothing but the old prototypes.
struct OldDetailDatabase
{
    std::vector<OldDetailPrototype> m_DetailPrototypes;
    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes"); }
};
struct OldTerrainData
{
    OldDetailDatabase m_DetailDatabase;
    static const char* GetTypeString() { return "TerrainData"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_DetailDatabase, "m_DetailDatabase"); }
};
}  // namespace

TEST_F(TerrainDataTest, AnOldDetailPrototypeUsesAMeshWhenItsPrototypeResolves)
{
    Vorna::GameObject* mesh = MakeUser("Grass mesh");
    OldTerrainData old;
    old.m_DetailDatabase.m_DetailPrototypes.resize(2);
    // This reference points to a live object and resolves; the second prototype's is left null.
    old.m_DetailDatabase.m_DetailPrototypes[0].prototype = PPtr<Vorna::GameObject>(mesh);
    old.m_DetailDatabase.m_DetailPrototypes[1].renderMode = 1;
    TerrainData* data = TrackTerrain(CreateObjectFromCode<TerrainData>());
    data->GetDetailDatabase().GetDetailPrototypes().resize(2);
    // The target already holds a 1 here, so the 0 expected below must be set by the read and
    // cannot just be a default left in place.
    data->GetDetailDatabase().GetDetailPrototypes()[1].usePrototypeMesh = 1;
    SafeReadFromOldLayout(old, *data);
    const DetailDatabase::DetailPrototypes& read = data->GetDetailDatabase().GetDetailPrototypes();
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(1, read[0].usePrototypeMesh);
    EXPECT_EQ(0, read[1].usePrototypeMesh);
    EXPECT_EQ(1, read[1].renderMode);
}

namespace
{
// A stored detail database whose counts and patches are set independently, so that they can
// contradict each other.
struct StoredDetails
{
    std::vector<DetailPatch> m_Patches;
    int m_PatchCount = 0;
    int m_PatchSamples = 8;
    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    }
};
struct StoredDetailTerrain
{
    StoredDetails m_DetailDatabase;
    static const char* GetTypeString() { return "TerrainData"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_DetailDatabase, "m_DetailDatabase"); }
};
}  // namespace

TEST_F(TerrainDataTest, DetailPatchesThatDisagreeWithTheirCountsAreDropped)
{
    struct Case
    {
        const char* what;
        int patchCount, samples, patches, layers, bytes;
        bool kept;
    };
    // Patches are kept if there are count * count of them and each holds layers * samples *
    // samples bytes: 1 * 8 * 8 = 64, or 2 * 4 * 4 = 32. A count of 2 asks for 4 patches, and two
    // layers of 8 samples for 128 bytes. The negative cases would pass on products alone, as (-1)
    // * (-1) = 1 and (-8) * (-8) = 64, so the signs need a check of their own.
    const Case cases[] = {
        { "one patch of one layer", 1, 8, 1, 1, 64, true },
        { "two layers of four samples", 1, 4, 1, 2, 32, true },
        { "nothing stored", 0, 8, 0, 0, 0, true },
        { "fewer patches than the count squared", 2, 8, 1, 1, 64, false },
        { "bytes short of the layers", 1, 8, 1, 2, 64, false },
        { "bytes past the layers", 1, 8, 1, 0, 3, false },
        { "a negative count", -1, 8, 1, 0, 0, false },
        { "a negative sample count", 1, -8, 1, 1, 64, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredDetailTerrain stored;
        stored.m_DetailDatabase.m_PatchCount = c.patchCount;
        stored.m_DetailDatabase.m_PatchSamples = c.samples;
        stored.m_DetailDatabase.m_Patches.resize(size_t(c.patches));
        for (DetailPatch& patch : stored.m_DetailDatabase.m_Patches)
        {
            // Only the sizes matter for the check; the contents are of no interest here.
            patch.layerIndices.resize_initialized(size_t(c.layers));
            patch.numberOfObjects.resize_initialized(size_t(c.bytes));
        }
        TerrainData* data = TrackTerrain(CreateObjectFromCode<TerrainData>());
        SafeReadFromOldLayout(stored, *data);
        // Opened after the read, so the message must come from the awakening, where the counts are
        // checked.
        LogCapture log;
        data->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(!c.kept, log.Contains("detail layers are dropped"));
        EXPECT_EQ(c.kept ? size_t(c.patches) : 0u, data->GetDetailDatabase().GetPatches().size());
        // The count goes back to 0 together with the patches, since a count left behind would
        // promise patches that no longer exist.
        EXPECT_EQ(c.kept ? c.patchCount : 0, data->GetDetailDatabase().GetPatchCount());
    }
}

// A stored splat count far beyond what the data holds makes the read run past the object's end:
// the terrain data is named corrupted once and its splats, details and trees are not used (no
// alphamap is made for the lying count).
TEST_F(TerrainDataTest, ALyingSplatCountIsReportedAndItsDataIsNotUsed)
{
    TerrainData* source = MakeFilledTerrain();
    ByteArray written = WriteObject(*source);
    // The splat count follows the name ("Filled": 4 + 6 bytes, padded to 12).
    const int32_t stored = int32_t(source->GetSplatDatabase().GetSplatPrototypes().size());
    int32_t count = 0;
    std::memcpy(&count, written.data() + 12, 4);
    // Guards the fixed offset: if the name or the layout before the splats changes, the test stops
    // here and does not overwrite some other field.
    ASSERT_EQ(stored, count);
    // The data holds two prototypes, so reading 1000 of them uses up the rest of the object and
    // goes on past its end.
    const int32_t lie = 1000;
    std::memcpy(written.data() + 12, &lie, 4);
    TerrainData* copy = TrackTerrain(CreateObjectFromCode<TerrainData>());
    LogCapture log;
    ReadObject(*copy, written);
    copy->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(log.Contains("The terrain data 'Filled' is corrupted (its stored data runs past its end); its splats, detail "
                             "patches and trees are not used."))
        << log.Text();
    EXPECT_TRUE(copy->GetSplatDatabase().GetSplatPrototypes().empty());
    // Taken at its word, the count of 1000 would call for 250 alphamaps.
    EXPECT_TRUE(copy->GetSplatDatabase().GetAlphaTextures().empty());
    EXPECT_TRUE(copy->GetDetailDatabase().GetPatches().empty());
    EXPECT_TRUE(copy->GetTreeInstances().empty());
}

TEST_F(TerrainDataTest, TruncatedStreamsLoadWithoutCrashingAndCheckWhatTheyHold)
{
    TerrainData* source = MakeFilledTerrain();
    const ByteArray written = WriteObject(*source);
    // The first cut falls inside the name, after its 4-byte length and three letters. The others
    // fall at a quarter, at half, and 100 bytes and 1 byte before the end, so different fields are
    // cut short.
    for (size_t cut : { size_t(7), written.size() / 4, written.size() / 2, written.size() - 100, written.size() - 1 })
    {
        SCOPED_TRACE(cut);
        ByteArray truncated;
        // The shortened data gets a buffer of its own, so a read past the cut cannot quietly find
        // the rest of the original bytes.
        truncated.assign(written.data(), written.data() + cut);
        TerrainData* copy = TrackTerrain(CreateObjectFromCode<TerrainData>());
        ReadObject(*copy, truncated);
        copy->AwakeFromLoad(kDefaultAwakeFromLoad);
        const Heightmap& h = copy->GetHeightmap();
        // Either the whole grid arrived or nothing of it is used.
        EXPECT_TRUE(h.HasPatchTables() || h.GetWidth() == 0) << h.GetWidth();
        // The source has two splats, which need one alphamap. More than that would mean that a
        // count was taken from data that never arrived.
        EXPECT_LE(copy->GetSplatDatabase().GetAlphaTextures().size(), 1u);
    }
}
}  // namespace TerrainDataTests
