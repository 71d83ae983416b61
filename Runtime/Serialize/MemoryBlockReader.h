/*
 * Serves serialized data straight from a table of memory blocks, reporting the block size as the
 * cache size; unlocking a block does nothing.
 */
#pragma once
// MemoryBlockReader: a source already in memory as equally sized blocks (owned elsewhere).
#include "Runtime/Serialize/CacheReaderBase.h"

class MemoryBlockReader : public CacheReaderBase
{
public:
    MemoryBlockReader(unsigned char** blocks, size_t length, int blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize) {}

    void DirectRead(void* dest, size_t position, size_t size) override;
    void LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos) override;
    void UnlockCacheBlock(int) override {}
    int GetCacheSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_Length; }
    // Gives the address of the first block alone, so it covers offsets below m_BlockSize; later
    // blocks need not follow it in memory.
    unsigned char* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    unsigned char** m_Blocks;
    size_t m_Length;
    int m_BlockSize;
};
