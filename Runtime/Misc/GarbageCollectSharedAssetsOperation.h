#pragma once
// GarbageCollectSharedAssetsOperation: the unloading of unused assets as a queued
// background operation ("Garbage Collect Assets"). It does nothing on the loading
// thread; its main-thread step runs GarbageCollectSharedAssets with managed
// references included, then sets progress 1 and done.
#include "Runtime/Misc/AsyncOperation.h"

class GarbageCollectSharedAssetsOperation : public AsyncOperation
{
public:
    bool HasIntegrateMainThread() override { return true; }
    void IntegrateMainThread() override;
    EngineString GetDebugName() override { return "Garbage Collect Assets"; }

protected:
    ~GarbageCollectSharedAssetsOperation() override = default;
};

// A new operation, queued on the preload manager. Main thread; the caller owns the
// returned reference.
GarbageCollectSharedAssetsOperation* QueueGarbageCollectSharedAssets();
