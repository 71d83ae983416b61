// Sections: the loaded-level record and the keep list; level queries; the first
// scene; the single-level integration.
#include "Runtime/Misc/LevelLoading.h"
#include <set>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/EngineRandomGenerator.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kPlayerSourceFile[] = "Runtime/Misc/Player";
const char kStreamedLevelPrefix[] = "BuildPlayer-";

int s_LoadedLevel = 0;

KeepList& Keep()
{
    // Built on first use, so a caller does not depend on the order in which static objects are
    // initialised.
    static KeepList s_KeepList;
    return s_KeepList;
}

const LevelLoadingServices& LevelServices() { return GetLevelLoadingServices(); }

bool IsKnownFile(const EngineString& name)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsFileLoaded(name);
}

// The object of a kept ID, read from its file when it is not in memory; null once it is gone.
Object* ResolveKeptObject(int instanceID)
{
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    // The availability test comes before the pointer below is resolved, so an ID that no file can
    // supply ends as null without a read being tried.
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || !manager->IsObjectAvailable(instanceID))
        return nullptr;
    return PPtr<Object>(instanceID);
}
}

// ---------------------------------------------------------------- record and keep list

void AddToKeepList(Object& object) { Keep().push_back(object.GetInstanceID()); }
const KeepList& GetKeepList() { return Keep(); }

// ---------------------------------------------------------------- queries

bool GetLevelPathAndIndex(const EngineString& name, int index, EngineString& path, EngineString& sharedAssetsPath,
                          int& outIndex)
{
    // Outputs are cleared first, so a failed call leaves empty paths and index -1. A streamed
    // level also returns -1, but with both paths set.
    path.clear();
    sharedAssetsPath.clear();
    outIndex = -1;
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Index -1 asks for a lookup by name, in which a streamed level wins over one of the same name
    // in the build settings. For "Cave" the files are "BuildPlayer-Cave" and
    // "BuildPlayer-Cave.sharedAssets".
    if (index == -1)
    {
        const EngineString streamed = kStreamedLevelPrefix + name;
        if (IsKnownFile(streamed))
        {
            path = streamed;
            sharedAssetsPath = Format("BuildPlayer-%s.sharedAssets", name.c_str());
            return true;
        }
        index = settings != nullptr ? settings->GetLevelIndex(name) : -1;
    }
    // Missing build settings, an unknown name and an index without a path all end in the same
    // error.
    const EngineString levelFile = settings != nullptr ? settings->GetLevelPathName(index) : EngineString();
    if (levelFile.empty())
    {
        DebugStringToFile(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                                 "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                                 name.c_str(), index),
                          0, kPlayerSourceFile, 263, kError);
        return false;
    }
    path = levelFile;
    outIndex = index;
    // Index 2 gives "sharedassets2.assets".
    sharedAssetsPath = Format("sharedassets%d.assets", index);
    return true;
}

bool CanStreamedLevelBeLoaded(const EngineString& name) { return IsKnownFile(kStreamedLevelPrefix + name); }

int GetLoadedLevel() { return s_LoadedLevel; }

EngineString GetLoadedLevelName()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetLevelName(s_LoadedLevel) : EngineString();
}

int GetLevelCount()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}

bool IsLoadingLevel() { return GetPreloadManager().IsLoading(); }

// ---------------------------------------------------------------- the first scene

void LoadFirstLevel()
{
    Keep().clear();
    s_LoadedLevel = 0;
    AwakeFromLoadQueue none;
    // With an empty queue this gives each slot that has no live manager a default, so the managers
    // exist before the first scene is read.
    RebuildManagerContext(none);
    PreloadManagerOperation* operation = PreloadManagerOperation::LoadLevel(
        "mainData", "sharedassets0.assets", 0, PreloadManagerOperation::kLoadMainData, true);
    // Blocks until the queue is done, so the scene is loaded when this function returns; only then
    // is the reference to the operation given up.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    if (LevelServices().resetTime)
        LevelServices().resetTime();
}

// ---------------------------------------------------------------- single load

void IntegrateSingleLevel(int levelIndex, const EngineString& path, AwakeFromLoadQueue& objects)
{
    // What the keep list reaches survives; IDs whose objects are gone leave the list.
    KeepList& keep = Keep();
    // A set, because several kept objects can reach the same one.
    std::set<int> kept;
    for (size_t i = 0; i < keep.size();)
    {
        Object* object = ResolveKeptObject(keep[i]);
        if (object == nullptr)
        {
            // The last ID fills the gap and i stays, so the moved ID is examined next. If 7 is
            // gone, the list 7, 9, 4 becomes 4, 9; order is not preserved.
            keep[i] = keep.back();
            keep.pop_back();
            continue;
        }
        CollectReferencedObjects(object, kept);
        ++i;
    }
    // Only objects marked by this call are remembered. One that carried the flag before must still
    // carry it afterwards, so it is left out here and not cleared below.
    std::vector<int> markedHere;
    for (int instanceID : kept)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && !object->TestHideFlag(kKeepMarkHideFlag))
        {
            object->SetHideFlagsObjectOnly(object->GetHideFlags() | kKeepMarkHideFlag);
            markedHere.push_back(instanceID);
        }
    }

    if (LevelServices().pauseVideoTextures)
        LevelServices().pauseVideoTextures();
    DestroyWorld();
    // The marks have served once the old world is gone. Left on, they would make these objects
    // survive the next single load even if the keep list no longer reached them. An object may
    // have gone in the meantime, hence the new lookup.
    for (int instanceID : markedHere)
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetHideFlagsObjectOnly(object->GetHideFlags() & ~kKeepMarkHideFlag);

    // Set before the integration, so that code run while the objects awake already gets the new
    // index from GetLoadedLevel.
    s_LoadedLevel = levelIndex;
    IntegrateLoadedObjects(path, objects);

    MessageData level;
    level.SetInt(levelIndex);
    // Sent after the integration, so receivers find the new objects awake and the manager context
    // rebuilt.
    SendMessageToEveryone(kLevelWasLoaded, level);
    ResetEngineRandomGenerators();
    if (LevelServices().didLoadLevel)
        LevelServices().didLoadLevel();
}
