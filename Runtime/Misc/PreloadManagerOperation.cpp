/*
 * Builds load operations on the main thread, queues them with the preload manager, and carries
 * them out on its loading thread. An empty or set level path decides the route: asset loads read
 * their preload list, wait for integration and mark themselves done, while level loads stop short
 * of done and leave their scene objects in the awake queue for the main-thread step. That queue
 * and the preload list are handed between the threads without a lock here, so the order of the
 * steps protects them.
 */
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

PreloadManagerOperation::PreloadManagerOperation(const EngineString& debugName, const int* preloadInstanceIDs, int count)
    : m_DebugName(debugName)
{
    // Level loads and ready-made finished operations pass null with a count of 0, so the pointer
    // is read only for a positive count.
    if (count > 0)
        m_PreloadList.assign(preloadInstanceIDs, preloadInstanceIDs + count);
}

namespace
{
// The entry of name, the main asset for an empty name; null when the bundle has none.
const AssetBundle::AssetInfo* FindBundleEntry(const AssetBundle& bundle, const EngineString& name)
{
    if (name.empty())
        return &bundle.m_MainAsset;
    // Several entries can share one name; the first of the range is taken, and an empty range
    // means the name is unknown. The returned pointer refers into the bundle's own container, so
    // it is only good while that entry exists.
    AssetBundle::AssetRange range = bundle.LookupAssetName(name);
    return range.first != range.second ? &range.first->second : nullptr;
}
}

PreloadManagerOperation* PreloadManagerOperation::LoadAssetBundleAsset(AssetBundle& bundle, const EngineString& name)
{
    const AssetBundle::AssetInfo* entry = FindBundleEntry(bundle, name);
    InstanceIDList preloads;
    int asset = 0;
    // A missing entry or a bad range leaves asset at 0 and the list empty, and the count of 0 then
    // yields a finished operation. With preloadIndex 4 and preloadSize 3, slots 4, 5 and 6 are
    // copied, so the operation no longer needs the bundle's table.
    if (entry != nullptr && CheckAssetPreloadRange(bundle, entry->preloadIndex, entry->preloadSize))
    {
        asset = entry->asset.GetInstanceID();
        for (int i = entry->preloadIndex; i < entry->preloadIndex + entry->preloadSize; ++i)
            preloads.push_back(bundle.m_PreloadTable[size_t(i)].GetInstanceID());
    }
    return LoadAssetBundleAssetPreloads(name, asset, preloads.data(), int(preloads.size()));
}

void PreloadAssetBundleAsset(AssetBundle& bundle, const EngineString& name)
{
    const AssetBundle::AssetInfo* entry = FindBundleEntry(bundle, name);
    // An asset already in memory is skipped, along with its whole preload range.
    if (entry != nullptr && Object::IDToPointer(entry->asset.GetInstanceID()) == nullptr)
        PreloadAssetRange(bundle, entry->preloadIndex, entry->preloadSize);
}

PreloadManagerOperation* PreloadManagerOperation::LoadAssetBundleAssetPreloads(const EngineString& assetName,
                                                                               int asset,
                                                                               const int* preloadInstanceIDs, int count)
{
    // Nothing to read: the caller still gets a new operation it owns, already done on return, so
    // it can treat both outcomes alike.
    if (count <= 0 || Object::IDToPointer(asset) != nullptr)
    {
        PreloadManagerOperation* done = new PreloadManagerOperation(EngineString(), nullptr, 0);
        done->SetProgress(1.0f);
        done->SetDone();
        return done;
    }
    PreloadManagerOperation* operation =
        new PreloadManagerOperation("Loading asset bundle asset: " + assetName, preloadInstanceIDs, count);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadManagerOperation* PreloadManagerOperation::LoadLevel(const EngineString& levelPath, const EngineString& assetsPath,
                                                            int levelIndex, LoadingMode mode, bool mustCompleteNextFrame)
{
    PreloadManagerOperation* operation = new PreloadManagerOperation("Loading " + levelPath, nullptr, 0);
    operation->m_LevelPath = levelPath;
    operation->m_AssetsPath = assetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadingMode = mode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    // Queue last: a running loading thread may start Perform at once, so every field it reads must
    // be set before this call.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void PreloadManagerOperation::CollectSceneObjects(std::vector<int>& pathIDs)
{
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    // An index of -1 or a null file adds nothing to pathIDs, and the load goes on with no scene
    // objects.
    const int fileIndex = manager.InsertPathNameToFileIndex(m_LevelPath, true);
    const SerializedFile* file = fileIndex != -1 ? manager.GetSerializedFile(fileIndex) : nullptr;
    if (file != nullptr)
    {
        std::vector<int> all;
        file->CollectPathIDs(all);
        for (int pathID : all)
        {
            const int classID = file->ClassIDOfObject(pathID);
            if (Object::IsDerivedFromClassID(classID, CLASS_GlobalGameManager))
                continue;
            // In an additive load the level managers of the scenes already open stay in charge;
            // single and main-data loads keep the file's own.
            if (m_LoadingMode == kLoadLevelAdditive && Object::IsDerivedFromClassID(classID, CLASS_LevelGameManager) &&
                classID != CLASS_LightmapSettings)
                continue;
            pathIDs.push_back(pathID);
        }
    }
    manager.Unlock();
}

void PreloadManagerOperation::PerformLevel()
{
    PersistentManager& manager = GetPersistentManager();
    if (!m_AssetsPath.empty())
    {
        // Object 1 of the shared assets lists what the level needs first; anything else
        // there (a damaged or foreign file) gives no preload list.
        const int preloadID = manager.GetInstanceIDFromPathAndFileID(m_AssetsPath, 1);
        // Reads the object only when it is not in memory yet. The class is checked before the cast
        // below, since object 1 may be of any type.
        Object* object = Object::IDToPointerThreadSafe(preloadID);
        if (object == nullptr)
            object = manager.ReadObjectThreaded(preloadID);
        m_PreloadList.clear();
        if (object != nullptr && object->GetClassID() == CLASS_PreloadData)
            for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
    }
    std::vector<int> scenePathIDs;
    CollectSceneObjects(scenePathIDs);

    LoadProgress progress;
    progress.progress = GetProgressRecordTarget();
    progress.weight = kMaximumLoadingProgress;
    // Both lists share one total: 30 preload entries and 70 scene objects make 100 items for the
    // 0.9 share, so progress does not restart when the scene read begins.
    progress.totalItems = float(m_PreloadList.size() + scenePathIDs.size());
    manager.LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &progress);
    if (!m_AssetsPath.empty())
        manager.LoadFileCompletelyThreaded(m_AssetsPath, nullptr, nullptr, false, &progress);
    // The preload list and the shared assets are integrated before the scene is read.
    manager.AllowIntegrationAndWait();

    // The lock spans the scene read and the extraction, so no other holder of it can get in
    // between and find the scene objects still in the manager's shared queue.
    manager.Lock();
    std::vector<int> sceneInstanceIDs;
    if (!scenePathIDs.empty())
        manager.LoadFileCompletelyThreaded(m_LevelPath, &scenePathIDs, &sceneInstanceIDs, true, &progress);
    manager.ExtractAwakeFromLoadQueue(m_AwakeQueue);
    manager.Unlock();
    if (GetPreloadSubstanceServices().waitForLoadBatch != nullptr)
        GetPreloadSubstanceServices().waitForLoadBatch(&progress);
    // Sets exactly 0.9 however far the record got, for example with empty lists. SetDone is left
    // to IntegrateMainThread, as the level is not integrated yet.
    SetProgress(kMaximumLoadingProgress);
}

void PreloadManagerOperation::IntegrateMainThread()
{
    if (m_LevelPath.empty())
        return;
    {
        PlayerLoopProfilerSample sample("Application.LoadLevelAsync Integrate");
        switch (m_LoadingMode)
        {
            case kLoadLevelSingle: IntegrateSingleLevel(m_LevelIndex, m_LevelPath, m_AwakeQueue); break;
            case kLoadLevelAdditive: IntegrateAdditiveLevel(m_LevelPath, m_AwakeQueue); break;
            case kLoadMainData: IntegrateMainDataLevel(m_AwakeQueue); break;
            case kLoadAssetBundleAsset: break;
        }
    }
    // Swapping with a temporary frees the list's memory at once, where clear() would keep its
    // capacity for as long as someone holds the operation.
    InstanceIDList().swap(m_PreloadList);
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
    SetDone();
    const PlayerLoopReproductionServices& reproduction = GetPlayerLoopServices().reproduction;
    if (reproduction.isActive != nullptr && reproduction.isActive())
    {
        const LevelLoadingServices& time = GetLevelLoadingServices();
        // Time and frame print as 0 when their hooks are not installed.
        LogPrintf("Completed loading level: '%s' (time: %f, frame: %d)\n", m_LevelPath.c_str(),
                  time.getCurrentTime ? time.getCurrentTime() : 0.0, time.getFrameCount ? time.getFrameCount() : 0);
    }
}

void PreloadManagerOperation::Perform()
{
    if (!m_LevelPath.empty())
    {
        PerformLevel();
        return;
    }
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    progress.progress = GetProgressRecordTarget();
    progress.weight = kMaximumLoadingProgress;
    progress.totalItems = float(m_PreloadList.size());
    // The instance IDs were copied at construction, so this reads no bundle data of its own.
    manager.LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &progress);
    // The main thread integrates the objects meanwhile (UpdatePreloading).
    manager.AllowIntegrationAndWait();
    if (GetPreloadSubstanceServices().waitForLoadBatch != nullptr)
        GetPreloadSubstanceServices().waitForLoadBatch(&progress);
    // Done is set only after integration and the substance wait, so whoever sees it finds the
    // objects ready.
    SetProgress(1.0f);
    SetDone();
}
