#pragma once
// FileBlockReader: reads a file on disk through a bounded set of
// reference-counted blocks (label kMemFile). At most the configured number of
// unlocked blocks stays cached; locked blocks always stay, so the cache grows
// beyond its maximum while every block is locked.
#include <map>
#include "PlatformDependent/Win/File.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class FileBlockReader : public CacheReaderBase
{
public:
    // On failure to open logs "Could not open file %s for read" and stays an empty source.
    FileBlockReader(const EngineString& path, int cacheBlockSize, int maximumBlockCount);
    ~FileBlockReader() override;

    void DirectRead(void* dest, size_t position, size_t size) override;
    void LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos) override;
    void UnlockCacheBlock(int block) override;
    int GetCacheSize() const override { return m_CacheSize; }
    EngineString GetPathName() const override { return m_PathName; }
    size_t GetFileLength() const override { return m_FileSize; }

    // Number of blocks held (tests and statistics).
    size_t GetCachedBlockCount() const { return m_CacheBlocks.size(); }
    bool IsBlockCached(int block) const { return m_CacheBlocks.count(block) != 0; }

private:
    struct CacheBlock
    {
        unsigned char* data = nullptr;
        int block = -1;
        int lockCount = 0;
        unsigned long long stamp = 0;
    };
    void FreeLeastRecentlyUsedBlock();
    size_t BlockByteCount(int block) const;

    std::map<int, CacheBlock> m_CacheBlocks;
    int m_CacheSize;
    int m_MaximumBlockCount;
    size_t m_FileSize;
    unsigned long long m_UseCounter;
    EngineString m_PathName;
    File m_File;
};
