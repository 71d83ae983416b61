#pragma once
// CacheReaderBase: an abstract source of fixed-size blocks that a CachedReader
// locks one at a time. Block n covers [n * size, min((n + 1) * size, length)).
#include <cstddef>
#include "Runtime/Utilities/EngineString.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies bytes at an absolute position without going through a locked block.
    virtual void DirectRead(void* dest, size_t position, size_t size) = 0;
    // Makes block n readable; every lock is matched by an unlock.
    virtual void LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    // Block size in bytes (a multiple of 4).
    virtual int GetCacheSize() const = 0;
    virtual EngineString GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The whole source in memory where it has one; the base logs and returns null.
    virtual unsigned char* GetAddressOfMemory();
};
