#pragma once
// PreloadManagerOperation: a load performed by the preload manager's loading thread.
// - A level load (modes 0-2): the loading thread reads the shared assets' preload list,
//   the shared-assets file and the level's scene objects; the level then waits at
//   progress 0.9 for its main-thread step, which integrates it (LevelLoading.h) once
//   scene activation is allowed.
// - An asset-bundle asset load (mode 3): the loading thread reads the asset's preload
//   list (the objects it needs, itself included) into the persistent manager's
//   activation queue, waits until the main thread has integrated them and finishes
//   there; there is no main-thread step.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

class AssetBundle;

class PreloadManagerOperation : public AsyncOperation
{
public:
    typedef std::vector<int, stl_allocator<int, kMemSerializationId> > InstanceIDList;

    // Progress while objects are read: this share of 1 over the preload list.
    static constexpr float kMaximumLoadingProgress = 0.9f;

    enum LoadingMode
    {
        kLoadLevelSingle = 0,     // Application.LoadLevelAsync
        kLoadLevelAdditive = 1,   // Application.LoadLevelAsync, additive
        kLoadMainData = 2,        // the first scene at start-up
        kLoadAssetBundleAsset = 3
    };

    PreloadManagerOperation(const EngineString& debugName, const int* preloadInstanceIDs, int count);

    // Queues the load of a level file (with its shared-assets file; either may be empty)
    // named "Loading " + levelPath. Main thread; the caller owns the returned reference.
    static PreloadManagerOperation* LoadLevel(const EngineString& levelPath, const EngineString& assetsPath,
                                              int levelIndex, LoadingMode mode, bool mustCompleteNextFrame);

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
    // Loading thread. Progress runs up to 0.9 over the preload list and the objects read.
    // Asset load: the preload list read and integrated, then progress 1 and done. Level
    // load: the shared assets' PreloadData list, the whole shared-assets file and the
    // level's scene objects (not the global managers; an additive load also leaves out
    // the level managers but the lightmap settings) read; the scene objects wait in the
    // operation's awake queue for the main-thread step. Missing or damaged files are
    // reported by the persistent manager and leave the lists empty.
    void Perform() override;
    // Main thread, level loads only: the mode's integration, then progress 1 and done.
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    EngineString GetDebugName() override { return m_DebugName; }

protected:
    ~PreloadManagerOperation() override = default;

private:
    // The scene objects of the level file: its objects but the global managers (and, for
    // an additive load, the level managers other than the lightmap settings). Loading thread.
    void CollectSceneObjects(std::vector<int>& pathIDs);
    void PerformLevel();

    bool m_AllowSceneActivation = true;
    InstanceIDList m_PreloadList;
    int m_LevelIndex = -1;
    EngineString m_LevelPath;
    EngineString m_AssetsPath;
    LoadingMode m_LoadingMode = kLoadAssetBundleAsset;
    bool m_MustCompleteNextFrame = false;
    // Filled by the loading thread, handed to the main thread with the waiting operation.
    AwakeFromLoadQueue m_AwakeQueue;
    EngineString m_DebugName;
};

// The synchronous counterpart (calling thread): when the entry's asset is not loaded
// yet, reads the objects of its preload range now.
void PreloadAssetBundleAsset(AssetBundle& bundle, const EngineString& name);
