#pragma once
// CachedWriter: fills the blocks of a CacheWriterBase one at a time.
#include <cstddef>
#include <cstring>

class CacheWriterBase;

class CachedWriter
{
public:
    // Starts at block 0.
    void InitWrite(CacheWriterBase& cacher);
    template<class T>
    void Write(const T& data) { Write(&data, sizeof(T)); }
    void Write(const void* data, size_t size)
    {
        if (m_ActivePosition + size < m_CacheEnd)
        {
            std::memcpy(m_ActivePosition, data, size);
            m_ActivePosition += size;
        }
        else
            WriteSlow(data, size);
    }
    size_t GetPosition() const;
    // Releases the block and finishes the sink at the final position; its result.
    bool CompleteWriting();
    CacheWriterBase* GetCacheBase() { return m_Cacher; }

private:
    void WriteSlow(const void* data, size_t size);
    void UpdateWriteCache(const void* data, size_t size);

    unsigned char* m_ActivePosition = nullptr;
    unsigned char* m_CacheStart = nullptr;
    unsigned char* m_CacheEnd = nullptr;
    int m_Block = -1;
    CacheWriterBase* m_Cacher = nullptr;
};
