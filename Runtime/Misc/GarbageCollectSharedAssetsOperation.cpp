/*
 * When the queued operation reaches its main-thread step, the whole collection runs in one call,
 * so progress goes to 1 only after it has returned.
 */
#include "Runtime/Misc/GarbageCollectSharedAssetsOperation.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PreloadManager.h"

void GarbageCollectSharedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(true);
    SetProgress(1.0f);
    SetDone();
}

GarbageCollectSharedAssetsOperation* QueueGarbageCollectSharedAssets()
{
    GarbageCollectSharedAssetsOperation* operation = new GarbageCollectSharedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
