#include "Runtime/Export/WWW.h"
#include <cstring>
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/DelayedCallManager.h"

namespace
{
WWWServices s_WWWServices;
}

void SetWWWServices(const WWWServices& services) { s_WWWServices = services; }
const WWWServices& GetWWWServices() { return s_WWWServices; }

WWW::WWW(bool cached, int cacheVersion, uint32_t expectedCRC)
    : m_WebStream(nullptr), m_StreamCheckDone(false), m_FedSize(0), m_Cached(cached), m_CacheVersion(cacheVersion),
      m_ExpectedCRC(expectedCRC), m_ThreadPriority(kNormalPriority), m_TransferFailed(false),
      m_RefCount(1), m_WaitingCoroutines(0)
{
}

WWW::~WWW()
{
    if (VornaWebStream* stream = m_WebStream.load(std::memory_order_acquire))
        stream->Release();
    m_WebStream.store(nullptr, std::memory_order_relaxed);
    if (s_WWWServices.removeFromActiveDownloads != nullptr)
        s_WWWServices.removeFromActiveDownloads(*this);
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VORNA_DELETE(this, kMemCurl);
}

bool WWW::IsDone() const
{
    VornaWebStream* stream = GetWebStream();
    if (stream != nullptr && !m_TransferFailed.load(std::memory_order_acquire))
        return stream->IsFinished();
    return IsDownloadThreadDone();
}

bool WWW::IsCachedRequest() const
{
    if (VornaWebStream* stream = GetWebStream())
        return !stream->GetCacheURL().empty();
    return m_Cached;
}

void WWW::SetThreadPriority(ThreadPriority priority)
{
    m_ThreadPriority = priority;
    if (VornaWebStream* stream = GetWebStream())
        stream->SetThreadPriority(priority);
}

// The record of one coroutine waiting on a request.
struct WWWWaitRecord
{
    WWW* request;
    WWW::CoroutineCallback* continuation;
    void* coroutine;
    WWW::CoroutineCleanup* cleanup;

    static bool IsForCoroutine(void* record, void* coroutine)
    {
        return static_cast<WWWWaitRecord*>(record)->coroutine == coroutine;
    }

    static void Poll(Object* object, void* userData)
    {
        WWWWaitRecord* record = static_cast<WWWWaitRecord*>(userData);
        if (!record->request->IsDone())
            return;
        // Cancelling runs the clean-up, which frees the record: take what the call needs first.
        WWW::CoroutineCallback* continuation = record->continuation;
        void* coroutine = record->coroutine;
        const int instanceID = object->GetInstanceID();
        continuation(object, coroutine);
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->CancelCallDelayed(instanceID, Poll, IsForCoroutine, coroutine);
    }

    static void Cleanup(void* userData)
    {
        WWWWaitRecord* record = static_cast<WWWWaitRecord*>(userData);
        WWW* request = record->request;
        WWW::CoroutineCleanup* cleanup = record->cleanup;
        void* coroutine = record->coroutine;
        VORNA_DELETE(record, kMemCurl);
        request->m_WaitingCoroutines--;
        request->Release();
        if (cleanup != nullptr)
            cleanup(coroutine);
    }
};

void WWW::SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* coroutine, CoroutineCleanup* cleanup)
{
    Retain();
    m_WaitingCoroutines++;
    WWWWaitRecord* record = VORNA_NEW(WWWWaitRecord, kMemCurl)();
    record->request = this;
    record->continuation = callback;
    record->coroutine = coroutine;
    record->cleanup = cleanup;
    CallDelayed(WWWWaitRecord::Poll, object != nullptr ? object->GetInstanceID() : 0, 0.0f, record, -1.0f,
                WWWWaitRecord::Cleanup, DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
}

void CancelWWWCoroutineCallbacks(int objectInstanceID)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(objectInstanceID, WWWWaitRecord::Poll, nullptr, nullptr);
}

void ScheduleWaitForWWW(WWW& request, WWW::CoroutineCallback* continuation, Object* object, void* coroutine,
                        WWW::CoroutineCleanup* cleanup)
{
    request.SetCoroutineCallback(continuation, object, coroutine, cleanup);
}
