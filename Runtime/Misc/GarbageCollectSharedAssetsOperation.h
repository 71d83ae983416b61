#pragma once
// GarbageCollectSharedAssetsOperation: the unloading of unused assets as a queued
// background operation ("Garbage Collect Assets"). It does nothing on the loading
// thread; its main-thread step runs the collection with managed references included,
// then sets progress 1 and done.
#include "Runtime/Misc/AsyncOperation.h"

// Unloads every loaded asset that nothing references. Main thread.
typedef void GarbageCollectSharedAssetsFunction(bool includeManagedReferences);

class GarbageCollectSharedAssetsOperation : public AsyncOperation
{
public:
    explicit GarbageCollectSharedAssetsOperation(GarbageCollectSharedAssetsFunction* collect) : m_Collect(collect) {}

    bool HasIntegrateMainThread() override { return true; }
    void IntegrateMainThread() override;
    EngineString GetDebugName() override { return "Garbage Collect Assets"; }

protected:
    ~GarbageCollectSharedAssetsOperation() override = default;

private:
    GarbageCollectSharedAssetsFunction* m_Collect;
};

// A new operation running collect, queued on the preload manager. Main thread; the
// caller owns the returned reference.
GarbageCollectSharedAssetsOperation* QueueGarbageCollectSharedAssets(GarbageCollectSharedAssetsFunction* collect);
