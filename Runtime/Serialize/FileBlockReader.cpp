#include "Runtime/Serialize/FileBlockReader.h"
#include <algorithm>
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

FileBlockReader::FileBlockReader(const EngineString& path, int cacheBlockSize, int maximumBlockCount)
    : m_CacheSize(cacheBlockSize), m_MaximumBlockCount(maximumBlockCount), m_FileSize(0), m_UseCounter(0)
{
    m_PathName = PathToAbsolutePath(path);
    const int length = ::GetFileLength(m_PathName);
    m_FileSize = length > 0 ? size_t(length) : 0;
    if (!m_File.Open(m_PathName, kReadPermission))
        ErrorString(Format("Could not open file %s for read", m_PathName.c_str()));
}

FileBlockReader::~FileBlockReader()
{
    for (auto& entry : m_CacheBlocks)
        free_alloc_internal(entry.second.data, MemLabelId(kMemFileId));
    m_CacheBlocks.clear();
    m_File.Close();
}

size_t FileBlockReader::BlockByteCount(int block) const
{
    const size_t start = size_t(block) * size_t(m_CacheSize);
    return start >= m_FileSize ? 0 : std::min(size_t(m_CacheSize), m_FileSize - start);
}

void FileBlockReader::LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos)
{
    auto found = m_CacheBlocks.find(block);
    if (found == m_CacheBlocks.end())
    {
        if (int(m_CacheBlocks.size()) >= m_MaximumBlockCount)
            FreeLeastRecentlyUsedBlock();
        CacheBlock entry;
        entry.block = block;
        entry.data = static_cast<unsigned char*>(malloc_internal(size_t(m_CacheSize), 16, MemLabelId(kMemFileId), 0, __FILE__, __LINE__));
        const size_t count = BlockByteCount(block);
        if (count > 0)
            m_File.ReadAt((long long)block * m_CacheSize, entry.data, int(count));
        found = m_CacheBlocks.emplace(block, entry).first;
    }
    CacheBlock& entry = found->second;
    entry.stamp = ++m_UseCounter;
    entry.lockCount++;
    *startPos = entry.data;
    *endPos = entry.data + BlockByteCount(block);
}

void FileBlockReader::UnlockCacheBlock(int block)
{
    auto found = m_CacheBlocks.find(block);
    if (found == m_CacheBlocks.end())
        return;
    if (--found->second.lockCount == 0 && int(m_CacheBlocks.size()) > m_MaximumBlockCount)
        FreeLeastRecentlyUsedBlock();
}

void FileBlockReader::FreeLeastRecentlyUsedBlock()
{
    auto oldest = m_CacheBlocks.end();
    for (auto it = m_CacheBlocks.begin(); it != m_CacheBlocks.end(); ++it)
        if (it->second.lockCount == 0 && (oldest == m_CacheBlocks.end() || it->second.stamp < oldest->second.stamp))
            oldest = it;
    if (oldest == m_CacheBlocks.end())
        return;
    free_alloc_internal(oldest->second.data, MemLabelId(kMemFileId));
    m_CacheBlocks.erase(oldest);
}

void FileBlockReader::DirectRead(void* dest, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        AssertString("m_FileSize - position < size");
    m_File.ReadAt((long long)position, dest, int(size));
}
