#pragma once
// CachedReader: reads a byte range of a CacheReaderBase through one locked
// block at a time. Values are copied straight out of the block; block switches
// and the bounds check happen only on the slow path. A read outside the range
// (or past the source) is reported once and delivers zeros from then on.
#include <cstddef>
#include <cstring>
#include "Runtime/Serialize/ResourceImage.h"
#include <type_traits>
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

class CacheReaderBase;

class CachedReader
{
public:
    CachedReader() = default;

    // Binds the reader to [position, position + size) of the cacher and locks the first block.
    void InitRead(CacheReaderBase& cacher, size_t position, size_t size);
    // Checks the bounds, then positions the reader (locking another block when needed).
    // A position inside the range and the locked block needs neither.
    void SetPosition(size_t position)
    {
        const size_t blockStart = size_t(m_Block) * size_t(m_CacheSize);
        if (!m_OutOfBoundsRead && m_CacheStart != nullptr && position >= m_MinimumPosition &&
            position <= m_MaximumPosition && position >= blockStart &&
            position - blockStart < size_t(m_CacheEnd - m_CacheStart))
        {
            m_RefusedBytes = 0;
            m_ActivePosition = m_CacheStart + (position - blockStart);
            return;
        }
        SetPositionSlow(position);
    }
    // Reads refused after the range count as consumed, so End reports the position past it.
    size_t GetPosition() const
    {
        return size_t(m_Block) * size_t(m_CacheSize) + size_t(m_CacheStart == nullptr ? 0 : m_ActivePosition - m_CacheStart) + m_RefusedBytes;
    }
    size_t GetEndPosition() const { return m_MaximumPosition; }
    // Bytes of the whole range the reader was bound to (the object's stored size).
    size_t GetRangeSize() const { return m_MaximumPosition - m_MinimumPosition; }
    void Skip(int byteCount);

    template<class T>
    void Read(T& data) { Read(&data, sizeof(T)); }
    void Read(void* data, size_t size)
    {
        if (m_ActivePosition != nullptr && m_ActivePosition <= m_CacheEnd && size_t(m_CacheEnd - m_ActivePosition) >= size)
        {
            std::memcpy(data, m_ActivePosition, size);
            m_ActivePosition += size;
        }
        else
            ReadSlow(data, size);
    }
    // One basic value, byte-swapped when asked; a stored byte other than 0 or 1
    // never becomes an invalid bool.
    template<class T>
    void ReadBasicValue(T& data, bool swap)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            unsigned char byte = 0;
            Read(&byte, 1);
            data = byte != 0;
        }
        else
        {
            Read(&data, sizeof(T));
            if constexpr (sizeof(T) > 1)
                if (swap)
                    SwapEndianBytes(data);
        }
    }
    void Align4Read();
    // Checks the final position, releases the block and returns the position.
    size_t End();

    // Whether a read went outside the range or the source.
    bool IsOutOfBounds() const { return m_OutOfBoundsRead; }
    // Remaining bytes of the range at the current position (0 when outside).
    size_t GetRemainingBytes() const
    {
        const size_t p = GetPosition();
        return p < m_MaximumPosition ? m_MaximumPosition - p : 0;
    }
    // Reports the range [position, position + size) through the bounds check; false when it lies outside.
    bool CheckReadable(size_t position, size_t size) { OutOfBoundsError(position, size); return !m_OutOfBoundsRead; }

    void InitResourceImages(ResourceImageGroup& group) { m_ResourceImageGroup = group; }
    void BeginResourceImage(ActiveResourceImage image);
    void EndResourceImage() { m_ActiveResourceImage = nullptr; }
    bool IsReadingResourceImage() const { return m_ActiveResourceImage != nullptr; }
    // Image bytes + offset; null (with a message) without a loaded image or for a view outside it.
    void* FetchResourceImageData(size_t offset, size_t size);
    void GetStreamingInfo(size_t offset, size_t size, StreamingInfo& info);

    CacheReaderBase* GetCacher() { return m_Cacher; }
    EngineString GetSerializedFilePathName() const;
    unsigned char* GetAbsoluteMemoryPosition() const { return m_ActivePosition; }
    void SetAbsoluteMemoryPosition(unsigned char* position) { m_ActivePosition = position; }

private:
    void SetPositionSlow(size_t position);
    void ReadSlow(void* data, size_t size);
    void UpdateReadCache(void* data, size_t size);
    void LockCacheBlockBounded();
    void OutOfBoundsError(size_t position, size_t size);

    unsigned char* m_ActivePosition = nullptr;
    unsigned char* m_CacheStart = nullptr;
    unsigned char* m_CacheEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    int m_Block = -1;
    int m_CacheSize = 0;
    size_t m_MinimumPosition = 0;
    size_t m_MaximumPosition = 0;
    bool m_OutOfBoundsRead = false;
    size_t m_RefusedBytes = 0;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImageGroup;
};
