/*
 * Moves downloaded bytes from a producer through a bounded queue of buffers to a feed thread,
 * which parses the header, creates a FileStream and feeds it. Progress is pulled separately: an
 * update compares the processed bytes with the level ends and sets the ready flag. The global
 * streams lock guards the stream list, reference counts and m_FileStream; it may be held while the
 * queue, pool or error lock is taken, not the other way round, and it must not be held while
 * waiting for the feed thread, which needs it too.
 */
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include <chrono>
#include <cstring>
#include <new>
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamMemory.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/NonTemporalCopy.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const char* const kHeaderError = "Invalid Vorna Web File (Can't parse header).";
const double kPollSeconds = 0.05;
// A clock read costs as much as many looks at the generation: a spinning waiter reads
// the time on every 64th look only.
const int kLooksPerClockRead = 64;

void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The list of streams with levels still to complete and every reference count.
Mutex s_StreamsLock;
List s_Streams;

Mutex s_PoolLock;
// A stack of free buffers shared by the streams: slots below s_PoolCount are filled.
uint8_t* s_Pool[VornaWebStream::kMaxPooledBuffers];
int s_PoolCount = 0;

VornaWebStream::CachedFileStreamFactory s_CachedFactory = nullptr;
VornaWebStream::ReproductionLogActiveCallback s_ReproductionLogActive = nullptr;

RegisterRuntimeInitializeAndCleanup s_PooledBufferCleanup(nullptr, VornaWebStream::ReleasePooledBuffers);
}

// The stream starts with a reference count of 0, and its feed thread is already running on return.
VornaWebStream* VornaWebStream::Create(const char* cacheURL, int cacheVersion, uint32_t expectedCRC)
{
    void* memory = operator new(sizeof(VornaWebStream), kMemFile, true, __FILE__, __LINE__);
    VornaWebStream* stream = new (memory) VornaWebStream(cacheURL, cacheVersion, expectedCRC);
    PopAndRegisterAllocationRoot(stream, kMemFile, "WebStream", nullptr);
    return stream;
}

VornaWebStream::VornaWebStream(const char* cacheURL, int cacheVersion, uint32_t expectedCRC)
    : m_BufferCount(0), m_CacheURL(cacheURL != nullptr ? cacheURL : ""), m_CacheVersion(cacheVersion),
      m_ExpectedCRC(expectedCRC), m_LevelsDone(0), m_RefCount(0), m_Downloaded(0), m_AssetBundleInstanceID(0),
      m_LevelsReady(false), m_HeaderParsed(false), m_Quit(false), m_DownloadComplete(false), m_Done(false),
      m_Failed(false), m_FileStream(nullptr), m_QueueFirst(0), m_QueueCount(0), m_WakeGeneration(0), m_Sleepers(0)
{
    m_Node.stream = this;
    {
        Mutex::AutoLock lock(s_StreamsLock);
        s_Streams.push_back(m_Node);
    }
    // Started last, as the thread uses the members set up above.
    m_Thread.Run(FeedThread, this);
}

VornaWebStream::~VornaWebStream()
{
    // The feed thread has ended after this, so it no longer uses the FileStream or the queue while
    // they are released.
    Stop();
    Mutex::AutoLock lock(s_StreamsLock);
    VORNA_DELETE(m_FileStream, kMemFile);
    m_FileStream = nullptr;
    Mutex::AutoLock queueLock(m_QueueLock);
    while (m_QueueCount != 0)
    {
        ReleaseBuffer(m_Queue[m_QueueFirst].data);
        m_QueueFirst = (m_QueueFirst + 1) % kMaxBuffersInFlight;
        --m_QueueCount;
    }
    m_Node.RemoveFromList();
}

void VornaWebStream::Retain()
{
    Mutex::AutoLock lock(s_StreamsLock);
    ++m_RefCount;
}

void VornaWebStream::Release()
{
    {
        Mutex::AutoLock lock(s_StreamsLock);
        if (--m_RefCount > 0)
            return;
        // Taken off the list under the same lock as the count, so no global update can reach a
        // stream that is being destroyed.
        m_Node.RemoveFromList();
    }
    // The feed thread takes the global lock to create its FileStream: it is stopped
    // before the lock is taken again for the rest of the destruction.
    this->~VornaWebStream();
    // The memory came from a labelled operator new, so the destructor is called by hand and the
    // memory freed separately.
    free_alloc_internal(this, kMemFile);
}

// ---- buffers ----------------------------------------------------------------

uint8_t* VornaWebStream::AcquireBuffer()
{
    for (;;)
    {
        // Read before the count is tried: a release in between changes the generation, and the
        // wait below returns at once.
        const uint64_t generation = GetWakeGeneration();
        if (m_BufferCount.fetch_add(1) + 1 <= kMaxBuffersInFlight)
            break;
        m_BufferCount.fetch_sub(1);
        // A stream that no longer consumes would block its producer for ever.
        if (IsFailed() || m_Quit.load(std::memory_order_acquire))
            return nullptr;
        WaitForWork(m_BufferReleased, generation);
    }
    {
        Mutex::AutoLock lock(s_PoolLock);
        if (s_PoolCount != 0)
            return s_Pool[--s_PoolCount];
    }
    return static_cast<uint8_t*>(VORNA_MALLOC(kMemFile, kBufferSize));
}

uint64_t VornaWebStream::GetWakeGeneration() const { return m_WakeGeneration.load(); }

// Returns when the generation has moved or after about kPollSeconds of sleep, so callers loop and
// test their own condition again. A short spin comes first, which avoids the sleep when work
// arrives quickly.
void VornaWebStream::WaitForWork(std::condition_variable& condition, uint64_t generation)
{
    const uint64_t start = GetHighResolutionTicks();
    // One 20000th of a second, 50 microseconds: at 10000000 ticks per second that is 500 ticks.
    const uint64_t spinTicks = GetHighResolutionTicksFrequency() / 20000;
    for (int look = 1; m_WakeGeneration.load() == generation; ++look)
    {
        SpinPause();
        if (look % kLooksPerClockRead == 0 && GetHighResolutionTicksSince(start) >= spinTicks)
            break;
    }
    std::unique_lock<std::mutex> lock(m_WakeLock);
    // Counted before the generation is looked at again: a waker that advanced the
    // generation unseen here sees this sleeper (both are sequentially consistent).
    m_Sleepers.fetch_add(1);
    condition.wait_for(lock, std::chrono::duration<double>(kPollSeconds),
                       [&] { return m_WakeGeneration.load() != generation; });
    m_Sleepers.fetch_sub(1);
}

void VornaWebStream::Wake(std::condition_variable& condition)
{
    m_WakeGeneration.fetch_add(1);
    if (m_Sleepers.load() == 0)
        return;
    // A counted sleeper holds the lock until its wait has begun: taking the lock here
    // makes sure the notification reaches it.
    {
        std::lock_guard<std::mutex> lock(m_WakeLock);
    }
    condition.notify_all();
}

void VornaWebStream::ReleaseBuffer(uint8_t* buffer)
{
    m_BufferCount.fetch_sub(1);
    Wake(m_BufferReleased);
    {
        Mutex::AutoLock lock(s_PoolLock);
        if (s_PoolCount < kMaxPooledBuffers)
        {
            s_Pool[s_PoolCount++] = buffer;
            return;
        }
    }
    VORNA_FREE(kMemFile, buffer);
}

int VornaWebStream::GetPooledBufferCount()
{
    Mutex::AutoLock lock(s_PoolLock);
    return s_PoolCount;
}

void VornaWebStream::ReleasePooledBuffers()
{
    Mutex::AutoLock lock(s_PoolLock);
    while (s_PoolCount != 0)
        VORNA_FREE(kMemFile, s_Pool[--s_PoolCount]);
}

// Appends data to the queue, filling up a partly used last buffer first. Meant for one producer at
// a time: the last buffer is out of the queue while it is being filled and is put back at the end.
// If no buffer can be had, the rest of the data is dropped, as nothing consumes it any more.
void VornaWebStream::FeedDownloadedData(const uint8_t* data, size_t size, bool complete)
{
    while (size != 0)
    {
        QueuedBuffer buffer = {0, nullptr};
        {
            Mutex::AutoLock lock(m_QueueLock);
            if (m_QueueCount != 0)
            {
                QueuedBuffer& last = m_Queue[(m_QueueFirst + m_QueueCount - 1) % kMaxBuffersInFlight];
                if (last.used < kBufferSize)
                {
                    buffer = last;
                    // Taken out so that the feed thread cannot read it during the copy.
                    --m_QueueCount;
                }
            }
        }
        if (buffer.data == nullptr)
        {
            buffer.data = AcquireBuffer();
            if (buffer.data == nullptr)
                return;
        }
        const size_t step = size < kBufferSize - buffer.used ? size : kBufferSize - buffer.used;
        // The feed thread reads the buffer next, on another core.
        NonTemporalCopy(buffer.data + buffer.used, data, step);
        buffer.used += uint32_t(step);
        data += step;
        size -= step;
        {
            Mutex::AutoLock lock(m_QueueLock);
            // The ring cannot overflow, since a queued buffer holds one of the kMaxBuffersInFlight
            // slots.
            m_Queue[(m_QueueFirst + m_QueueCount) % kMaxBuffersInFlight] = buffer;
            ++m_QueueCount;
        }
        // A partly filled buffer wakes nobody, because the feed thread takes one only after the
        // download is complete.
        if (buffer.used == kBufferSize)
            Wake(m_DataQueued);
    }
    if (complete)
    {
        // Set after the last buffer is queued, so a feed thread that sees the flag also finds all
        // the data.
        m_DownloadComplete.store(true, std::memory_order_release);
        Wake(m_DataQueued);
    }
}

// ---- feed thread --------------------------------------------------------------

void* VornaWebStream::FeedThread(void* stream)
{
    static_cast<VornaWebStream*>(stream)->RunFeedThread();
    return nullptr;
}

void VornaWebStream::Fail(const EngineString& error)
{
    {
        Mutex::AutoLock lock(m_ErrorLock);
        m_Error = error;
    }
    // Set after the text, so a reader that sees the failure can read its reason.
    m_Failed.store(true, std::memory_order_release);
}

void VornaWebStream::RunFeedThread()
{
    while (!m_Quit.load(std::memory_order_acquire))
    {
        const uint64_t generation = GetWakeGeneration();
        // Read before the queue is drained: if it is true here, no buffer is added later and the
        // drain below reaches the last one. Read afterwards, it could hide a buffer queued in
        // between.
        const bool complete = m_DownloadComplete.load(std::memory_order_acquire);
        for (;;)
        {
            QueuedBuffer buffer = {0, nullptr};
            {
                Mutex::AutoLock lock(m_QueueLock);
                if (m_QueueCount != 0 && (complete || m_Queue[m_QueueFirst].used == kBufferSize))
                {
                    buffer = m_Queue[m_QueueFirst];
                    m_QueueFirst = (m_QueueFirst + 1) % kMaxBuffersInFlight;
                    --m_QueueCount;
                }
            }
            if (buffer.data == nullptr)
                break;
            const bool ok = ProcessBuffer(buffer.data, buffer.used);
            ReleaseBuffer(buffer.data);
            if (!ok)
                return;
        }
        if (complete)
        {
            FileStream* fileStream = GetFileStream();
            if (fileStream == nullptr || fileStream->GetProcessedSize() != fileStream->GetExpectedSize())
            {
                if (!IsFailed())
                    Fail("Bad file length.");
                m_Done.store(true, std::memory_order_release);
                if (fileStream != nullptr)
                    fileStream->Finish();
                return;
            }
            fileStream->Finish();
            // Finish can raise an error itself, such as a CRC mismatch; it is recorded before
            // m_Done so that whoever sees done also sees the failure.
            if (fileStream->HasError())
                Fail(fileStream->GetError());
            m_Done.store(true, std::memory_order_release);
            return;
        }
        WaitForWork(m_DataQueued, generation);
    }
    if (FileStream* fileStream = GetFileStream())
        fileStream->Finish();
}

// Picks a cached stream if a URL and a factory are present and the factory returns one, else a
// memory stream. The lock is held until m_FileStream is set, so other threads see null or a stream
// that is fully set up.
bool VornaWebStream::CreateFileStream(bool allowCache)
{
    Mutex::AutoLock lock(s_StreamsLock);
    const EngineString cacheURL = GetCacheURL();
    FileStream* created = nullptr;
    if (m_Header.compressed)
    {
        if (allowCache && !cacheURL.empty() && s_CachedFactory != nullptr)
            created = s_CachedFactory(true, cacheURL, m_CacheVersion, 0);
        if (created == nullptr)
            created = VORNA_NEW(CompressedFileStreamMemory, kMemFile)();
    }
    else
    {
        // Version 1 has no complete file size: the stored size would underflow.
        if (m_Header.completeFileSize < m_Header.headerSize)
            return false;
        const uint32_t expected = m_Header.completeFileSize - m_Header.headerSize;
        if (allowCache && !cacheURL.empty() && s_CachedFactory != nullptr)
            created = s_CachedFactory(false, cacheURL, m_CacheVersion, expected);
        if (created == nullptr)
        {
            UncompressedFileStreamMemory* memory = VORNA_NEW(UncompressedFileStreamMemory, kMemFile)();
            memory->SetExpectedSize(expected);
            created = memory;
        }
    }
    created->SetExpectedCRC(m_ExpectedCRC);
    m_FileStream = created;
    return true;
}

bool VornaWebStream::ProcessBuffer(const uint8_t* data, size_t size)
{
    if (!IsHeaderParsed())
    {
        // The header has to be complete in the first buffer; any result but valid ends the stream.
        if (ParseWebStreamHeader(m_Header, data, data + size) != kWebStreamHeaderValid)
        {
            Fail(kHeaderError);
            m_Quit.store(true, std::memory_order_release);
            return false;
        }
        data += m_Header.headerSize;
        size -= m_Header.headerSize;
        // Publishes m_Header: getters test this flag before they read the header the feed thread
        // wrote.
        m_HeaderParsed.store(true, std::memory_order_release);
    }
    bool createdNow = false;
    if (GetFileStream() == nullptr)
    {
        if (!CreateFileStream(true))
        {
            Fail(kHeaderError);
            m_Quit.store(true, std::memory_order_release);
            return false;
        }
        createdNow = true;
    }
    FileStream* fileStream = GetFileStream();
    if (size != 0)
        fileStream->Feed(data, size);
    // Possible only for the buffer that created the stream: it still holds the data from its first
    // byte, while later on the earlier buffers are gone.
    if (fileStream->HasError() && createdNow && !GetCacheURL().empty())
    {
        // Caching is given up for this download; it continues in memory.
        {
            // UpdateProgress holds this lock while it uses the pointer, so the stream cannot
            // vanish under it.
            Mutex::AutoLock lock(s_StreamsLock);
            fileStream->Finish();
            VORNA_DELETE(fileStream, kMemFile);
            m_FileStream = nullptr;
            Mutex::AutoLock errorLock(m_ErrorLock);
            m_CacheURL.clear();
        }
        // The result needs no test: the header already passed the one check that can fail.
        CreateFileStream(false);
        fileStream = GetFileStream();
        fileStream->Feed(data, size);
    }
    if (fileStream->HasError())
    {
        Fail(fileStream->GetError());
        fileStream->Finish();
        return false;
    }
    m_Downloaded.fetch_add(uint32_t(size), std::memory_order_release);
    return true;
}

// ---- main thread ----------------------------------------------------------------

void VornaWebStream::UpdateProgress()
{
    Mutex::AutoLock lock(s_StreamsLock);
    if (IsFailed() || m_FileStream == nullptr)
        return;
    const int levelCount = int(m_Header.levels.size());
    const uint32_t processed = m_FileStream->GetProcessedSize();
    int level = m_LevelsDone.load();
    // With levels ending at 1000, 2500 and 4000 and 3000 bytes processed, level becomes 2.
    while (level < levelCount && processed >= m_Header.levels[level].uncompressedEnd)
        ++level;
    if (level == m_LevelsDone)
        return;
    const int type = m_FileStream->GetType();
    if (type == FileStream::kCompressedCached || type == FileStream::kUncompressedCached)
    {
        // Cached files are moved into place by Finish, so no level counts before that.
        if (!IsDone())
            return;
    }
    else if (!m_FileStream->RefreshDirectory(true))
        return;
    // Reached only after the directory was read; if that failed, the count is unchanged and the
    // next update tries again.
    m_LevelsDone.store(level);
    const bool reproduction = s_ReproductionLogActive != nullptr && s_ReproductionLogActive();
    const int needed = reproduction ? levelCount : int(m_Header.levelsNeeded);
    m_LevelsReady.store(m_LevelsDone >= needed, std::memory_order_release);
    if (m_LevelsDone == levelCount)
        m_Node.RemoveFromList();
}

void VornaWebStream::UpdateAllWebStreams()
{
    Mutex::AutoLock lock(s_StreamsLock);
    ListNode* node = s_Streams.front();
    while (node != s_Streams.end())
    {
        // Fetched first, because UpdateProgress may take the node off the list.
        ListNode* next = node->GetNext();
        static_cast<WebStreamListNode*>(node)->stream->UpdateProgress();
        node = next;
    }
}

void VornaWebStream::WaitUntilDone()
{
    {
        Mutex::AutoLock lock(m_ThreadLock);
        m_Thread.WaitForExit(false);
    }
    // Counts the last levels here, without waiting for the next global update.
    UpdateProgress();
}

void VornaWebStream::Stop()
{
    // Set before the wakes, so a thread that wakes finds the flag. Both sides are woken: the feed
    // thread waiting for data and a producer waiting for a buffer.
    m_Quit.store(true, std::memory_order_release);
    Wake(m_DataQueued);
    Wake(m_BufferReleased);
    Mutex::AutoLock lock(m_ThreadLock);
    m_Thread.WaitForExit(true);
}

bool VornaWebStream::IsFinished() const
{
    // With an expected CRC, ready levels are not enough: a memory stream checks it in Finish,
    // before m_Done is set.
    return IsFailed() || (IsReady() && (m_ExpectedCRC == 0 || IsDone()));
}

float VornaWebStream::GetProgressForLevel(int level) const
{
    if (!IsHeaderParsed() || level < 0 || level >= int(m_Header.levels.size()))
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (level < m_LevelsDone)
        return 1.0f;
    const uint32_t end = m_Header.levels[level].compressedEnd;
    if (end == 0)
        return 1.0f;
    // 1000 of 4000 bytes give 0.25; a count past the level's end is clamped to 1.
    const float progress = float(double(GetDownloadedSize()) / double(end));
    return progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}

float VornaWebStream::GetProgress() const
{
    if (!IsHeaderParsed())
        return 0.0f;
    // The last needed level stands for the whole: with 3 needed it is index 2.
    return GetProgressForLevel(int(m_Header.levelsNeeded) - 1);
}

FileStream* VornaWebStream::GetFileStream() const
{
    Mutex::AutoLock lock(s_StreamsLock);
    return m_FileStream;
}

uint32_t VornaWebStream::GetCompleteFileSize() const { return IsHeaderParsed() ? m_Header.completeFileSize : 0; }

EngineString VornaWebStream::GetError() const
{
    Mutex::AutoLock lock(m_ErrorLock);
    return m_Error;
}

EngineString VornaWebStream::GetCacheURL() const
{
    Mutex::AutoLock lock(m_ErrorLock);
    return m_CacheURL;
}

void VornaWebStream::SetCachedFileStreamFactory(CachedFileStreamFactory factory) { s_CachedFactory = factory; }

void VornaWebStream::SetReproductionLogActiveCallback(ReproductionLogActiveCallback callback)
{
    s_ReproductionLogActive = callback;
}
