#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

PreloadManagerOperation::PreloadManagerOperation(const EngineString& debugName, const int* preloadInstanceIDs, int count)
    : m_DebugName(debugName)
{
    if (count > 0)
        m_PreloadList.assign(preloadInstanceIDs, preloadInstanceIDs + count);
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
