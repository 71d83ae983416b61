#include "Runtime/Serialize/CachedReader.h"
#include <algorithm>
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

void CachedReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size)
{
    m_Cacher = &cacher;
    m_CacheSize = cacher.GetCacheSize();
    m_MinimumPosition = position;
    m_MaximumPosition = position + size;
    m_OutOfBoundsRead = false;
    m_RefusedBytes = 0;
    m_Block = int(position / size_t(m_CacheSize));
    LockCacheBlockBounded();
    // The first block is clipped to the range so the fast path never leaves it.
    const size_t blockStart = size_t(m_Block) * size_t(m_CacheSize);
    if (m_CacheStart != nullptr && blockStart + size_t(m_CacheEnd - m_CacheStart) > m_MaximumPosition)
        m_CacheEnd = m_CacheStart + (m_MaximumPosition > blockStart ? m_MaximumPosition - blockStart : 0);
    m_ActivePosition = m_CacheStart != nullptr ? m_CacheStart + (position - blockStart) : nullptr;
}

void CachedReader::LockCacheBlockBounded()
{
    m_CacheStart = m_CacheEnd = nullptr;
    m_Cacher->LockCacheBlock(m_Block, &m_CacheStart, &m_CacheEnd);
    if (m_CacheStart == nullptr)
        m_CacheEnd = nullptr;
}

void CachedReader::OutOfBoundsError(size_t position, size_t size)
{
    if (m_OutOfBoundsRead)
        return;
    const size_t end = position + size;
    const size_t fileLength = m_Cacher->GetFileLength();
    // One report: the first failing comparison is logged. The file's name is
    // only looked up for the report (this check runs on every positioning).
    const char* relation = ">";
    size_t limit = fileLength;
    if (end > fileLength || end < position)
        limit = fileLength;
    else if (end > m_MaximumPosition)
        limit = m_MaximumPosition;
    else if (position < m_MinimumPosition)
    {
        relation = "<";
        limit = m_MinimumPosition;
    }
    else
        return;
    const char* kMessage = "The file '%s' is corrupted! Remove it and launch vorna again!\n[Position out of bounds! %zu %s %zu]";
    ErrorString(Format(kMessage, GetSerializedFilePathName().c_str(), end, relation, limit));
    m_OutOfBoundsRead = true;
}

void CachedReader::SetPositionSlow(size_t position)
{
    OutOfBoundsError(position, 0);
    m_RefusedBytes = 0;
    const int block = int(position / size_t(m_CacheSize));
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        LockCacheBlockBounded();
    }
    if (m_CacheStart == nullptr)
    {
        m_ActivePosition = nullptr;
        return;
    }
    // Positions in the first block are relative to its (possibly clipped) start as well.
    m_ActivePosition = m_CacheStart + (position - size_t(m_Block) * size_t(m_CacheSize));
}

void CachedReader::Skip(int byteCount)
{
    if (m_ActivePosition != nullptr && byteCount >= 0 && m_ActivePosition <= m_CacheEnd &&
        size_t(byteCount) <= size_t(m_CacheEnd - m_ActivePosition))
        m_ActivePosition += byteCount;
    else
        SetPosition(size_t((long long)GetPosition() + byteCount));
}

void CachedReader::UpdateReadCache(void* data, size_t size)
{
    unsigned char* out = static_cast<unsigned char*>(data);
    const size_t p = GetPosition();
    OutOfBoundsError(p, size);
    if (m_OutOfBoundsRead)
    {
        std::memset(data, 0, size);
        m_RefusedBytes += size;
        return;
    }
    SetPosition(p);
    const size_t blockEnd = (size_t(m_Block) + 1) * size_t(m_CacheSize);
    const size_t first = std::min(size, blockEnd - p);
    std::memcpy(out, m_ActivePosition, first);
    m_ActivePosition += first;
    if (first < size)
    {
        SetPosition(p + first);
        std::memcpy(out + first, m_ActivePosition, size - first);
        m_ActivePosition += size - first;
    }
}

void CachedReader::ReadSlow(void* data, size_t size)
{
    if (size <= size_t(m_CacheSize))
    {
        UpdateReadCache(data, size);
        return;
    }
    unsigned char* out = static_cast<unsigned char*>(data);
    size_t p = GetPosition();
    OutOfBoundsError(p, size);
    if (m_OutOfBoundsRead)
    {
        std::memset(data, 0, size);
        m_RefusedBytes += size;
        return;
    }
    const size_t end = p + size;
    size_t done = 0;
    if (p % size_t(m_CacheSize) != 0)
    {
        const size_t head = size_t(m_CacheSize) - p % size_t(m_CacheSize);
        UpdateReadCache(out, head);
        done += head;
        p += head;
    }
    // Whole blocks bypass the block cache.
    const size_t limit = std::min(m_Cacher->GetFileLength(), end);
    const size_t wholeBlocks = limit > p ? (limit - p) / size_t(m_CacheSize) : 0;
    if (wholeBlocks != 0)
    {
        m_Cacher->DirectRead(out + done, p, wholeBlocks * size_t(m_CacheSize));
        done += wholeBlocks * size_t(m_CacheSize);
        p += wholeBlocks * size_t(m_CacheSize);
    }
    while (done < size)
    {
        const size_t piece = std::min(size - done, size_t(m_CacheSize));
        SetPosition(p);
        UpdateReadCache(out + done, piece);
        done += piece;
        p += piece;
    }
    if (wholeBlocks != 0 && done == size)
        SetPosition(p);
}

void CachedReader::Align4Read()
{
    const size_t p = GetPosition();
    const size_t aligned = (p + 3) & ~size_t(3);
    if (aligned != p)
        Skip(int(aligned - p));
}

size_t CachedReader::End()
{
    const size_t p = GetPosition();
    OutOfBoundsError(p, 0);
    if (m_Block != -1 && m_Cacher != nullptr)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_CacheStart = m_CacheEnd = m_ActivePosition = nullptr;
    return p;
}

EngineString CachedReader::GetSerializedFilePathName() const
{
    return m_Cacher != nullptr ? m_Cacher->GetPathName() : EngineString();
}

void CachedReader::BeginResourceImage(ActiveResourceImage image)
{
    m_ActiveResourceImage = (image >= 0 && image < kNbResourceImages) ? m_ResourceImageGroup.resourceImages[image] : nullptr;
}

void* CachedReader::FetchResourceImageData(size_t offset, size_t size)
{
    if (m_ActiveResourceImage == nullptr || !m_ActiveResourceImage->IsLoaded())
    {
        ErrorString(EngineString("Resource image for '") + GetSerializedFilePathName() + "' couldn't be loaded!");
        return nullptr;
    }
    void* data = m_ActiveResourceImage->Fetch(offset, size);
    if (data == nullptr)
        ErrorString(Format("The file '%s' is corrupted! Remove it and launch vorna again!\n[Position out of bounds! %zu > %zu]",
                           m_ActiveResourceImage->GetPath().c_str(), offset + size, m_ActiveResourceImage->GetSize()));
    return data;
}

void CachedReader::GetStreamingInfo(size_t offset, size_t size, StreamingInfo& info)
{
    info.offset = uint32_t(offset);
    info.size = uint32_t(size);
    info.path = m_ActiveResourceImage != nullptr ? m_ActiveResourceImage->GetPath() : EngineString();
}
