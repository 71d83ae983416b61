#pragma once
// PreloadManagerOperation: a load performed by the preload manager's loading thread.
// The form here is the asset-bundle asset load: the loading thread reads the asset's
// preload list (the objects it needs, itself included) into the persistent manager's
// activation queue, waits until the main thread has integrated them and finishes
// there; there is no main-thread step of its own.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Misc/AsyncOperation.h"

class AssetBundle;

class PreloadManagerOperation : public AsyncOperation
{
public:
    typedef std::vector<int, stl_allocator<int, kMemSerializationId> > InstanceIDList;

    // Progress while objects are read: this share of 1 over the preload list.
    static constexpr float kMaximumLoadingProgress = 0.9f;

    PreloadManagerOperation(const EngineString& debugName, const int* preloadInstanceIDs, int count);

    // The asset load of an asset bundle's entry: asset is the entry's instance ID and
    // preloadInstanceIDs its count preload-table IDs. When the asset is already loaded or
    // the entry lists nothing, a finished operation (progress 1, not queued); otherwise
    // a queued load named "Loading asset bundle asset: " + assetName. Main thread; the
    // caller owns the returned reference.
    static PreloadManagerOperation* LoadAssetBundleAssetPreloads(const EngineString& assetName, int asset,
                                                                 const int* preloadInstanceIDs, int count);

    // The background load of the bundle's asset of that name (the main asset for an
    // empty name): the entry's preload-table slots through LoadAssetBundleAssetPreloads.
    // No entry, or a preload range outside the table, gives a finished operation.
    static PreloadManagerOperation* LoadAssetBundleAsset(AssetBundle& bundle, const EngineString& name);

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    // Loading thread: LoadObjectsThreaded of the preload list (progress up to 0.9),
    // AllowIntegrationAndWait, then progress 1 and done.
    void Perform() override;
    // Only a level load has a main-thread step.
    bool HasIntegrateMainThread() override { return false; }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    EngineString GetDebugName() override { return m_DebugName; }

protected:
    ~PreloadManagerOperation() override = default;

private:
    bool m_AllowSceneActivation = true;
    InstanceIDList m_PreloadList;
    bool m_MustCompleteNextFrame = false;
    EngineString m_DebugName;
};

// The synchronous counterpart (calling thread): when the entry's asset is not loaded
// yet, reads the objects of its preload range now.
void PreloadAssetBundleAsset(AssetBundle& bundle, const EngineString& name);
