#include "Runtime/Serialize/CachedWriter.h"
#include <algorithm>
#include "Runtime/Serialize/CacheWriterBase.h"

void CachedWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_Block = 0;
    m_Cacher->LockCacheBlock(0, &m_CacheStart, &m_CacheEnd);
    m_ActivePosition = m_CacheStart;
}

size_t CachedWriter::GetPosition() const
{
    return size_t(m_Block) * size_t(m_Cacher->GetCacheSize()) + size_t(m_ActivePosition - m_CacheStart);
}

void CachedWriter::UpdateWriteCache(const void* data, size_t size)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    const size_t cacheSize = size_t(m_Cacher->GetCacheSize());
    const size_t position = GetPosition();
    const size_t first = std::min(size, size_t(m_CacheEnd - m_ActivePosition));
    std::memcpy(m_ActivePosition, in, first);
    m_ActivePosition += first;
    const int newBlock = int((position + size) / cacheSize);
    if (newBlock != m_Block)
    {
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = newBlock;
        m_Cacher->LockCacheBlock(m_Block, &m_CacheStart, &m_CacheEnd);
        m_ActivePosition = m_CacheStart + (position + first - size_t(m_Block) * cacheSize);
        std::memcpy(m_ActivePosition, in + first, size - first);
        m_ActivePosition += size - first;
    }
}

void CachedWriter::WriteSlow(const void* data, size_t size)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    const size_t cacheSize = size_t(m_Cacher->GetCacheSize());
    while (size > 0)
    {
        const size_t piece = std::min(size, cacheSize);
        UpdateWriteCache(in, piece);
        in += piece;
        size -= piece;
    }
}

bool CachedWriter::CompleteWriting()
{
    const size_t position = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    return m_Cacher->CompleteWriting(position);
}
