#include "Runtime/Misc/GarbageCollectSharedAssetsOperation.h"
#include "Runtime/Misc/PreloadManager.h"

void GarbageCollectSharedAssetsOperation::IntegrateMainThread()
{
    if (m_Collect != nullptr)
        m_Collect(true);
    SetProgress(1.0f);
    SetDone();
}

GarbageCollectSharedAssetsOperation* QueueGarbageCollectSharedAssets(GarbageCollectSharedAssetsFunction* collect)
{
    GarbageCollectSharedAssetsOperation* operation = new GarbageCollectSharedAssetsOperation(collect);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
