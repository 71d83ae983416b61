#pragma once
// ByteArrayCacheReader: serves a byte dynamic_array (not owned) in 256-byte blocks.
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class ByteArrayCacheReader : public CacheReaderBase
{
public:
    enum { kCacheSize = 256 };
    explicit ByteArrayCacheReader(const dynamic_array<unsigned char>& data) : m_Data(&data) {}

    void DirectRead(void* dest, size_t position, size_t size) override;
    void LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos) override;
    void UnlockCacheBlock(int) override {}
    int GetCacheSize() const override { return kCacheSize; }
    EngineString GetPathName() const override { return "ByteArrayCacheReader"; }
    size_t GetFileLength() const override { return m_Data->size(); }

private:
    const dynamic_array<unsigned char>* m_Data;
};
