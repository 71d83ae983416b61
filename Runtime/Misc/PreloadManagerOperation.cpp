#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

PreloadManagerOperation::PreloadManagerOperation(const EngineString& debugName, const int* preloadInstanceIDs, int count)
    : m_DebugName(debugName)
{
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
    AssetBundle::AssetRange range = bundle.LookupAssetName(name);
    return range.first != range.second ? &range.first->second : nullptr;
}
}

PreloadManagerOperation* PreloadManagerOperation::LoadAssetBundleAsset(AssetBundle& bundle, const EngineString& name)
{
    const AssetBundle::AssetInfo* entry = FindBundleEntry(bundle, name);
    InstanceIDList preloads;
    int asset = 0;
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
    if (entry != nullptr && Object::IDToPointer(entry->asset.GetInstanceID()) == nullptr)
        PreloadAssetRange(bundle, entry->preloadIndex, entry->preloadSize);
}

PreloadManagerOperation* PreloadManagerOperation::LoadAssetBundleAssetPreloads(const EngineString& assetName,
                                                                               int asset,
                                                                               const int* preloadInstanceIDs, int count)
{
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

void PreloadManagerOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    progress.progress = GetProgressRecordTarget();
    progress.weight = kMaximumLoadingProgress;
    progress.totalItems = float(m_PreloadList.size());
    manager.LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()), &progress);
    // The main thread integrates the objects meanwhile (UpdatePreloading).
    manager.AllowIntegrationAndWait();
    SetProgress(1.0f);
    SetDone();
}
