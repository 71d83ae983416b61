/*
 * Tests engine start-up, loading of the global managers and clean-up without a real data file or
 * graphics device. An in-memory loader supplies serialized managers by local ID, and a table of
 * service callbacks records the calls the engine makes, so the tests can compare both the
 * resulting manager slots and the exact order of steps. The fixture installs both before a test
 * and removes them afterwards, along with the objects and slot pointers left behind. A manager in
 * slot n is stored under local ID n + 1, which the tests rely on when they replace or remove one.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/GlobalManagerLoader.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Tests/Misc/SettingsTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace SaveAndLoadHelperTests
{

namespace
{
// A "mainData" held in memory: per local ID the stored class and the streamed bytes
// of an object written by the engine's own writer. Reading produces the object under
// its file instance ID and fills it through the streamed reader, as the persistent
// manager does.
class MemoryMainData : public GlobalManagerLoader
{
public:
    struct Stored
    {
        int classID;
        ByteArray bytes;
    };

    // Stores a default object of the class at the local ID.
    void Store(int localID, int classID)
    {
        Object* object = Object::Produce(classID);
        Store(localID, *object);
        DestroySingleObject(object);
    }
    // Keeps only the class and the serialized bytes, so the caller still owns the object. Storing
    // at an ID already in use replaces the earlier entry.
    void Store(int localID, Object& object) { m_Objects[localID] = Stored{object.GetClassID(), WriteObject(object)}; }
    void Remove(int localID) { m_Objects.erase(localID); }
    // Every global manager of the context at local ID slot + 1.
    void StoreAllGlobalManagers()
    {
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            Store(slot + 1, GetManagerContext().m_ManagerClassIDs[slot]);
    }

    int GetInstanceIDFromPathAndFileID(const EngineString& path, int localID) override
    {
        // Both the path and the local ID have to match; 0 is the null instance ID and means there
        // is no such object.
        return path == "mainData" && m_Objects.count(localID) != 0 ? InstanceIDOf(localID) : 0;
    }
    int GetSerializedClassID(const EngineString& path, int localID) override
    {
        auto found = m_Objects.find(localID);
        return path == "mainData" && found != m_Objects.end() ? found->second.classID : -1;
    }
    Object* ReadObject(int instanceID) override
    {
        // Reverses InstanceIDOf: instance ID 1028 gives (1028 - 1000) / 2 = local ID 14.
        auto found = m_Objects.find((instanceID - 1000) / 2);
        if (found == m_Objects.end())
            return nullptr;
        // The object is produced under the requested instance ID, so references to the file ID
        // resolve to it. It is then filled, checked for consistency and awakened, in that order,
        // because the awake step needs the loaded values.
        Object* object = Object::Produce(found->second.classID, instanceID);
        ::ReadObject(*object, found->second.bytes);
        object->CheckConsistency();
        object->AwakeFromLoad(kDidLoadFromDisk);
        ++reads;
        return object;
    }

    // File IDs are positive and start above 1000, while objects made at run time get negative IDs.
    // The sign alone tells the tests where a manager came from.
    static int InstanceIDOf(int localID) { return 1000 + 2 * localID; }
    int reads = 0;

private:
    std::map<int, Stored> m_Objects;
};

std::vector<std::string> s_Calls;
// The callbacks capture nothing and share this state at namespace scope, so SetUp has to reset it
// for each test.
bool s_GfxSucceeds = true;
bool s_GfxCreated = false;
void Record(const std::string& call) { s_Calls.push_back(call); }

EngineInitializationServices RecordingServices()
{
    EngineInitializationServices s;
    s.appendErrorDetails = [](const char* text) { Record(std::string("details ") + text); };
    s.createPersistentManager = [](int a, int b) { Record("pm " + std::to_string(a) + " " + std::to_string(b)); };
    s.setPathRemap = [](const EngineString& name, const EngineString& path) {
        Record("remap " + std::string(name.c_str()) + " -> " + path.c_str());
    };
    s.initializeReproductionLog = [] { Record("reproduction"); };
    s.initializePlayerConnection = [](const EngineString& path, bool debugging) {
        Record("connection " + std::string(path.c_str()) + (debugging ? " debug" : ""));
    };
    s.installPlayerConnectionLogCallback = [] { Record("connectionLog"); };
    s.createProfiler = [] { Record("profiler"); };
    s.createRenderBufferManager = [] { Record("renderBuffers"); };
    s.createScreenManager = [] { Record("screen"); };
    s.createGUIManager = [] { Record("gui"); };
    // Records the attempt even when it fails, and marks the device as created only on success,
    // which lets a test fail the first attempt and repeat it.
    s.initializeGfxDevice = [] { Record("gfx"); s_GfxCreated = s_GfxSucceeds; return s_GfxSucceeds; };
    // A plain query that is not recorded, so the expected call lists do not depend on how often
    // the engine asks.
    s.isGfxDevice = [] { return s_GfxCreated; };
    s.initializeShaderParser = [] { Record("shaderParser"); };
    s.initializeBuiltinResources = [] { Record("builtinResources"); };
    s.loadBuiltinShaders = [] { Record("builtinShaders"); };
    s.finishAllRendering = [] { Record("finishRendering"); };
    s.cleanupShaders = [] { Record("cleanupShaders"); };
    s.deleteRenderBufferManager = [] { Record("deleteRenderBuffers"); };
    s.deleteGUIManager = [] { Record("deleteGUI"); };
    s.cleanupCursors = [] { Record("cleanupCursors"); };
    s.deleteScreenManager = [] { Record("deleteScreen"); };
    s.removePlayerConnectionLogCallback = [] { Record("removeConnectionLog"); };
    s.deleteMemoryProfilerStats = [] { Record("deleteMemoryStats"); };
    s.flushTextMeshCache = [] { Record("flushTextMesh"); };
    s.releaseAllTemporaryRenderTextures = [] { Record("releaseTemporaryRenderTextures"); };
    s.clearShaderLookupCache = [] { Record("clearShaderCache"); };
    s.closeReproductionLog = [] { Record("closeReproduction"); };
    // The hide flag is read before the object is destroyed. The object really is destroyed here,
    // since the clean-up test counts what remains loaded.
    s.destroyObjectImmediate = [](Object* o) {
        Record(o->TestHideFlag(4) ? "destroy kept" : "destroy plain");
        DestroySingleObject(o);
    };
    return s;
}

class EngineInitialization : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_GfxSucceeds = true;
        s_GfxCreated = false;
        SetEngineInitializationServices(RecordingServices());
        SetGlobalManagerLoader(&mainData);
    }
    void TearDown() override
    {
        // The IDs are collected first and resolved one at a time, so the loop does not walk the
        // object table while destroying its entries.
        std::vector<int> ids;
        Object::FindAllDerivedObjects(CLASS_Object, &ids);
        for (int id : ids)
            DestroySingleObject(Object::IDToPointer(id));
        // Runs after the objects are destroyed, so that no slot keeps a pointer to one of them
        // into the next test.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        // The loader is a member of the fixture and dies with it, so the engine must let go of the
        // pointer here.
        SetGlobalManagerLoader(nullptr);
        SetEngineInitializationServices(EngineInitializationServices());
    }
    // Loads a full "mainData" whose settings carry the sample game's identity and levels.
    void StoreSampleMainData()
    {
        // The defaults go in first, because the customized settings at local ID 1 and build
        // settings at 12 replace two of them.
        mainData.StoreAllGlobalManagers();
        PlayerSettings* settings = ProduceObject<PlayerSettings>();
        settings->m_CompanyName = "Acme";
        settings->m_ProductName = "Rocket";
        settings->m_DefaultScreenWidth = 800;
        mainData.Store(1, *settings);
        // Only the stored bytes may remain. A live second instance would make the later load
        // report too many instances of the class.
        DestroySingleObject(settings);
        BuildSettings* build = ProduceObject<BuildSettings>();
        build->m_Levels.push_back("Assets/Start.scene");
        build->m_Levels.push_back("Assets/Second.scene");
        mainData.Store(12, *build);
        DestroySingleObject(build);
    }
    MemoryMainData mainData;
};

std::string TempFolder()
{
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/vorna-settings-XXXXXX";
    return mkdtemp(pattern);
}
}

TEST_F(EngineInitialization, FullMainDataFillsTheGlobalSlotsAndRuntimeIDsContinueBelow10000)
{
    StoreSampleMainData();
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "");
    // These five slots are the ones the preload fills; an empty result string means success.
    for (int slot : {0, 1, 11, 6, 12})
        EXPECT_EQ(GetManagerFromContext(slot)->GetInstanceID(), MemoryMainData::InstanceIDOf(slot + 1)) << slot;
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTimeManager), nullptr) << "not preloaded";

    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        EXPECT_EQ(GetManagerFromContext(slot)->GetInstanceID(), MemoryMainData::InstanceIDOf(slot + 1)) << slot;
    // The full load has to skip the slots filled by the preload; reading those five again would
    // raise the count above the number of global managers.
    EXPECT_EQ(mainData.reads, ManagerContext::kGlobalManagerCount) << "preloaded managers are not read twice";
    EXPECT_EQ(GetPlayerSettings().m_DefaultScreenWidth, 800);
    // Level file names lag one behind the index, so level 1 is "level0". The lookup by name
    // ignores case and strips folder and extension: "second" finds "Assets/Second.scene" at index
    // 1.
    EXPECT_EQ(GetBuildSettings().GetLevelPathName(1), "level0");
    EXPECT_EQ(GetBuildSettings().GetLevelIndex("second"), 1);

    Object* runtime = Object::Produce(CLASS_EditorExtension);
    // Loading moves the run-time ID counter beyond -10000, so new objects stay clear of the range
    // above it.
    EXPECT_LT(runtime->GetInstanceID(), -10000);
    DestroySingleObject(runtime);

    // The core's data-path callback answers from the loaded settings.
    EXPECT_EQ(GetCompanyProductFolder(false), "Acme/Rocket");
}

TEST_F(EngineInitialization, MissingRenderManagerFailsThePreloadForSlotSix)
{
    StoreSampleMainData();
    // Local ID 7 belongs to slot 6, the number that appears in the message.
    mainData.Remove(7);
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "Could not preload global game manager #6");
    // Without a loader nothing can be looked up at all, so the very first slot is the one
    // reported.
    SetGlobalManagerLoader(nullptr);
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "Could not preload global game manager #0");
}

TEST_F(EngineInitialization, MissingNetworkManagerIsMadeFresh)
{
    StoreSampleMainData();
    // Local ID 15 is the network manager's slot 14. Its absence does not fail the load; a default
    // object is produced in its place.
    mainData.Remove(15);
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    Object* network = GetManagerFromContext(ManagerContext::kNetworkManager);
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->GetClassID(), CLASS_NetworkManager);
    EXPECT_STREQ(network->GetName(), "NetworkManager");
    EXPECT_LT(network->GetInstanceID(), 0) << "a runtime object, not one of the file";
}

TEST_F(EngineInitialization, StoredResourceManagerFillsSlotThirteen)
{
    StoreSampleMainData();
    ResourceManager* stored = ProduceObject<ResourceManager>();
    // 4242 names no object. The test only follows the reference through storage and never resolves
    // it.
    stored->m_Container.insert(std::make_pair(EngineString("ui/icon"), PPtr<Object>(4242)));
    mainData.Store(14, *stored);
    DestroySingleObject(stored);
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    ASSERT_NE(GetResourceManagerPtr(), nullptr);
    EXPECT_EQ(GetResourceManager().GetInstanceID(), MemoryMainData::InstanceIDOf(14));
    // The range is found for "UI/Icon" although the key is "ui/icon", so the path is lowered here
    // too. The ends must differ before the first entry may be dereferenced.
    const ResourceManager::Range range = GetResourceManager().GetPathRange("UI/Icon");
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(range.first->second.GetInstanceID(), 4242);
}

TEST_F(EngineInitialization, MissingResourceManagerIsMadeFresh)
{
    StoreSampleMainData();
    mainData.Remove(14);
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    ASSERT_NE(GetResourceManagerPtr(), nullptr);
    EXPECT_LT(GetResourceManager().GetInstanceID(), 0) << "a runtime object, not one of the file";
    // An empty container shows that the fresh manager took nothing over from a stored one.
    EXPECT_TRUE(GetResourceManager().m_Container.empty());
}

TEST_F(EngineInitialization, DuplicateManagersAreReported)
{
    StoreSampleMainData();
    // This instance exists before the load, so the one read from the data becomes the second. The
    // slot is then left empty, with neither of the two chosen, while the other managers are still
    // put in place.
    Object* second = Object::Produce(CLASS_TimeManager);
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "PlayerLoadGlobalManagers:  Too many instances of TimeManager\n");
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTimeManager), nullptr);
    EXPECT_NE(GetManagerFromContext(ManagerContext::kPlayerSettings), nullptr);
    DestroySingleObject(second);
}

TEST_F(EngineInitialization, ValidationListsMissingGlobalManagersOnly)
{
    // No data is loaded here: this is the only manager in memory, and validation must leave it out
    // of the report.
    Object* time = Object::Produce(CLASS_TimeManager);
    const std::string report = ValidateGlobalManagers().c_str();
    EXPECT_NE(report.find(" Missing PlayerSettings"), std::string::npos);
    EXPECT_NE(report.find(" Missing NavMeshLayers"), std::string::npos);
    EXPECT_EQ(report.find("TimeManager"), std::string::npos);
    EXPECT_EQ(report.find("RenderSettings"), std::string::npos) << "per-scene slots are not reported";
    // After validation the slot holds the object that was already in memory.
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTimeManager), time);
}

TEST_F(EngineInitialization, WrongClassInASlotFailsTheLoad)
{
    StoreSampleMainData();
    // Local ID 2 feeds slot 1. The object itself can be read, so it is the class check that stops
    // the load and names slot 1.
    mainData.Store(2, CLASS_TimeManager);  // the input manager's local ID
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "Could not load global game manager #1\n");
}

TEST_F(EngineInitialization, NoMainDataFileStopsBeforeTheEngineStarts)
{
    LogCapture log;
    const std::string folder = TempFolder();
    EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
    EXPECT_TRUE(log.Contains("No mainData file was found, quitting player!\n"));
    // Only the reproduction log has been opened, so the file check comes before the persistent
    // manager is created.
    EXPECT_EQ(s_Calls, std::vector<std::string>{"reproduction"});
    rmdir(folder.c_str());
}

TEST_F(EngineInitialization, CleanupAllObjectsKeepsThePlayerSettingsAliveInSlotZero)
{
    StoreSampleMainData();
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    Object::Produce(CLASS_GameObject);
    Object* kept = Object::Produce(CLASS_GameObject);
    // The flagged object is made between two plain ones but is destroyed last, so clean-up takes
    // the unflagged game objects first and the flagged ones in a second pass. The EditorExtension
    // object is not passed to this callback.
    kept->SetHideFlagsObjectOnly(4);
    Object::Produce(CLASS_GameObject);
    Object::Produce(CLASS_EditorExtension);
    s_Calls.clear();

    CleanupAllObjects();
    const std::vector<std::string> expected = {"destroy plain", "destroy plain", "destroy kept", "flushTextMesh",
                                               "releaseTemporaryRenderTextures", "clearShaderCache",
                                               "closeReproduction"};
    EXPECT_EQ(s_Calls, expected);
    // The one survivor is the PlayerSettings object in slot 0, which is why the loop below starts
    // at slot 1.
    EXPECT_EQ(Object::GetLoadedObjectCount(), 1u);
    for (int slot = 1; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerFromContext(slot), nullptr) << slot;
    ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
    EXPECT_EQ(GetPlayerSettings().m_CompanyName, "Acme") << "the quit code still reads the settings";
    EXPECT_EQ(PlayerSettingsUsePlayerLog(), 1);
}

TEST_F(EngineInitialization, WholeRunFromDataFolderToCleanupAndBackAgain)
{
    const std::string folder = TempFolder();
    // The file only has to exist for the start-up check. Its contents do not matter, because the
    // objects come from the in-memory loader.
    std::ofstream(folder + "/mainData").put('\0');
    const EngineString previousDirectory = GetCurrentDirectoryPath();

    // Both files are made while the registry runs; the run starts from a cleaned engine.
    StoreSampleMainData();
    MemoryMainData withoutRenderManager = mainData;
    withoutRenderManager.Remove(7);
    // Ends the engine the test environment had running. The object table is gone afterwards, so no
    // object can be produced until a start-up builds it again.
    CleanupEngine();
    EXPECT_EQ(Object::GetIDToPointerMapInternal(), nullptr);

    s_Calls.clear();
    SetGlobalManagerLoader(&withoutRenderManager);
    {
        LogCapture log;
        // The preload error reaches the fatal dialog's details and the log.
        EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.c_str(), "/res"));
        EXPECT_TRUE(log.Contains("PlayerInitEngineNoGraphics settings: Could not preload global game manager #6"));
        const std::vector<std::string> expected = {
            "reproduction", "pm 0 2",
            "remap library/vorna default resources -> /res/Resources/vorna default resources",
            "connection " + folder, "connectionLog", "profiler", "renderBuffers", "screen", "gui",
            "details Could not preload global game manager #6"};
        EXPECT_EQ(s_Calls, expected);
        EXPECT_EQ(std::string(GetCurrentDirectoryPath().c_str()), folder);
    }
    // The failed start got as far as creating several services, so it is cleaned up before the
    // next start.
    CleanupEngine();

    SetGlobalManagerLoader(&mainData);
    {
        LogCapture log;
        ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        EXPECT_EQ(GetManagerFromContext(ManagerContext::kTimeManager), nullptr) << "only the settings are preloaded";
        s_Calls.clear();
        // The first graphics start fails and the second succeeds on the same engine, so the
        // expected list holds "gfx" twice, with the error details between them and the shader and
        // resource steps only after the second.
        s_GfxSucceeds = false;
        EXPECT_FALSE(PlayerInitEngineGraphics());
        EXPECT_TRUE(log.Contains("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n"));
        s_GfxSucceeds = true;
        ASSERT_TRUE(PlayerInitEngineGraphics());
        const std::vector<std::string> expected = {"gfx", "details InitializeEngineGraphics failed", "gfx",
                                                   "shaderParser", "builtinResources", "builtinShaders"};
        EXPECT_EQ(s_Calls, expected);
        // The version, then a 12-digit lowercase hexadecimal revision in brackets.
        const std::string text = log.Text();
        const std::string versionPrefix = "Initialize engine version: 4.1.3f3 (";
        const size_t version = text.find(versionPrefix);
        ASSERT_NE(version, std::string::npos) << text;
        // Takes 14 characters: 12 digits, the closing bracket and the line break. The first
        // character that is not a hexadecimal digit must therefore be at index 12.
        const std::string revision = text.substr(version + versionPrefix.size(), 14);
        ASSERT_EQ(revision.size(), 14u) << text;
        EXPECT_EQ(revision.substr(12), ")\n") << text;
        EXPECT_EQ(revision.find_first_not_of("0123456789abcdef"), 12u) << text;
        EXPECT_EQ(GetBuildSettings().GetLevelCount(), 2);
        EXPECT_NE(GetManagerFromContext(ManagerContext::kTimeManager), nullptr);
        EXPECT_EQ(GetCompanyProductFolder(false), "Acme/Rocket");
    }
    s_Calls.clear();
    CleanupEngine();
    const std::vector<std::string> cleanup = {
        "finishRendering", "flushTextMesh", "flushTextMesh", "releaseTemporaryRenderTextures", "clearShaderCache",
        "closeReproduction", "cleanupShaders", "deleteRenderBuffers", "deleteGUI", "cleanupCursors", "deleteScreen",
        "removeConnectionLog", "deleteMemoryStats"};
    EXPECT_EQ(s_Calls, cleanup);
    // Unlike CleanupAllObjects on its own, a full engine clean-up empties slot 0 too, and the log
    // query answers -1 once the settings are gone.
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kPlayerSettings), nullptr);
    EXPECT_EQ(PlayerSettingsUsePlayerLog(), -1);

    // Leave the engine's first half running for the other tests.
    ASSERT_TRUE(InitializeEngineNoGraphics());
    // The working directory is still the temporary folder, so it is restored before that folder is
    // removed. The file has to go first, since rmdir removes only an empty directory.
    SetCurrentDirectoryPath(previousDirectory);
    unlink((folder + "/mainData").c_str());
    rmdir(folder.c_str());
}
}  // namespace SaveAndLoadHelperTests
