#pragma once
// Cache: one folder of the download cache (a game's, named for its company and
// product) with the downloads it holds, their sizes and last-use times, the bytes
// used against a maximum and the expiration of the whole folder. A scan thread sums
// the existing downloads at start-up; until it ends the cache is not ready.
//
// Every member may be called from any thread: one lock guards the accounting.
#include <atomic>
#include <cstdint>
#include <vector>
#include "PlatformDependent/CommonWebPlugin/WebStreamCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

class Cache
{
public:
    enum { kMaxExpirationDelay = 12960000 }; // 150 days, the default too

    struct CachedFolder
    {
        EngineString path;
        uint32_t size;
        int version;      // the digits after "@" in the folder name, 0 without
        int64_t lastUsed; // seconds since 1970
    };

    typedef std::vector<CachedFolder, stl_allocator<CachedFolder, kMemFileId> > CachedFolders;

    Cache();
    // Stops the scan thread.
    ~Cache();

    // Reads the folder's "__info" (its expiration replaces now + delay); with scan the
    // downloads are summed on a thread of their own, else the cache is ready at once.
    bool Init(const EngineString& name, bool scan);
    const EngineString& GetName() const { return m_Name; }
    // The cache root joined with the name.
    EngineString GetFolder() const;
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Waits for the scan thread (for callers that need the complete numbers).
    void WaitForScan();

    // Above 12960000 logs "Cache expiration may not be higher then 12960000" and stores that.
    void SetExpirationDelay(int seconds);
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    int64_t GetExpiration() const;
    uint64_t GetBytesUsed() const;
    uint64_t GetMaximumBytes() const;
    void SetMaximumBytes(uint64_t bytes);

    // Deletes least recently used downloads (never one in use) until needed bytes fit.
    bool FreeSpace(uint64_t needed);
    // Accounts a download folder; one whose last use lies beyond the delay is deleted instead.
    void AddCachedFolder(const EngineString& path, uint64_t size);
    void MarkFolderUsed(const EngineString& path, int64_t time);
    // Writes the folder's "__info" when the folder exists; refresh moves the expiration to now + delay.
    void WriteInfo(bool refresh);
    // Deletes the folder (refused while any file in it is in use); true when it is gone.
    bool Clean();
    // The records, least recently used first.
    CachedFolders GetCachedFolders() const;

    // GenerateHash of the URL's file name (cut at "?"), with "@version" when the version is not 0.
    static EngineString GetCachedFolderName(const EngineString& url, int version);

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

private:
    static void* ScanThread(void* cache);
    void Scan();
    void WriteInfoLocked(bool refresh);
    void SortLocked();

    EngineString m_Name;
    int64_t m_Expiration;
    uint64_t m_BytesUsed;
    uint64_t m_MaximumBytes;
    int m_ExpirationDelay;
    std::atomic<bool> m_Ready;
    std::atomic<bool> m_Quit;
    Thread m_ScanThread;
    mutable Mutex m_Lock;
    CachedFolders m_Folders; // by last use
};

// The download folder's "__info": "-1", the time, the count, then one name per line.
// The bytes written, 0 when it cannot be written.
size_t WriteCachedFolderInfo(const EngineString& folder, const CachedFileNames& names, time_t time);
// False for a missing or malformed file: a count that the names do not reach, or a name
// that is not a plain file name of the folder.
bool ReadCachedFolderInfo(const EngineString& folder, time_t& time, CachedFileNames& names);
// The same from the file's text.
bool ParseCachedFolderInfo(const EngineString& text, time_t& time, CachedFileNames& names);
// The cache's own "__info": the expiration time on the first line, the format (1 or more) on the
// second when there is one, the oldest use on the third. False when it gives no expiration.
bool ParseCacheInfoExpiration(const EngineString& text, int64_t& expiration);
