#pragma once
// Turns the bytes of a web-stream file, handed over in arbitrary pieces by a
// producer thread, into a FileStream whose directory files can be opened. A feed
// thread owned by the stream parses the header, creates the FileStream and feeds
// it; the main thread polls progress once per frame (UpdateAllWebStreams).
//
// A finished stream hands its files to the bundle loader through GetFileStream():
// the entries of the directory with the memory blocks that hold their bytes, and
// Set/GetAssetBundleInstanceID for the bundle made from it (the bundle keeps one
// reference of the stream for as long as it reads from those blocks).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/LinkedList.h"

class FileStream;
class VornaWebStream;

struct WebStreamListNode : ListNode
{
    VornaWebStream* stream;
};

class VornaWebStream
{
public:
    enum
    {
        kBufferSize = 131072,
        kMaxBuffersInFlight = 9,
        kMaxPooledBuffers = 4
    };

    // Creates the cache-writing FileStream (compressed or stored) for a download to be
    // cached; null when it cannot, and the download continues in memory. The stream is
    // made with VORNA_NEW under kMemFile and owned by the web stream. Installed by the
    // download cache; without one every stream is kept in memory.
    typedef FileStream* (*CachedFileStreamFactory)(bool compressed, const EngineString& cacheURL, int cacheVersion,
                                                   uint32_t expectedSize);
    // True while a reproduction log is recorded or played back (the player shell).
    typedef bool (*ReproductionLogActiveCallback)();

    // Allocated with the File label and registered with the memory profiler as
    // "WebStream"; the feed thread starts at once. The caller Retains it.
    static VornaWebStream* Create(const char* cacheURL, int cacheVersion, uint32_t expectedCRC);
    void Retain();
    // Destroys the stream at reference count 0.
    void Release();

    // Producer thread: appends bytes, blocking while 9 buffers are in flight; gives up
    // when the stream fails or is stopped. complete marks the end of the download.
    void FeedDownloadedData(const uint8_t* data, size_t size, bool complete);

    // Main thread: advances the completed levels, refreshes the directory, sets ready.
    void UpdateProgress();
    // Once per frame: UpdateProgress of every stream that still has levels to complete.
    static void UpdateAllWebStreams();
    // Waits for the feed thread to end, then UpdateProgress.
    void WaitUntilDone();
    // Stops the feed thread and waits for it.
    void Stop();

    bool IsFinished() const;
    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    bool IsReady() const { return m_LevelsReady.load(std::memory_order_acquire); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    int GetLevelsDone() const { return m_LevelsDone.load(); }
    float GetProgressForLevel(int level) const;
    float GetProgress() const;

    // Null until the header is parsed. Owned by the stream.
    FileStream* GetFileStream() const;
    // Valid once IsHeaderParsed.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    // The complete file size once the header is parsed, else 0.
    uint32_t GetCompleteFileSize() const;
    EngineString GetError() const;
    EngineString GetCacheURL() const;
    uint32_t GetDownloadedSize() const { return m_Downloaded.load(std::memory_order_acquire); }
    int GetBuffersInFlight() const { return m_BufferCount.load(); }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int instanceID) { m_AssetBundleInstanceID = instanceID; }
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }

    static void SetCachedFileStreamFactory(CachedFileStreamFactory factory);
    static void SetReproductionLogActiveCallback(ReproductionLogActiveCallback callback);
    // Spare buffers kept by the global pool (at most 4).
    static int GetPooledBufferCount();
    // Frees the pooled buffers (the run-time clean-up does this at shutdown).
    static void ReleasePooledBuffers();

    VornaWebStream(const VornaWebStream&) = delete;
    VornaWebStream& operator=(const VornaWebStream&) = delete;

private:
    struct QueuedBuffer
    {
        uint32_t used;
        uint8_t* data;
    };

    VornaWebStream(const char* cacheURL, int cacheVersion, uint32_t expectedCRC);
    ~VornaWebStream();

    static void* FeedThread(void* stream);
    void RunFeedThread();
    uint8_t* AcquireBuffer();
    void ReleaseBuffer(uint8_t* buffer);
    // Feeds one buffer of file bytes; false when the stream failed.
    bool ProcessBuffer(const uint8_t* data, size_t size);
    // Under the global lock: creates the FileStream the header and the cache URL ask for.
    bool CreateFileStream(bool allowCache);
    void Fail(const EngineString& error);
    // The 0.05 s polls of the feed thread and of blocked producers, cut short when
    // data is queued or a buffer is released.
    // A waiter takes the generation before it looks at the state it waits on, so a
    // wake between the look and the wait is not lost. It watches the generation for
    // up to 50 us before it sleeps (the other side is usually within one buffer's copy
    // of waking it), and a wake makes a call to the condition only while a waiter sleeps.
    uint64_t GetWakeGeneration() const;
    void WaitForWork(std::condition_variable& condition, uint64_t generation);
    void Wake(std::condition_variable& condition);

    WebStreamListNode m_Node;
    std::atomic<int> m_BufferCount;
    EngineString m_CacheURL;
    int m_CacheVersion;
    uint32_t m_ExpectedCRC;
    std::atomic<int> m_LevelsDone;
    int m_RefCount;
    std::atomic<uint32_t> m_Downloaded;
    int m_AssetBundleInstanceID;
    std::atomic<bool> m_LevelsReady;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_Quit;
    std::atomic<bool> m_DownloadComplete;
    std::atomic<bool> m_Done;
    std::atomic<bool> m_Failed;
    mutable Mutex m_ErrorLock; // the error text and the cache URL
    EngineString m_Error;
    WebStreamHeader m_Header;
    FileStream* m_FileStream;
    Mutex m_QueueLock;
    QueuedBuffer m_Queue[kMaxBuffersInFlight]; // a ring: every queued buffer counts as in flight
    int m_QueueFirst;
    int m_QueueCount;
    std::mutex m_WakeLock;
    std::condition_variable m_DataQueued;
    std::condition_variable m_BufferReleased;
    std::atomic<uint64_t> m_WakeGeneration;
    std::atomic<int> m_Sleepers; // waiters inside the condition wait (counted under the wake lock)
    Mutex m_ThreadLock;
    Thread m_Thread;
};
