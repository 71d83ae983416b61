#pragma once
// Receives the data part of a web-stream file piece by piece (on the stream's feed
// thread), keeps the directory of named files and checks the CRC. The entry list
// and the error text are guarded by one lock: the main thread refreshes the
// directory while the feed thread produces data.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineString.h"

class MemoryBlockTable;

struct FileStreamEntry
{
    EngineString name;
    uint32_t start; // offset of the first byte in the data
    uint32_t end;   // start + size
    const MemoryBlockTable* blocks; // null for streams that write to the cache
};

typedef std::vector<FileStreamEntry, stl_allocator<FileStreamEntry, kMemFileId> > FileStreamEntries;

// Receives one directory entry: its name and its bytes [start, end) in the data.
typedef void WebStreamDirectoryEntryCallback(void* userData, const char* name, uint32_t start, uint32_t end);
// Parses a directory (big-endian count, then per entry a NUL-ended name, offset and size)
// from [data, data + size), handing each entry to add as it is read. False when the
// bytes end early, an offset + size wraps, or a name is not a plain file name (entries
// already handed over stay with the receiver); a count of 0 succeeds.
bool ParseWebStreamDirectory(const uint8_t* data, size_t size, WebStreamDirectoryEntryCallback* add, void* userData);

class FileStream
{
public:
    enum Type
    {
        kCompressedMemory = 0,
        kCompressedCached = 1,
        kUncompressedMemory = 2,
        kUncompressedCached = 3
    };
    // The directory is parsed from the first block only.
    enum { kMaxDirectorySize = 102400 };

    FileStream();

    // Called by ParseDirectory for each entry (under the entry lock).
    virtual void AddFile(const char* name, uint32_t start, uint32_t end) = 0;
    virtual ~FileStream();
    // The download has ended.
    virtual void Finish() = 0;
    // The next piece of the data part has arrived.
    virtual void Feed(const uint8_t* data, size_t size) = 0;
    virtual int GetType() const = 0;
    virtual uint32_t GetExpectedSize() const = 0;
    virtual uint32_t GetProcessedSize() const = 0;
    // Re-parses the directory from the first block; a transient refresh (during the
    // download) does not count an incomplete directory as an error.
    virtual bool RefreshDirectory(bool transient);

    // True on success (also for an empty directory); else sets the directory error.
    bool ParseDirectory(const uint8_t* data, size_t size);
    // Compares CRC-32 over the entries' bytes with the expected CRC (0: no check).
    void CheckCRC();

    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    bool HasError() const;
    EngineString GetError() const;
    void SetError(const EngineString& error);
    // A copy of the entry list.
    FileStreamEntries GetEntries() const;
    size_t GetEntryCount() const;

protected:
    // Memory streams: records the entry with the block table once all of its bytes
    // are present (end <= available).
    void AddFileWithBlocks(const char* name, uint32_t start, uint32_t end, uint32_t available,
                           const MemoryBlockTable* blocks);
    // Memory streams' refresh: parses from block 0 over min(available, first block).
    bool RefreshDirectoryFromBlocks(const MemoryBlockTable& blocks, uint32_t available, bool transient);

    mutable Mutex m_Lock;
    FileStreamEntries m_Entries;
    EngineString m_Error;
    uint32_t m_ExpectedCRC;
};
