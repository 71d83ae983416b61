#pragma once
// MemoryStreamWriter: a block sink over a growing list of 256-byte blocks
// (label kMemIOTemp) that one clone operation reuses for every object.
#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryStreamWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    MemoryStreamWriter();
    // Frees every block.
    ~MemoryStreamWriter() override;

    // Stores the total size and makes sure size / 256 + 1 blocks exist.
    bool InitWriting(size_t size);
    // Nothing to flush: reports false, as the stream has no backing file.
    bool CompleteWriting(size_t) override { return false; }
    // Not supported: logs and returns null.
    void* GetAddressOfMemory() override;
    // Grows the block list to at least block + 1 blocks.
    void LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    int GetCacheSize() const override { return kBlockSize; }
    EngineString GetPathName() const { return "MemoryStream"; }
    size_t GetFileLength() const { return m_Size; }

    // The blocks, in order, for a reader over the written bytes.
    unsigned char** GetBlocks() { return m_Blocks.data(); }
    int GetLockCount() const { return m_LockCount; }
    // Keeps the first count blocks and frees the others.
    void ResizeBlocks(size_t count);

private:
    dynamic_array<unsigned char*> m_Blocks;
    size_t m_Size = 0;
    int m_LockCount = 0;
};
