#pragma once
// WWW: one web request of a script (an HTTP or file transfer of a URL, or a request of
// the download cache), reference counted. Its body may turn out to be a web-stream
// file: the bytes are then handed on to a VornaWebStream while they arrive, so that
// an asset bundle can be built from it (and, for cached requests, written to the cache).
//
// Threads: the main thread creates, polls and releases requests; a transfer runs on a
// download thread of its own. Reference counting is atomic.
#include <atomic>
#include <map>
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/URLUtility.h"

class Object;
class VornaWebStream;

// Request headers by name, sent in name order.
typedef std::map<EngineString, EngineString, std::less<EngineString>,
                 stl_allocator<std::pair<const EngineString, EngineString>, kMemCurlId> > WWWHeaders;

class WWW
{
public:
    enum { kTypeCurl = 0, kTypeCached = 2 };

    typedef void CoroutineCallback(Object* object, void* coroutine);
    typedef void CoroutineCleanup(void* coroutine);

    // Waits for the download, then the body (null when there is none).
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() const = 0;
    // Seconds still to go; 0 when done.
    virtual double GetETA() const = 0;
    // Hold while reading partial data: the download thread grows the body meanwhile.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // The error text, or null when there is none. The text stays valid while the request lives.
    virtual const char* GetError() = 0;
    // Keeps at most the first 255 characters.
    virtual void SetError(const char* error) = 0;
    virtual const char* GetUrl() const = 0;
    virtual EngineString GetResponseHeaders() = 0;
    // True when the data may be read now (also a "file://" URL, which may block); logs why not.
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int GetSecurityPolicy() const { return 1; }
    virtual int GetType() const = 0;
    virtual VornaWebStream* GetWebStream() const { return m_WebStream.load(std::memory_order_acquire); }
    // The attached stream writes to the cache; without a stream, the request asked to.
    virtual bool IsCachedRequest() const;
    virtual void SetThreadPriority(ThreadPriority priority);
    virtual ~WWW();
    virtual bool IsDownloadThreadDone() const = 0;

    // A new request holds one reference; Release destroys it at zero (aborting a transfer).
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // With a stream, the stream is finished (or the transfer failed and its thread ended);
    // else the download thread has ended.
    bool IsDone() const;
    ThreadPriority GetThreadPriority() const { return m_ThreadPriority; }

    // The waiting coroutine's side: retains the request and polls it once per frame (a
    // repeating delayed call of mode 10 on the object) until it is done, then calls the
    // callback once with the object and the coroutine and cancels the poll; the clean-up
    // (run whether or not the callback ran) releases the request and calls cleanup with
    // the coroutine. Main thread; needs the delayed-call manager.
    void SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* coroutine,
                              CoroutineCleanup* cleanup);
    // Whether a coroutine still waits on this request.
    bool HasCoroutineCallback() const { return m_WaitingCoroutines > 0; }

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

protected:
    WWW(bool cached, int cacheVersion, uint32_t expectedCRC);

    // Set once, by the download thread once the body shows a web-stream header; the release store
    // publishes the new stream to the main thread's acquiring reads.
    std::atomic<VornaWebStream*> m_WebStream;
    bool m_StreamCheckDone;
    size_t m_FedSize;
    bool m_Cached;
    int m_CacheVersion;
    uint32_t m_ExpectedCRC;
    ThreadPriority m_ThreadPriority;
    EngineString m_ResponseHeaders;
    // Set once a transfer ended with an error or a cancel: an attached stream then gets no
    // more bytes, and the request is done when its download thread is.
    std::atomic<bool> m_TransferFailed;

private:
    friend struct WWWWaitRecord;
    std::atomic<int> m_RefCount;
    int m_WaitingCoroutines;
};

// Starts a transfer (see WWWCurl). postData null with postLength -1: no POST. Never null;
// the caller owns the one reference.
WWW* CreateWWW(const char* url, const void* postData, int postLength, const WWWHeaders* headers, bool cached,
               int cacheVersion, uint32_t expectedCRC);

// Cancels the polls of every coroutine of the object that waits for a request; their
// clean-ups run (releasing the requests and the coroutines), the callbacks do not.
void CancelWWWCoroutineCallbacks(int objectInstanceID);

// The coroutine wait of the scripting host: request.SetCoroutineCallback(...).
void ScheduleWaitForWWW(WWW& request, WWW::CoroutineCallback* continuation, Object* object, void* coroutine,
                        WWW::CoroutineCleanup* cleanup);

// The scripting host's set of live requests; a destroyed request leaves it. Null by default.
struct WWWServices
{
    void (*removeFromActiveDownloads)(WWW& request) = nullptr;
};
void SetWWWServices(const WWWServices& services);
const WWWServices& GetWWWServices();
