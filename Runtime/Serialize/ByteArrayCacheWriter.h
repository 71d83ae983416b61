#pragma once
// ByteArrayCacheWriter: collects written blocks of 256 bytes in a byte dynamic_array (not owned).
#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class ByteArrayCacheWriter : public CacheWriterBase
{
public:
    enum { kCacheSize = 256 };
    explicit ByteArrayCacheWriter(dynamic_array<unsigned char>& data) : m_Data(&data) {}

    // The array's size becomes the final size; owned storage shrinks to it. True.
    bool CompleteWriting(size_t size) override;
    void* GetAddressOfMemory() override { return nullptr; }
    void LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos) override;
    void UnlockCacheBlock(int) override {}
    int GetCacheSize() const override { return kCacheSize; }

private:
    dynamic_array<unsigned char>* m_Data;
};
