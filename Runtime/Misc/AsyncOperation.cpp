#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
PreloadQueueServices gPreloadQueueServices;
}

AsyncOperation::~AsyncOperation()
{
    ClearCompletionCallback();
}

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(Object* target, CompletionCallback* callback, void* userData,
                                           CleanupCallback* cleanup)
{
    m_CompletionTarget = target != nullptr ? target->GetInstanceID() : 0;
    m_CompletionCallback = callback;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback != nullptr)
    {
        Object* target = Object::IDToPointer(m_CompletionTarget);
        if (target != nullptr)
            m_CompletionCallback(target, m_UserData);
    }
    ClearCompletionCallback();
}

void AsyncOperation::ClearCompletionCallback()
{
    if (m_CompletionCallback == nullptr && m_CleanupCallback == nullptr)
        return;
    CleanupCallback* cleanup = m_CleanupCallback;
    void* userData = m_UserData;
    m_CompletionCallback = nullptr;
    m_CleanupCallback = nullptr;
    m_UserData = nullptr;
    m_CompletionTarget = 0;
    if (cleanup != nullptr)
        cleanup(userData);
}

// Sequentially consistent: every write of the operation before it is seen by a reader that finds it done.
void AsyncOperation::SetDone() { m_Done.store(true, std::memory_order_seq_cst); }

void SetPreloadQueueServices(const PreloadQueueServices& services)
{
    gPreloadQueueServices = services;
}

const PreloadQueueServices& GetPreloadQueueServices()
{
    return gPreloadQueueServices;
}

bool AddToPreloadQueue(AsyncOperation& operation)
{
    if (gPreloadQueueServices.addToQueue == nullptr)
        return false;
    gPreloadQueueServices.addToQueue(operation);
    return true;
}

void UpdatePreloadQueue()
{
    if (gPreloadQueueServices.updatePreloading != nullptr)
        gPreloadQueueServices.updatePreloading();
}
