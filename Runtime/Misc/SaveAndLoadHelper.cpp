// Engine initialisation and clean-up. Sections:
//   - version text and the loader seam
//   - the first half (no graphics) and the preload of the settings managers
//   - the second half (graphics) and the global managers
//   - clean-up
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include <algorithm>
#include <vector>
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GlobalManagerLoader.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#ifndef VORNA_SOURCE_REVISION
#define VORNA_SOURCE_REVISION "000000000000"
#endif

namespace
{
const char kSaveAndLoadHelperSourceFile[] = "Runtime/Misc/SaveAndLoadHelper";
const char kMainData[] = "mainData";
const char kResourcesName[] = "library/vorna default resources";
const char kResourcesFile[] = "Resources/vorna default resources";
// The settings managers read before graphics exist.
const int kPreloadedSlots[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                               ManagerContext::kBuildSettings, ManagerContext::kRenderManager,
                               ManagerContext::kQualitySettings};

GlobalManagerLoader* s_Loader = nullptr;
bool s_EngineGraphicsInitialized = false;
EngineString s_DataFolder;

const EngineInitializationServices& SaveLoadServices() { return GetEngineInitializationServices(); }

EngineString DataFolderForCallbacks() { return s_DataFolder; }

// The object of a file's instance ID: the live one, else read through the loader.
Object* LiveOrReadObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    return s_Loader != nullptr ? s_Loader->ReadObject(instanceID) : nullptr;
}

int SlotClassID(int slot) { return GetManagerContext().m_ManagerClassIDs[slot]; }
}

const char* GetEngineVersionText() { return "4.1.3f3 (" VORNA_SOURCE_REVISION ")"; }

void SetGlobalManagerLoader(GlobalManagerLoader* loader) { s_Loader = loader; }
GlobalManagerLoader* GetGlobalManagerLoader() { return s_Loader; }

// ---------------------------------------------------------------- first half
bool PlayerInitEngineNoGraphics(const EngineString& dataFolder, const EngineString& resourcesFolder)
{
    if (SaveLoadServices().initializeReproductionLog)
        SaveLoadServices().initializeReproductionLog();
    if (!IsFileCreated(AppendPathName(dataFolder, kMainData)))
    {
        DebugStringToFile("No mainData file was found, quitting player!\n", 0, kSaveAndLoadHelperSourceFile, __LINE__, kError);
        return false;
    }
    if (SaveLoadServices().createPersistentManager)
        SaveLoadServices().createPersistentManager(0, 2);
    SetCurrentDirectoryPath(dataFolder);
    s_DataFolder = dataFolder;
    if (SaveLoadServices().setPathRemap)
        SaveLoadServices().setPathRemap(kResourcesName, AppendPathName(resourcesFolder, kResourcesFile));
    if (!InitializeEngineNoGraphics())
    {
        DebugStringToFile("PlayerInitEngineNoGraphics: InitializeEngine failed\n", 0, kSaveAndLoadHelperSourceFile, __LINE__, kError);
        return false;
    }
    const EngineString error = PreloadGlobalManagers(kMainData);
    if (!error.empty())
    {
        if (SaveLoadServices().appendErrorDetails)
            SaveLoadServices().appendErrorDetails(error.c_str());
        DebugStringToFile(Format("PlayerInitEngineNoGraphics settings: %s\n", error.c_str()).c_str(), 0, kSaveAndLoadHelperSourceFile,
                          __LINE__, kError);
        return false;
    }
    return true;
}

bool InitializeEngineNoGraphics()
{
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    if (SaveLoadServices().initializePlayerConnection)
        SaveLoadServices().initializePlayerConnection(s_DataFolder, false);
    if (SaveLoadServices().installPlayerConnectionLogCallback)
        SaveLoadServices().installPlayerConnectionLogCallback();
    if (SaveLoadServices().createProfiler)
        SaveLoadServices().createProfiler();

    RegisterPlayerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterQualitySettingsClass();
    RegisterPreloadDataClass();
    RegisterResourceManagerClass();
    RegisterAssetBundleClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    InstallBaseClassTransferSlots();
    InstallSceneClassTransferSlots();
    RegisterSafeBinaryReadConverters();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();

    if (SaveLoadServices().createRenderBufferManager)
        SaveLoadServices().createRenderBufferManager();
    if (SaveLoadServices().createScreenManager)
        SaveLoadServices().createScreenManager();
    if (SaveLoadServices().createGUIManager)
        SaveLoadServices().createGUIManager();
    Object::CallInitializeClass();

    // The log and the data folders answer from the player settings once they are loaded.
    SetUsePlayerLogCallback(&PlayerSettingsUsePlayerLog);
    SetDataPathCallbacks(&DataFolderForCallbacks, &PlayerSettingsCompanyAndProductName);
    return true;
}

EngineString PreloadGlobalManagers(const EngineString& path)
{
    for (int slot : kPreloadedSlots)
    {
        const int instanceID = s_Loader != nullptr ? s_Loader->GetInstanceIDFromPathAndFileID(path, slot + 1) : 0;
        Object* manager = LiveOrReadObject(instanceID);
        SetManagerPtrInContext(slot, manager);
        if (manager == nullptr || !manager->IsDerivedFrom(SlotClassID(slot)))
            return Format("Could not preload global game manager #%i", slot);
    }
    return EngineString();
}

// ---------------------------------------------------------------- second half
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        if (SaveLoadServices().appendErrorDetails)
            SaveLoadServices().appendErrorDetails("InitializeEngineGraphics failed");
        DebugStringToFile("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n", 0, kSaveAndLoadHelperSourceFile, __LINE__,
                          kError);
        return false;
    }
    const EngineString error = PlayerLoadGlobalManagers(kMainData);
    if (!error.empty())
    {
        DebugStringToFile(Format("PlayerInitEngineGraphics: %s\n", error.c_str()).c_str(), 0, kSaveAndLoadHelperSourceFile, __LINE__,
                          kError);
        return false;
    }
    // Without the engine assembly no script can run: the player would only turn empty frames.
    if (SaveLoadServices().isEngineAssemblyLoaded && !SaveLoadServices().isEngineAssemblyLoaded())
    {
        DebugStringToFile("PlayerInitEngineGraphics: the engine assembly is not loaded\n", 0, kSaveAndLoadHelperSourceFile, __LINE__,
                          kError);
        return false;
    }
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_EngineGraphicsInitialized)
        return true;
    // The log adds its own line break after the message, so the text carries none.
    LogString(Format("Initialize engine version: %s", GetEngineVersionText()).c_str());
    if (SaveLoadServices().initializeGfxDevice && !SaveLoadServices().initializeGfxDevice())
        return false;
    CreateJobScheduler();
    if (SaveLoadServices().initializeShaderParser)
        SaveLoadServices().initializeShaderParser();
    Object::CallPostInitializeClass();
    Vorna::InitializeMessageHandlers();
    if (SaveLoadServices().initializeBuiltinResources)
        SaveLoadServices().initializeBuiltinResources();
    if (SaveLoadServices().loadBuiltinShaders)
        SaveLoadServices().loadBuiltinShaders();
    s_EngineGraphicsInitialized = true;
    return true;
}

namespace
{
// The manager of slot i, or null for a slot whose class the file holds as something else. False on failure.
bool LoadGlobalManager(const EngineString& path, int slot, Object*& out)
{
    out = nullptr;
    const int classID = SlotClassID(slot);
    if (classID == -1)
        return true;
    const int storedClassID = s_Loader != nullptr ? s_Loader->GetSerializedClassID(path, slot + 1) : -1;
    if (Object::IsDerivedFromClassID(storedClassID, CLASS_GlobalGameManager))
    {
        Object* manager = LiveOrReadObject(s_Loader->GetInstanceIDFromPathAndFileID(path, slot + 1));
        if (manager == nullptr || !manager->IsDerivedFrom(classID))
            return false;
        if (manager->IsDerivedFrom(CLASS_GameManager))
            out = manager;
        return true;
    }
    Object* manager = Object::Produce(classID, 0, kMemBaseObject);
    if (manager == nullptr)
        return false;
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    out = manager;
    return true;
}
}

EngineString PlayerLoadGlobalManagers(const EngineString& path)
{
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        Object* manager = nullptr;
        if (!LoadGlobalManager(path, slot, manager))
            return Format("Could not load global game manager #%i\n", slot);
        SetManagerPtrInContext(slot, manager);
    }
    const EngineString report = ValidateGlobalManagers();
    if (!report.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", report.c_str());
    if (SaveLoadServices().doneLoadingManagers)
        SaveLoadServices().doneLoadingManagers();
    else
        Object::DoneLoadingManagers();
    return EngineString();
}

EngineString ValidateGlobalManagers()
{
    std::vector<Object*> managers;
    Object::FindObjectsOfType(CLASS_GameManager, &managers);
    EngineString report;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int classID = SlotClassID(slot);
        if (classID == -1)
            continue;
        SetManagerPtrInContext(slot, nullptr);
        Object* found = nullptr;
        int count = 0;
        for (Object* manager : managers)
            if (manager->IsDerivedFrom(classID))
            {
                found = manager;
                ++count;
            }
        if (count == 1)
            SetManagerPtrInContext(slot, found);
        else if (slot < ManagerContext::kGlobalManagerCount)
        {
            report += count > 1 ? " Too many instances of " : " Missing ";
            report += Object::ClassIDToString(classID);
        }
    }
    return report;
}

// ---------------------------------------------------------------- clean-up
namespace
{
std::vector<int> LiveInstanceIDs(int classID)
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(classID, &ids);
    return ids;
}

// Destroys the live objects of the class that pass the filter. IDs are re-resolved
// before each use: destroying one object may destroy others.
template<class Filter>
void DestroyEach(int classID, Filter filter, void (*destroy)(Object*))
{
    for (int id : LiveInstanceIDs(classID))
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && filter(*object))
            destroy(object);
    }
}

void DestroyGameObject(Object* object)
{
    // A game object goes with its components (and their scripts' last messages); deleting it
    // alone would leave every component pointing at freed memory.
    if (SaveLoadServices().destroyObjectImmediate)
        SaveLoadServices().destroyObjectImmediate(object);
    else
        DestroyObjectImmediate(object);
}

bool HasKeepMark(const Object& object) { return object.TestHideFlag(kKeepMarkHideFlag); }
}

void CleanupAllObjects()
{
    DestroyEach(CLASS_GameObject, [](Object& o) { return !o.IsPersistent() && !HasKeepMark(o); }, &DestroyGameObject);
    DestroyEach(CLASS_GameObject, [](Object& o) { return !o.IsPersistent(); }, &DestroyGameObject);

    LockObjectCreation();
    if (SaveLoadServices().flushTextMeshCache)
        SaveLoadServices().flushTextMeshCache();
    if (SaveLoadServices().releaseAllTemporaryRenderTextures)
        SaveLoadServices().releaseAllTemporaryRenderTextures();
    if (SaveLoadServices().clearShaderLookupCache)
        SaveLoadServices().clearShaderLookupCache();

    const auto isManager = [](const Object& o) { return o.IsDerivedFrom(CLASS_GameManager); };
    DestroyEach(CLASS_Object, [&](Object& o) { return !isManager(o) && !HasKeepMark(o); }, &DeleteObjectWithLabel);
    DestroyEach(CLASS_Object, [&](Object& o) { return !isManager(o); }, &DeleteObjectWithLabel);

    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerFromContext(slot);
        if (manager == nullptr)
            continue;
        if (GetObjectPersistenceServices().makeObjectUnpersistent)
            GetObjectPersistenceServices().makeObjectUnpersistent(manager->GetInstanceID(), kDontDestroyFromFile);
        DeleteObjectWithLabel(manager);
        SetManagerPtrInContext(slot, nullptr);
    }

    // Everything else goes; the player settings of slot 0 stay for the rest of the quit.
    Object* settings = GetManagerFromContext(ManagerContext::kPlayerSettings);
    DestroyEach(CLASS_Object, [&](Object& o) { return &o != settings; }, &DeleteObjectWithLabel);

    if (SaveLoadServices().releaseMaterialPropertySheet)
        for (int id : LiveInstanceIDs(CLASS_Material))
            if (Object* material = Object::IDToPointer(id))
                SaveLoadServices().releaseMaterialPropertySheet(material);
    if (SaveLoadServices().closeReproductionLog)
        SaveLoadServices().closeReproductionLog();
    UnlockObjectCreation();
}

void CleanupEngine()
{
    if (SaveLoadServices().isGfxDevice && SaveLoadServices().isGfxDevice() && SaveLoadServices().finishAllRendering)
        SaveLoadServices().finishAllRendering();
    if (SaveLoadServices().flushTextMeshCache)
        SaveLoadServices().flushTextMeshCache();
    CleanupAllObjects();

    Vorna::CleanupMessageHandler();
    Object::CleanupAllClasses();
    if (SaveLoadServices().cleanupShaders)
        SaveLoadServices().cleanupShaders();
    if (SaveLoadServices().deleteRenderBufferManager)
        SaveLoadServices().deleteRenderBufferManager();
    if (SaveLoadServices().deleteGUIManager)
        SaveLoadServices().deleteGUIManager();
    DestroyJobScheduler();
    if (SaveLoadServices().cleanupCursors)
        SaveLoadServices().cleanupCursors();
    if (SaveLoadServices().deleteScreenManager)
        SaveLoadServices().deleteScreenManager();
    if (SaveLoadServices().removePlayerConnectionLogCallback)
        SaveLoadServices().removePlayerConnectionLogCallback();
    ClearLogCallbacks();
    if (SaveLoadServices().deleteMemoryProfilerStats)
        SaveLoadServices().deleteMemoryProfilerStats();

    // The settings outlived every other object for the quit code; the slot is cleared
    // with them, and the core stops asking for them.
    SetUsePlayerLogCallback(nullptr);
    SetDataPathCallbacks(nullptr, nullptr);
    DeleteObjectWithLabel(GetManagerFromContext(ManagerContext::kPlayerSettings));
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    s_EngineGraphicsInitialized = false;
}
