#pragma once
// What the cache-writing streams need of the download cache (which lives above this
// library and installs itself with VornaWebStream::SetCachedFileStreamFactory). Every
// operation may be called from a stream's feed thread.
#include <cstdint>
#include <ctime>
#include <vector>
#include "Runtime/Utilities/EngineString.h"

typedef std::vector<EngineString, stl_allocator<EngineString, kMemFileId> > CachedFileNames;

class WebStreamCache
{
public:
    // A new temporary folder of the cache for one download; empty when it cannot be made.
    virtual EngineString CreateTempFolder() = 0;
    // True when the bytes fit below the maximum, freeing least recently used downloads if needed.
    virtual bool ReserveSpace(uint64_t bytes) = 0;
    // Creates the active cache's folder with its parents; false when it cannot.
    virtual bool CreateCacheFolder() = 0;
    // The download folder of (URL, version) in the active cache; empty without a cache.
    virtual EngineString GetCachedFolderPath(const EngineString& url, int version) = 0;
    // Writes the download folder's "__info"; the bytes written, 0 on failure.
    virtual size_t WriteCachedFolderInfo(const EngineString& folder, const CachedFileNames& names, time_t time) = 0;
    // Accounts a finished download folder of size bytes (replacing a record of the same path).
    virtual void AddCachedFolder(const EngineString& path, uint64_t size) = 0;

protected:
    ~WebStreamCache() {}
};

// A name that a cache folder may hold as a file of a download: not empty, no '/', '\\',
// "..", NUL or drive prefix, and neither "__info" nor "__lock".
bool IsValidCachedFileName(const EngineString& name);
