// Levels of a data folder written by the data-folder writer, loaded through the
// background loader: level look-up by name and index, single and additive loads with
// the keep list, the manager context and the random generators, the first scene,
// scene activation and frames that must complete, damaged files, and the order of
// the subsystems' post-load steps.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineRandomGenerator.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
// Level 0 "Intro" is "mainData", 1 "Forest" is "level0" with its shared assets, 2 "Cave"
// is "level1". The Forest holds two render settings (a duplicate manager).
const char* const kDataFolder = R"(
file mainData
object 20 GameObject intro
set m_Name "Intro"
set m_IsActive true
component introTransform
object 21 Transform introTransform
ref m_GameObject intro

file sharedassets1.assets
object 1 PreloadData preload
add m_Assets leaf
object 2 PreloadData leaf
set m_Name "Leaf"
object 3 PreloadData bark
set m_Name "Bark"

file sharedassets3.assets
object 1 GameObject notPreload
set m_Name "NotAPreload"

file sharedassets7.assets
object 1 GameObject batchRoot
set m_Name "BatchRoot"
component batchRootTransform
object 2 Transform batchRootTransform
ref m_GameObject batchRoot
object 3 GameObject anchor
set m_Name "Anchor"
component anchorTransform
object 4 Transform anchorTransform
ref m_GameObject anchor

file level0
object 1 GameObject tree
set m_Name "Tree"
set m_IsActive true
component treeTransform
object 2 Transform treeTransform
ref m_GameObject tree
object 3 GameObject branch
set m_Name "Branch"
set m_IsActive true
component branchTransform
object 4 Transform branchTransform
ref m_GameObject branch
object 5 RenderSettings firstSettings
object 6 RenderSettings secondSettings
object 7 Texture2D forestLight
set m_Name "ForestLight0"
object 8 LightmapSettings forestLightmaps
fill forestLightmaps

file level1
object 1 GameObject rock
set m_Name "Rock"
set m_IsActive true
component rockTransform
object 2 Transform rockTransform
ref m_GameObject rock
object 3 RenderSettings caveSettings
object 4 Texture2D caveLight0
set m_Name "CaveLight0"
object 5 Texture2D caveLight1
set m_Name "CaveLight1"
object 6 LightmapSettings caveLightmaps
fill caveLightmaps
object 10 GameObject rockLit0
set m_Name "RockLit0"
set m_IsActive false
component rockLit0Renderer
object 11 MeshRenderer rockLit0Renderer
ref m_GameObject rockLit0
set m_LightmapIndex 0
object 12 GameObject rockLit1
set m_Name "RockLit1"
set m_IsActive false
component rockLit1Renderer
object 13 MeshRenderer rockLit1Renderer
ref m_GameObject rockLit1
set m_LightmapIndex 1
object 14 GameObject rockUnlit
set m_Name "RockUnlit"
set m_IsActive false
component rockUnlitRenderer
object 15 MeshRenderer rockUnlitRenderer
ref m_GameObject rockUnlit
set m_LightmapIndex 255
object 16 GameObject rockReserved
set m_Name "RockReserved"
set m_IsActive false
component rockReservedRenderer
object 17 MeshRenderer rockReservedRenderer
ref m_GameObject rockReserved
set m_LightmapIndex 254
)";

// Both are set once by the environment's SetUp: the folder the data files are written to, and the
// current folder to go back to before that one is removed.
std::string s_Folder;
std::string s_PreviousFolder;

// Game objects told "OnLevelWasLoaded", through their transforms, with the level index.
std::vector<std::pair<std::string, int>> s_LevelWasLoaded;
// Registered for the Transform class, so a game object is heard of only if it has a transform. The
// receiver arrives untyped and is read as the component base, which is enough to reach the game
// object.
void OnLevelWasLoaded(void* receiver, int, MessageData& data)
{
    Vorna::Component* transform = static_cast<Vorna::Component*>(receiver);
    s_LevelWasLoaded.emplace_back(transform->GetGameObject().GetName(), data.GetInt());
}

// The lightmap entries of a level's settings: its 2D textures named prefix0, prefix1, ... as
// direct lightmaps (the textures are described before the settings).
bool FillLightmaps(Object& object, const char* prefix, int count, int mode, std::string& error)
{
    std::vector<Object*> textures;
    // This finds the textures of every level alive at the moment, so the prefix is what keeps one
    // level's lightmaps apart from another's.
    Object::FindObjectsOfType(CLASS_Texture2D, &textures);
    std::vector<LightmapData> entries(static_cast<size_t>(count));
    // Entry i takes the texture named prefix + i: with "CaveLight" and a count of 2, entry 0 gets
    // CaveLight0 and entry 1 gets CaveLight1. If several textures share a name, the last one found
    // wins.
    for (int i = 0; i < count; ++i)
        for (Object* texture : textures)
            if (std::string(texture->GetName()) == prefix + std::to_string(i))
                entries[size_t(i)].m_Lightmap = PPtr<Texture2D>(texture->GetInstanceID());
    // An entry still null had no texture of its name. The filler then fails before it touches the
    // settings, so no half-filled lightmap list is written.
    for (const LightmapData& entry : entries)
        if (entry.m_Lightmap.IsNull())
        {
            error = std::string("no texture ") + prefix;
            return false;
        }
    LightmapSettings& settings = static_cast<LightmapSettings&>(object);
    settings.SetLightmaps(entries.data(), entries.size());
    settings.SetLightmapsMode(mode);
    return true;
}
// The counts and modes differ on purpose of the tests: Forest has one lightmap in mode 1 and Cave
// two in mode 0. An additive load of Cave then has to shift indices by 1 and meets a different
// mode (1 is reported as Dual, 0 as Single).
bool FillForestLightmaps(Object& object, std::string& error) { return FillLightmaps(object, "ForestLight", 1, 1, error); }
bool FillCaveLightmaps(Object& object, std::string& error) { return FillLightmaps(object, "CaveLight", 2, 0, error); }

// Process-wide state that is set up once for all tests: registered classes, the persistent
// manager, the data files and the build settings. Tests share it, so whatever they change in it
// they must put back themselves.
class LevelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterTextureClasses();
        RegisterRendererClasses();
        RegisterMeshRendererClasses();
        InitializeEngineNoGraphics();
        // The handler is declared with an int parameter, which is what it reads with GetInt. The
        // registration comes before InitializeMessageHandlers.
        Vorna::RegisterMessageHandler(CLASS_Transform, kLevelWasLoaded, &OnLevelWasLoaded, kIntMessageParameter);
        Vorna::InitializeMessageHandlers();
        // Owned by this environment and deleted in TearDown; the tests reach it through
        // GetPersistentManager.
        m_Manager = new PlayerPersistentManager(2);
        // An unset and an empty TMPDIR both fall back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/vorna-levels-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer ending
        // in a zero, which is appended by hand because the copied range leaves it out.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        s_Folder = buffer.data();
        // The "fill" lines of the data text refer to these two names, so the fillers are
        // registered before the text is parsed and built.
        RegisterDataFolderFiller("forestLightmaps", &FillForestLightmaps);
        RegisterDataFolderFiller("caveLightmaps", &FillCaveLightmaps);
        DataFolderBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse(kDataFolder, error)) << error;
        ASSERT_TRUE(builder.Build(s_Folder, error)) << error;
        // The player reads its files by name from the data folder, its current folder.
        s_PreviousFolder = std::filesystem::current_path().string();
        std::filesystem::current_path(s_Folder);

        BuildSettings* settings = static_cast<BuildSettings*>(Object::Produce(CLASS_BuildSettings));
        settings->Reset();
        // The position in this list is the level index and has to follow the order of the files in
        // the data text: index 0 is mainData, and index n from 1 on is the file "level" followed
        // by n - 1.
        settings->m_Levels = {"Assets/Scenes/Intro.scene", "Assets/Scenes/Forest.scene", "Assets/Caves/Cave.scene"};
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
        // The build settings were already woken by hand above, so the context is rebuilt with an
        // empty queue.
        AwakeFromLoadQueue none;
        RebuildManagerContext(none);
    }
    void TearDown() override
    {
        // The order matters: the preload manager goes first because its loads read through the
        // persistent manager deleted below, and the current folder is left before it is removed.
        ReleasePreloadManager();
        std::filesystem::current_path(s_PreviousFolder);
        delete m_Manager;
        std::filesystem::remove_all(s_Folder);
    }

private:
    PlayerPersistentManager* m_Manager = nullptr;
};
// The initializer of this variable registers the environment before main runs. GoogleTest takes
// ownership of the object and deletes it, so nothing here may delete it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new LevelEnvironment);

// Counts the captured lines of type error that contain the text. A line counts once however often
// the text occurs in it, and warnings do not count.
int ErrorCount(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const CapturedLine& line : log.Lines())
        count += line.type == kLogTypeError && line.text.find(text) != std::string::npos;
    return count;
}

// Searches only the objects in memory and loads nothing, so null means not loaded or already
// destroyed. With several objects of one name it returns whichever comes first; CountGameObjects
// tells duplicates apart.
Vorna::GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> all;
    Object::FindObjectsOfType(CLASS_GameObject, &all);
    for (Object* object : all)
        if (std::string(object->GetName()) == name)
            return static_cast<Vorna::GameObject*>(object);
    return nullptr;
}

// The lightmap indices of the renderers of every game object named name, in ascending order.
std::vector<int> LightmapIndicesOf(const char* name)
{
    std::vector<Object*> renderers;
    // The data describes mesh renderers only, so this search by the base class relies on derived
    // classes being found too.
    Object::FindObjectsOfType(CLASS_Renderer, &renderers);
    std::vector<int> indices;
    for (Object* object : renderers)
    {
        Renderer* renderer = static_cast<Renderer*>(object);
        if (std::string(renderer->GetGameObject().GetName()) == name)
            indices.push_back(renderer->GetLightmapIndex());
    }
    // The order in which objects are found is not something to rely on; sorted, two copies compare
    // reliably with a list such as {1, 3}.
    std::sort(indices.begin(), indices.end());
    return indices;
}
// Gives -1 both for no renderer and for more than one, so a test that expects a real index also
// proves that exactly one copy is loaded.
int LightmapIndexOf(const char* name)
{
    const std::vector<int> indices = LightmapIndicesOf(name);
    return indices.size() == 1 ? indices[0] : -1;
}

// Unlike FindGameObject this shows duplicates, for example a scene that was loaded twice by
// mistake.
int CountGameObjects(const char* name)
{
    std::vector<Object*> all;
    Object::FindObjectsOfType(CLASS_GameObject, &all);
    int count = 0;
    for (Object* object : all)
        count += std::string(object->GetName()) == name;
    return count;
}

// Plays the part of the player's main loop: each round integrates what the background loader has
// ready, then sleeps briefly to let it get on. The frame limit turns a load that hangs into a
// failed expectation instead of a test that never ends.
bool RunFramesUntil(const std::function<bool()>& condition, int frames = 2000)
{
    for (int i = 0; i < frames; ++i)
    {
        if (condition())
            return true;
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    // The loop tests the condition before its frame, so what the last frame achieved is only seen
    // by this final check.
    return condition();
}

// Loads a level of the build settings by name and waits until it is integrated.
void LoadLevelNow(const char* name, PreloadManagerOperation::LoadingMode mode)
{
    EngineString path, assets;
    int index = -1;
    // A failed ASSERT leaves this helper only, not the test that called it, so the caller goes on
    // and fails at its own expectations as well.
    ASSERT_TRUE(GetLevelPathAndIndex(name, -1, path, assets, index));
    // The last argument is false, so the load may spread over several frames; the test of a level
    // that must complete passes true.
    PreloadManagerOperation* operation = PreloadManagerOperation::LoadLevel(path, assets, index, mode, false);
    EXPECT_TRUE(RunFramesUntil([&] { return operation->IsDone(); })) << name;
    // The reference is given up only now because the wait above polls the operation.
    // ProcessFinishedOperations then lets the manager deal with the finished load before the next
    // one starts.
    operation->Release();
    GetPreloadManager().ProcessFinishedOperations();
}

// Back to an empty world between tests: every scene object destroyed, the keep list emptied.
class LevelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list is cleared before the first scene is loaded, so the tests that compare the
        // whole list also rely on that scene adding no entry.
        s_LevelWasLoaded.clear();
        ResetLevelLoadingWorld();
    }
    void TearDown() override
    {
        // The preload manager goes first, so that a load left over by a failed test is not still
        // pending while the world is reset.
        ReleasePreloadManager();
        ResetLevelLoadingWorld();
        // Put back last: the reset above still runs with the services the test installed, so their
        // callbacks may be called after the test body has ended.
        SetLevelLoadingServices(LevelLoadingServices());
    }
    static void ResetLevelLoadingWorld()
    {
        // Besides loading Intro, this empties the keep list and sets the loaded level to 0; Intro
        // itself is then destroyed with the rest.
        LoadFirstLevel();
        // These are the names the data files can bring in; objects that a test creates under other
        // names are its own to remove. The inner loop repeats because several additive loads of
        // Cave leave several Rocks, and it ends because each pass destroys one at once.
        for (const char* name : {"Intro", "Tree", "Branch", "Rock", "NotAPreload", "RockLit0", "RockLit1", "RockUnlit", "RockReserved"})
            while (Vorna::GameObject* go = FindGameObject(name))
                DestroyObjectImmediate(go);
    }
};
}

TEST_F(LevelTest, LevelsAreFoundByNameWithoutFolderExtensionOrLetterCaseAndByIndex)
{
    // "CAVE" matches "Assets/Caves/Cave.scene", and an empty name falls back to the index. Index n
    // gives sharedassets n, and the look-up only forms that name: no sharedassets0 or
    // sharedassets2 is written to the data folder, yet both are returned.
    const struct
    {
        const char* name;
        int index;
        const char* path;
        const char* assets;
        int outIndex;
    } found[] = {
        {"forest", -1, "level0", "sharedassets1.assets", 1},
        {"CAVE", -1, "level1", "sharedassets2.assets", 2},
        {"Intro", -1, "mainData", "sharedassets0.assets", 0},
        {"", 2, "level1", "sharedassets2.assets", 2},
    };
    for (const auto& c : found)
    {
        // Start values that no correct answer contains show that a success overwrites all three
        // outputs.
        EngineString path = "stale", assets = "stale";
        int index = 99;
        EXPECT_TRUE(GetLevelPathAndIndex(c.name, c.index, path, assets, index)) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_EQ(assets, c.assets) << c.name;
        EXPECT_EQ(index, c.outIndex) << c.name;
    }
    EXPECT_EQ(GetLevelCount(), 3);

    // The extension is dropped from the entries of the build settings, not from the requested
    // name, so "Forest.scene" matches nothing. With three levels, index 3 is the first one out of
    // range.
    const struct
    {
        const char* name;
        int index;
        const char* message;
    } refused[] = {
        {"Desert", -1, "Level 'Desert' (-1) couldn't be loaded"},
        {"Forest.scene", -1, "Level 'Forest.scene' (-1) couldn't be loaded"},
        {"", 3, "Level '' (3) couldn't be loaded"},
    };
    for (const auto& c : refused)
    {
        // A new capture for each case, so that the count of 1 speaks of this call alone.
        LogCapture log;
        EngineString path = "stale", assets = "stale";
        int index = 99;
        EXPECT_FALSE(GetLevelPathAndIndex(c.name, c.index, path, assets, index)) << c.name;
        EXPECT_EQ(ErrorCount(log, std::string(c.message) + " because it has not been added to the build settings.\n"
                                  "To add a level to the build settings use the menu File->Build Settings..."), 1)
            << log.Text();
        // A refusal clears the outputs as well: empty strings and -1 rather than the values passed
        // in.
        EXPECT_TRUE(path.empty() && assets.empty());
        EXPECT_EQ(index, -1);
        EXPECT_FALSE(IsLoadingLevel()) << "nothing queued";
    }

    // A level streamed in under "BuildPlayer-<name>" has no index.
    PersistentManager& pm = GetPersistentManager();
    EXPECT_FALSE(CanStreamedLevelBeLoaded("Canyon"));
    // The content is simply Cave's file again; only the stream's name counts for the look-up. The
    // same question is asked before and after, so the answer is known to come from the stream.
    ASSERT_TRUE(pm.LoadExternalStream("BuildPlayer-Canyon", (s_Folder + "/level1").c_str()));
    EXPECT_TRUE(CanStreamedLevelBeLoaded("Canyon"));
    EngineString path, assets;
    int index = 99;
    EXPECT_TRUE(GetLevelPathAndIndex("Canyon", -1, path, assets, index));
    EXPECT_EQ(path, "BuildPlayer-Canyon");
    EXPECT_EQ(assets, "BuildPlayer-Canyon.sharedAssets");
    EXPECT_EQ(index, -1);
    // The persistent manager outlives this test, so the stream is taken out again to keep "Canyon"
    // unknown to the others.
    pm.UnloadStream("BuildPlayer-Canyon");
}

// A scene mesh renderer keeps its light-probe anchor alive, not its static batch root: unloading
// destroys the root's transform and game object when nothing else reaches them.
TEST_F(LevelTest, UnloadingFollowsARenderersLightProbeAnchorAndNotItsStaticBatchRoot)
{
    PersistentManager& pm = GetPersistentManager();
    // Path IDs 1 to 4 go to entries 0 to 3: the batch root's game object, its transform, the
    // anchor's game object, its transform.
    int ids[4];
    for (int pathID = 1; pathID <= 4; ++pathID)
    {
        ids[pathID - 1] = pm.GetInstanceIDFromPathAndFileID("sharedassets7.assets", pathID);
        // PPtrToObject loads the object from its file if needed. The checks after the collection
        // use IDToPointer instead, which only looks in memory; otherwise the check itself would
        // bring a destroyed object back.
        ASSERT_NE(PPtrToObject(ids[pathID - 1]), nullptr) << pathID;
    }
    Vorna::GameObject& scene = CreateGameObject("Batched", {"Transform", "MeshRenderer"});
    MeshRenderer* renderer = scene.QueryComponentExactType<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // Both references name transforms, entries 1 and 3. The two pairs are built alike in the file,
    // so the kind of reference is the only thing that can make their fates differ.
    renderer->SetStaticBatchRoot(PPtr<Transform>(ids[1]));
    renderer->SetLightProbeAnchor(PPtr<Transform>(ids[3]));

    GarbageCollectSharedAssets(false);
    EXPECT_EQ(Object::IDToPointer(ids[0]), nullptr) << "the batch root's game object";
    EXPECT_EQ(Object::IDToPointer(ids[1]), nullptr) << "the batch root";
    EXPECT_NE(Object::IDToPointer(ids[2]), nullptr) << "the anchor's game object, through the anchor";
    EXPECT_NE(Object::IDToPointer(ids[3]), nullptr) << "the anchor";
    // The renderer still names the root: a dereference loads it again from its file.
    EXPECT_EQ(renderer->GetStaticBatchRoot().GetInstanceID(), ids[1]);
    // With the renderer gone nothing set up here refers to the anchor any more, so the second
    // collection is there to clear it away for the tests that follow.
    DestroyObjectImmediate(&scene);
    GarbageCollectSharedAssets(false);
}

TEST_F(LevelTest, SingleLoadKeepsWhatTheKeepListReachesAndRebuildsTheWorld)
{
    // keptTwice and its child survive (the child only because its parent is kept); a kept
    // object destroyed meanwhile leaves the list; plain goes.
    Vorna::GameObject& keptTwice = CreateGameObject("KeptTwice", {"Transform"});
    Vorna::GameObject& child = CreateGameObject("Child", {"Transform"});
    ASSERT_TRUE(child.QueryComponentExactType<Transform>()->SetParent(keptTwice.QueryComponentExactType<Transform>(), 0));
    Vorna::GameObject& gone = CreateGameObject("Gone", {"Transform"});
    Vorna::GameObject& plain = CreateGameObject("Plain", {"Transform"});
    // The IDs are noted before the load because the reference to plain dangles afterwards; an ID
    // can still be looked up once its object is gone.
    const int keptID = keptTwice.GetInstanceID(), childID = child.GetInstanceID();
    const int plainID = plain.GetInstanceID();
    // Kept twice on purpose: the list does not merge duplicates, and the load has to leave both
    // entries in place while it drops the one of the destroyed object.
    AddToKeepList(keptTwice);
    AddToKeepList(gone);
    AddToKeepList(keptTwice);
    DestroyObjectImmediate(&gone);
    // Draws that a load must undo.
    for (int k = 1; k <= kEngineRandomGeneratorCount; ++k)
        for (int i = 0; i < k; ++i)
            GetEngineRandomGenerator(k).Get();

    LogCapture log;
    LoadLevelNow("Forest", PreloadManagerOperation::kLoadLevelSingle);

    EXPECT_NE(Object::IDToPointer(keptID), nullptr);
    EXPECT_NE(Object::IDToPointer(childID), nullptr) << "referenced by a kept object";
    EXPECT_EQ(Object::IDToPointer(plainID), nullptr);
    EXPECT_EQ(GetKeepList(), (KeepList{keptID, keptID}));
    EXPECT_FALSE(keptTwice.TestHideFlag(kKeepMarkHideFlag)) << "the mark lasts for the load only";
    EXPECT_FALSE(child.TestHideFlag(kKeepMarkHideFlag));
    Vorna::GameObject* tree = FindGameObject("Tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->IsActive());
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(GetLoadedLevelName(), "Forest");
    EXPECT_EQ(FindGameObject("Intro"), nullptr) << "the first scene's objects went";

    // Every active game object heard of the level, once, with its index.
    std::vector<std::pair<std::string, int>> heard = s_LevelWasLoaded;
    // The order in which objects are told is not part of the expectation. An object told twice
    // would still show up as an extra entry.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"Branch", 1}, {"Child", 1}, {"KeptTwice", 1}, {"Tree", 1}}));

    // Of the two render settings the first (path ID 5; a scene's objects get instance IDs
    // start + 2 x path ID, the tree has path ID 1) is the level's.
    EXPECT_EQ(ErrorCount(log, "Multiple managers are loaded of type: RenderSettings"), 1) << log.Text();
    ASSERT_NE(GetManagerFromContext(ManagerContext::kRenderSettings), nullptr);
    // Worked out: the settings lie at start + 10 and the tree at start + 2, so the difference is
    // 8. The second settings, with path ID 6, would give 10.
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kRenderSettings)->GetInstanceID(), tree->GetInstanceID() + 8);
    // A per-scene manager the level lacks is made fresh.
    ASSERT_NE(GetManagerFromContext(ManagerContext::kHaloManager), nullptr);
    EXPECT_STREQ(GetManagerFromContext(ManagerContext::kHaloManager)->GetName(), "HaloManager");

    // The five generators start over: generator k as if seeded with k (worked out by hand).
    const RandomGenerator& one = GetEngineRandomGenerator(1);
    // This is a reference to the live generator, and each Get advances it, so the state is checked
    // before the draws below.
    EXPECT_EQ(one.x, 1u);
    // Each state word is the one before times 1812433253 plus 1, modulo 2^32. From the seed 1 this
    // gives 1812433254, then 1900727103, then 3690981084.
    EXPECT_EQ(one.y, 1812433254u);
    EXPECT_EQ(one.z, 1900727103u);
    EXPECT_EQ(one.w, 3690981084u);
    // The first draw of generator 1, traced: t = x ^ (x << 11) = 1 ^ 2048 = 2049, and t ^ (t >> 8)
    // = 2057. Then w ^ (w >> 19) ^ 2057, with w = 3690981084 and w >> 19 = 7039, gives 3690984874.
    const uint32_t firstDraws[5][3] = {{3690984874u, 2346916618u, 2899782266u},
                                       {1186273981u, 3867984362u, 3765237486u},
                                       {2976518176u, 1097723169u, 2956625211u},
                                       {471800340u, 1567401615u, 2027683624u},
                                       {2262068647u, 3082244601u, 2404208486u}};
    for (int k = 1; k <= kEngineRandomGeneratorCount; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(GetEngineRandomGenerator(k).Get(), firstDraws[k - 1][i]) << "generator " << k;

    // The fixture's reset does not know this name, so the kept object has to be removed here.
    DestroyObjectImmediate(&keptTwice);
}

TEST_F(LevelTest, AdditiveLoadKeepsTheLevelItsManagersAndSendsNoLevelMessage)
{
    LoadLevelNow("Forest", PreloadManagerOperation::kLoadLevelSingle);
    // Kept as a pointer so that the check below is one of identity: the slot must hold the very
    // same object, not an equal one from Cave.
    Object* settings = GetManagerFromContext(ManagerContext::kRenderSettings);
    // Forgets the messages of the single load, so that an empty list below speaks of the additive
    // load alone.
    s_LevelWasLoaded.clear();

    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelAdditive);
    EXPECT_NE(FindGameObject("Rock"), nullptr);
    EXPECT_NE(FindGameObject("Tree"), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_TRUE(s_LevelWasLoaded.empty());
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kRenderSettings), settings);
    // Object 3 of level1 is Cave's render settings. Asking for its ID does not load it, so the
    // look-up that follows shows whether the level load did.
    const int caveSettings = GetPersistentManager().GetInstanceIDFromPathAndFileID("level1", 3);
    EXPECT_EQ(Object::IDToPointer(caveSettings), nullptr) << "an additive load leaves the level managers out";
}

TEST_F(LevelTest, AdditiveLoadAppendsTheLoadedLevelsLightmapsAndWarnsOfAnotherMode)
{
    LoadLevelNow("Forest", PreloadManagerOperation::kLoadLevelSingle);
    // SetUp leaves no services installed, so the lightmap step has to be put in place before the
    // additive load that needs it.
    InstallLightmapSettingsLevelLoadingServices();
    LightmapSettings* current = GetLightmapSettingsPtr();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->GetLightmaps().size(), 1u);

    LogCapture log;
    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelAdditive);
    EXPECT_TRUE(log.Contains("The loaded level has a different lightmaps mode than the current one. Current: Dual "
                             "Lightmaps. Loaded: Single Lightmaps. Will use: Dual Lightmaps."))
        << log.Text();
    ASSERT_EQ(GetLightmapSettingsPtr(), current) << "the current settings keep their slot";
    const LightmapSettings::Lightmaps& lightmaps = current->GetLightmaps();
    ASSERT_EQ(lightmaps.size(), 3u);
    const char* const names[] = {"ForestLight0", "CaveLight0", "CaveLight1"};
    // The order is part of the rule: the current level's entry stays in front and Cave's follow,
    // so an index of Cave becomes its old value plus 1.
    for (int i = 0; i < 3; ++i)
    {
        const Object* texture = Object::IDToPointer(lightmaps[size_t(i)].m_Lightmap.GetInstanceID());
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(std::string(texture->GetName()), names[i]);
    }
    EXPECT_EQ(current->GetLightmapTextureCount(), 3);
    // Without the renderers' step their indices are left as stored.
    EXPECT_EQ(LightmapIndexOf("RockLit1"), 1);
    EXPECT_EQ(current->GetLightmapsMode(), 1);
    std::vector<Object*> settings;
    Object::FindObjectsOfType(CLASS_LightmapSettings, &settings);
    EXPECT_EQ(settings.size(), 1u) << "the loaded settings are destroyed";

    // Without the lightmap steps (no texture subsystem) the loaded settings only go.
    SetLevelLoadingServices(LevelLoadingServices());
    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelAdditive);
    EXPECT_EQ(current->GetLightmaps().size(), 3u);
    settings.clear();
    Object::FindObjectsOfType(CLASS_LightmapSettings, &settings);
    EXPECT_EQ(settings.size(), 1u);
}

TEST_F(LevelTest, AdditiveLoadMovesTheLoadedRenderersPastTheCurrentLightmaps)
{
    LoadLevelNow("Forest", PreloadManagerOperation::kLoadLevelSingle);
    InstallLightmapSettingsLevelLoadingServices();
    // Both steps are needed here: the first appends the lightmaps, this one shifts the indices of
    // the loaded renderers to match.
    InstallRendererLevelLoadingServices();
    LightmapSettings* current = GetLightmapSettingsPtr();
    ASSERT_NE(current, nullptr);

    // Forest holds one lightmap: the Cave's renderers move by 1, "none" (255) and the reserved
    // index (254) stay.
    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelAdditive);
    ASSERT_EQ(current->GetLightmaps().size(), 3u);
    const std::pair<const char*, int> once[] = {{"RockLit0", 1}, {"RockLit1", 2}, {"RockUnlit", 255}, {"RockReserved", 254}};
    for (const auto& expected : once)
        EXPECT_EQ(LightmapIndexOf(expected.first), expected.second) << expected.first;

    // A second copy moves by the three lightmaps now current (0 -> 3, 1 -> 4); the first copy is
    // left alone.
    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelAdditive);
    ASSERT_EQ(current->GetLightmaps().size(), 5u);
    EXPECT_EQ(LightmapIndicesOf("RockLit0"), (std::vector<int>{1, 3}));
    EXPECT_EQ(LightmapIndicesOf("RockLit1"), (std::vector<int>{2, 4}));
    EXPECT_EQ(LightmapIndicesOf("RockUnlit"), (std::vector<int>{255, 255}));

    // No current lightmaps: nothing moves.
    current->SetLightmaps(nullptr, 0);
    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelAdditive);
    // The new copy keeps its stored 1; the 2 and the 4 belong to the two earlier copies, which
    // emptying the list did not change.
    EXPECT_EQ(LightmapIndicesOf("RockLit1"), (std::vector<int>{1, 2, 4}));
}

TEST_F(LevelTest, TheFirstSceneLoadsMainDataAsLevelZeroAndRestartsTheClock)
{
    // Starting from level 1 makes the later 0 a real change and not just the value left by SetUp.
    LoadLevelNow("Forest", PreloadManagerOperation::kLoadLevelSingle);
    Vorna::GameObject& kept = CreateGameObject("Kept", {"Transform"});
    AddToKeepList(kept);
    // The callbacks capture nothing, so they need a variable of static lifetime, and TearDown
    // loads the first scene again while they are still installed. It is cleared because a static
    // keeps its content when the test is repeated.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    LevelLoadingServices services;
    services.resetTime = [] { s_Calls.push_back("resetTime"); };
    services.resetInput = [] { s_Calls.push_back("resetInput"); };
    SetLevelLoadingServices(services);

    LoadFirstLevel();
    EXPECT_EQ(GetLoadedLevel(), 0);
    EXPECT_TRUE(GetKeepList().empty());
    EXPECT_EQ(CountGameObjects("Intro"), 1);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"resetInput", "resetTime"}));
    EXPECT_FALSE(IsLoadingLevel());
    // Only the list was emptied; the object itself is still there and is destroyed by hand.
    DestroyObjectImmediate(&kept);
}

TEST_F(LevelTest, PreloadsComeFirstAndALevelWaitsAtNineTenthsForSceneActivation)
{
    PersistentManager& pm = GetPersistentManager();
    // Both IDs are obtained without loading the objects, so the checks below can tell what the
    // preload has integrated so far. The leaf is reached through the asset list of the
    // PreloadData, object 1 of the shared assets.
    const int leaf = pm.GetInstanceIDFromPathAndFileID("sharedassets1.assets", 2);
    const int tree = pm.GetInstanceIDFromPathAndFileID("level0", 1);
    PreloadManagerOperation* forest = PreloadManagerOperation::LoadLevel(
        "level0", "sharedassets1.assets", 1, PreloadManagerOperation::kLoadLevelSingle, false);
    // Set before the first frame runs; later the scene might already have been integrated.
    forest->SetAllowSceneActivation(false);
    // An additive load queued behind the waiting one. Being additive it leaves Forest in place, so
    // at the end both Tree and Rock must exist. It names no shared assets.
    PreloadManagerOperation* cave =
        PreloadManagerOperation::LoadLevel("level1", "", 2, PreloadManagerOperation::kLoadLevelAdditive, false);
    EXPECT_EQ(forest->GetDebugName(), "Loading level0");
    EXPECT_TRUE(forest->HasIntegrateMainThread());
    EXPECT_TRUE(IsLoadingLevel());

    ASSERT_TRUE(RunFramesUntil([&] { return forest->GetProgress() >= 0.9f; }));
    // Thirty more frames show that 0.9 is where the load is held and not a value it merely passes
    // through.
    for (int i = 0; i < 30; ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.002);
    }
    EXPECT_FLOAT_EQ(forest->GetProgress(), 0.9f);
    EXPECT_FALSE(forest->IsDone());
    EXPECT_NE(Object::IDToPointer(leaf), nullptr) << "the preload list is integrated before the scene";
    EXPECT_EQ(Object::IDToPointer(tree), nullptr) << "the scene waits for its activation";
    EXPECT_EQ(cave->GetProgress(), 0.0f) << "the next load waits";
    EXPECT_TRUE(IsLoadingLevel());

    forest->SetAllowSceneActivation(true);
    ASSERT_TRUE(RunFramesUntil([&] { return forest->IsDone() && cave->IsDone(); }));
    EXPECT_EQ(forest->GetProgress(), 1.0f);
    EXPECT_NE(FindGameObject("Tree"), nullptr);
    EXPECT_NE(FindGameObject("Rock"), nullptr);
    forest->Release();
    cave->Release();
}

TEST_F(LevelTest, ALevelThatMustCompleteHoldsTheFrameUntilItIsIntegrated)
{
    PreloadManagerOperation* forest = PreloadManagerOperation::LoadLevel(
        "level0", "sharedassets1.assets", 1, PreloadManagerOperation::kLoadLevelSingle, true);
    // A single update and no waiting loop: this one call may return only when the level has been
    // integrated.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(forest->IsDone());
    EXPECT_NE(FindGameObject("Tree"), nullptr);
    forest->Release();
}

TEST_F(LevelTest, MissingOrDamagedFilesFinishTheLoadWithoutObjects)
{
    // A truncated level, a level and shared assets that do not exist, and shared assets
    // whose object 1 is not a PreloadData.
    {
        // The inner block closes both streams at its end, so the half file is completely written
        // before the load opens it.
        std::ifstream in(s_Folder + "/level0", std::ios::binary);
        // The extra parentheses around the first argument keep this from being read as a function
        // declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(s_Folder + "/level7", std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    const struct
    {
        const char* level;
        const char* assets;
    } cases[] = {{"level7", ""}, {"level9", "sharedassets9.assets"}, {"level1", "sharedassets3.assets"}};
    for (const auto& c : cases)
    {
        // Path and index go in directly, without the build settings, so the index 4, which they do
        // not have, is accepted. All cases load additively, so the counts after the loop cover the
        // three together.
        PreloadManagerOperation* operation =
            PreloadManagerOperation::LoadLevel(c.level, c.assets, 4, PreloadManagerOperation::kLoadLevelAdditive, false);
        EXPECT_TRUE(RunFramesUntil([&] { return operation->IsDone(); })) << c.level;
        // A load that fails still ends at full progress; a caller waiting for it is not left
        // hanging.
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        operation->Release();
    }
    EXPECT_EQ(CountGameObjects("Rock"), 1) << "the level of the last case loads";
    EXPECT_EQ(CountGameObjects("NotAPreload"), 1) << "its shared assets are loaded, as assets";
}

TEST_F(LevelTest, ASingleLoadRunsTheSubsystemsPostLoadStepsInOrder)
{
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    LevelLoadingServices services;
    services.resetInput = [] { s_Calls.push_back("resetInput"); };
    services.pauseVideoTextures = [] { s_Calls.push_back("pauseVideoTextures"); };
    services.flushCuller = [] { s_Calls.push_back("flushCuller"); };
    services.releaseRenderTextureSurfaces = [] { s_Calls.push_back("releaseRenderTextureSurfaces"); };
    services.invalidateDeviceState = [] { s_Calls.push_back("invalidateDeviceState"); };
    services.collectManagedGarbage = [] { s_Calls.push_back("collectManagedGarbage"); };
    services.didLoadLevel = [] { s_Calls.push_back("didLoadLevel"); };
    SetLevelLoadingServices(services);
    // The fixture's TearDown resets the level loading services only, so the engine and player loop
    // services are saved here and put back by the test. The recording set starts as a copy, so all
    // other engine steps keep working.
    const EngineInitializationServices engine = GetEngineInitializationServices();
    EngineInitializationServices recording = engine;
    recording.flushTextMeshCache = [] { s_Calls.push_back("flushTextMeshCache"); };
    SetEngineInitializationServices(recording);
    const PlayerLoopServices loop = GetPlayerLoopServices();
    PlayerLoopParticleServices particles;
    particles.beginUpdateAll = [](float) { s_Calls.push_back("beginUpdateAll"); };
    particles.endUpdateAll = [] { s_Calls.push_back("endUpdateAll"); };
    particles.updateAllLegacyEmitters = [](float) { s_Calls.push_back("updateAllLegacyEmitters"); };
    SetPlayerLoopServices(particles);
    PlayerLoopCameraServices camera;
    camera.updateChangedRendererNodes = [] { s_Calls.push_back("updateChangedRendererNodes"); };
    SetPlayerLoopServices(camera);
    PlayerLoopObjectServices objects;
    objects.updateDelayedCalls = [](int phase) { s_Calls.push_back("updateDelayedCalls " + std::to_string(phase)); };
    SetPlayerLoopServices(objects);

    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelSingle);

    // Restored before the order is checked. A fatal failure inside LoadLevelNow leaves only that
    // helper, so these lines are still reached.
    SetEngineInitializationServices(engine);
    SetPlayerLoopServices(loop.particles);
    SetPlayerLoopServices(loop.camera);
    SetPlayerLoopServices(loop.objects);
    // Comparing the whole list checks the order and also that each step runs exactly once.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"pauseVideoTextures", "flushCuller", "resetInput", "flushTextMeshCache",
                                                 "releaseRenderTextureSurfaces", "invalidateDeviceState",
                                                 "collectManagedGarbage", "beginUpdateAll", "endUpdateAll",
                                                 "updateAllLegacyEmitters", "updateChangedRendererNodes",
                                                 "updateDelayedCalls 16", "didLoadLevel"}));
}

TEST_F(LevelTest, ASingleLoadReleasesRenderTextureSurfacesAndAnAdditiveLoadKeepsThem)
{
    // The capabilities are global, so they are saved here and put back at the end of the test.
    const GraphicsCaps savedCaps = gGraphicsCaps;
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.maxRenderTextureSize = 1024;
    for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
        supported = true;
    RecordingGfxDevice device;
    // Declared after the device and therefore destroyed before it, so the device outlives the
    // scope that uses it.
    ScopedGfxDevice scope(&device);
    InstallRenderTextureLevelLoadingServices();
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    // Nothing references it: the hide flag "don't save" (4) keeps it through the unloading of
    // unused assets that a single load runs.
    texture->SetHideFlags(4);
    texture->SetWidth(64);
    texture->SetHeight(32);
    // Making the texture active creates its surfaces. It is deactivated straight away, so the
    // loads meet a texture that is created but not in use.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    RenderTexture::SetActive(nullptr);
    ASSERT_TRUE(texture->IsCreated());

    // The additive case has to come first: it must leave the surfaces alone, so that the single
    // load after it still has something to release.
    const struct
    {
        PreloadManagerOperation::LoadingMode mode;
        bool keepsSurfaces;
    } cases[] = {{PreloadManagerOperation::kLoadLevelAdditive, true}, {PreloadManagerOperation::kLoadLevelSingle, false}};
    for (const auto& c : cases)
    {
        device.ClearCalls();
        LoadLevelNow("Cave", c.mode);
        EXPECT_EQ(texture->IsCreated(), c.keepsSurfaces) << int(c.mode);
        EXPECT_EQ(device.CallsNamed("DestroyRenderSurface").empty(), c.keepsSurfaces) << int(c.mode);
    }
    // Made again on its next use.
    device.ClearCalls();
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_FALSE(device.CallsNamed("CreateRenderColorSurface").empty());
    RenderTexture::SetActive(nullptr);
    // Destroyed while the recording device is still in place, since that is the device its
    // surfaces were made on.
    DestroyObjectImmediate(texture);
    gGraphicsCaps = savedCaps;
}

TEST_F(LevelTest, WithTheReproductionLogActiveACompletedLevelIsLogged)
{
    const PlayerLoopServices loop = GetPlayerLoopServices();
    PlayerLoopReproductionServices reproduction;
    reproduction.isActive = [] { return true; };
    SetPlayerLoopServices(reproduction);
    LevelLoadingServices services;
    // Fixed values make the message predictable: 2.5 is printed with six decimals as 2.500000. The
    // message names the level's file, level1, not "Cave", and an additive load logs it too.
    services.getCurrentTime = [] { return 2.5; };
    services.getFrameCount = [] { return 7; };
    SetLevelLoadingServices(services);
    LogCapture log;
    LoadLevelNow("Cave", PreloadManagerOperation::kLoadLevelAdditive);
    // Put back here because the fixture resets only the level loading services.
    SetPlayerLoopServices(loop.reproduction);
    EXPECT_TRUE(log.Contains("Completed loading level: 'level1' (time: 2.500000, frame: 7)")) << log.Text();
}

TEST_F(LevelTest, DestroyingTheWorldTakesEveryLevelManagerAndLeavesMarkedObjects)
{
    // A level manager outside its slot (a duplicate that lost to the first of its class) goes
    // with the world too: left alive it would win the next level's slot.
    LoadLevelNow("Forest", PreloadManagerOperation::kLoadLevelSingle);
    Object* inSlot = GetManagerFromContext(ManagerContext::kRenderSettings);
    ASSERT_NE(inSlot, nullptr);
    // Produced without being placed in the context, so the slot still belongs to Forest's settings
    // and this one can only be found by its class.
    Object* stray = Object::Produce(CLASS_RenderSettings);
    // Noted before the world is destroyed, because both pointers dangle afterwards.
    const int inSlotID = inSlot->GetInstanceID(), strayID = stray->GetInstanceID();
    Vorna::GameObject& kept = CreateGameObject("Marked", {"Transform"});
    // The mark is set directly, without the keep list, to test DestroyWorld alone. It is added to
    // the flags already there, so none of those is lost.
    kept.SetHideFlagsObjectOnly(kept.GetHideFlags() | kKeepMarkHideFlag);

    DestroyWorld();
    EXPECT_EQ(Object::IDToPointer(inSlotID), nullptr);
    EXPECT_EQ(Object::IDToPointer(strayID), nullptr);
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kRenderSettings), nullptr);
    EXPECT_EQ(FindGameObject("Tree"), nullptr);
    EXPECT_EQ(FindGameObject("Branch"), nullptr);
    // Comparing with the address shows that the same object survived and not a new one of that
    // name. The fixture does not know the name, so the test removes it itself.
    EXPECT_EQ(FindGameObject("Marked"), &kept);
    DestroyObjectImmediate(&kept);
}
