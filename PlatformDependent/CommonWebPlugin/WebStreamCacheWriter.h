#pragma once
// The file side of the cache-writing streams: a temporary folder of the cache holding
// "__lock" (open for writing while the download runs, so start-up cleaning and space
// freeing leave it alone), the directory files written piece by piece, and the move of
// the finished folder into its place. Feed thread only (construction and destruction on
// the thread that owns the stream).
#include <cstdint>
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/Win/File.h"

class WebStreamCache;

class WebStreamCacheWriter
{
public:
    WebStreamCacheWriter(WebStreamCache& cache, const EngineString& url, int version);
    // Closes the files and deletes the temporary folder when it was not moved into place.
    ~WebStreamCacheWriter();

    // Error text of a failed construction (no temporary folder or no lock); else empty.
    const EngineString& GetStartError() const { return m_StartError; }
    // At the first data: the expected bytes fit in the cache; else sets the space error.
    bool CheckSpace(uint64_t expectedSize, EngineString& error);
    // Refuses names that the cache could not hold as files; sets the write error.
    bool CheckNames(const FileStreamEntries& entries, EngineString& error);
    // Writes the bytes [position, position + size) of the data part to the entries' files.
    bool Write(const FileStreamEntries& entries, uint64_t position, const uint8_t* data, size_t size,
               EngineString& error);
    // Writes "__info", replaces an earlier copy, moves the folder into place and
    // registers it; false with the error text otherwise.
    bool Finish(const FileStreamEntries& entries, EngineString& error);

    WebStreamCacheWriter(const WebStreamCacheWriter&) = delete;
    WebStreamCacheWriter& operator=(const WebStreamCacheWriter&) = delete;

private:
    bool OpenEntry(const FileStreamEntry& entry);
    void CloseEntry();

    WebStreamCache& m_Cache;
    EngineString m_URL;
    int m_Version;
    EngineString m_TempFolder;
    EngineString m_StartError;
    File m_Lock;
    File m_Data;
    EngineString m_OpenName;
    uint64_t m_Written;
    bool m_Moved;
};

// Renames a file or folder; across file systems it copies and then deletes the source.
bool MoveFileOrDirectory(const EngineString& from, const EngineString& to);
