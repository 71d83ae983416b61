#pragma once
// CachingManager: the download cache of asset bundles on disk. It owns the active Cache
// (the game's folder below the cache root, "<user data>/Vorna/Tabhost/Cache"), deletes
// expired caches and abandoned temporary folders at start-up, serves the cache-writing
// streams of cached downloads and loads cached bundles on the background loader.
//
// Folder names come from SHA-1 hashes of the URL's file name and the version, never from
// URL text. Main thread, except the stream services (feed threads) and the load
// operation's Perform (loading thread).
#include <atomic>
#include <cstdint>
#include <vector>
#include "PlatformDependent/CommonWebPlugin/WebStreamCache.h"
#include "Runtime/Misc/Cache.h"

class AsyncOperation;
class AsyncCachedVornaWebStream;

class CachingManager : public WebStreamCache
{
public:
    struct CacheIndexEntry
    {
        EngineString name;
        uint64_t bytesUsed;
        int64_t expiration;
    };
    typedef std::vector<CacheIndexEntry, stl_allocator<CacheIndexEntry, kMemFileId> > CacheIndex;

    CachingManager();
    ~CachingManager();

    // Start-up: the active cache (its expiration refreshed), expired caches and abandoned
    // temporary folders deleted, then enabled. Runs again on a second call.
    void Initialize();

    EngineString GetCacheRoot() const;
    // The root joined with the relative path (the root for an empty one); with create the
    // folders are made, parents first, and the result is empty when that fails.
    EngineString GetCachePath(const EngineString& relativePath, bool create) const;
    // A new "Temp/<GUID>" folder; empty when it cannot be made.
    EngineString GetTempFolder() const;

    uint64_t GetSpaceUsed() const;
    uint64_t GetSpaceFree() const;
    uint64_t GetMaximumDiskSpace() const;
    void SetMaximumDiskSpace(uint64_t bytes);
    int GetExpirationDelay() const;
    void SetExpirationDelay(int seconds);
    bool IsReady() const;
    bool GetEnabled() const { return m_Enabled.load(std::memory_order_acquire); }
    void SetEnabled(bool enabled) { m_Enabled.store(enabled, std::memory_order_release); }
    Cache& GetActiveCache() { return *m_Cache; }

    // The download folder's "__info" is readable.
    bool IsVersionCached(const EngineString& url, int version);
    // Rewrites the "__info" with the current time; false when it is not cached.
    bool MarkAsUsed(const EngineString& url, int version);
    // Queued on the background loader (one reference for the caller); null without one.
    AsyncCachedVornaWebStream* LoadCachedAssetBundleAsync(const EngineString& url, int version, uint32_t crc);
    // Deletes the named cache folder (the root for an empty name); false while any file in
    // it is in use, and for a name holding a separator or "..".
    bool CleanNamedCache(const EngineString& name);
    // The caches of the root but "Temp", built on first request (expired ones are deleted).
    CacheIndex GetCacheIndex();

    // SHA-1 as 40 lower-case hex digits; empty (logged) when hashing fails.
    static EngineString GenerateHash(const void* bytes, size_t length);

    // The stream services.
    EngineString CreateTempFolder() override { return GetTempFolder(); }
    bool ReserveSpace(uint64_t bytes) override;
    bool CreateCacheFolder() override;
    EngineString GetCachedFolderPath(const EngineString& url, int version) override;
    size_t WriteCachedFolderInfo(const EngineString& folder, const CachedFileNames& names, time_t time) override;
    void AddCachedFolder(const EngineString& path, uint64_t size) override;

private:
    void DiscardCacheIndex();
    EngineString ComputeCacheName() const;

    Cache* m_Cache;
    std::atomic<bool> m_Enabled;
    std::vector<Cache*, stl_allocator<Cache*, kMemFileId> > m_CacheIndex;
    bool m_HasCacheIndex;
};

// The singleton, initialised on first use; it also installs the cache-writing streams.
CachingManager& GetCachingManager();

// The per-user folder that holds the cache root ("LocalAppDataLow"), kept for the process.
EngineString GetKnownFolderLocalAppDataLow();
// The cache root and paths below it, as CachingManager::GetCacheRoot / GetCachePath.
EngineString GetDownloadCacheRoot();
EngineString GetDownloadCachePath(const EngineString& relativePath, bool create);
