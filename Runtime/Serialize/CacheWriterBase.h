#pragma once
#include <cstddef>
// CacheWriterBase: a sink of fixed-size blocks that a CachedWriter fills.

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    // Finishes the output at the final byte size; returns success.
    virtual bool CompleteWriting(size_t size) = 0;
    // The base logs and returns null.
    virtual void* GetAddressOfMemory();
    virtual void LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual int GetCacheSize() const = 0;
};
