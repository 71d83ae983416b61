#include "Runtime/Serialize/MemoryBlockReader.h"
#include <algorithm>
#include <cstring>

void MemoryBlockReader::LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos)
{
    const size_t start = size_t(block) * size_t(m_BlockSize);
    *startPos = m_Blocks[block];
    *endPos = *startPos + (start >= m_Length ? 0 : std::min(size_t(m_BlockSize), m_Length - start));
}

void MemoryBlockReader::DirectRead(void* dest, size_t position, size_t size)
{
    if (size == 0)
        return;
    unsigned char* out = static_cast<unsigned char*>(dest);
    const size_t first = position / size_t(m_BlockSize);
    const size_t last = (position + size - 1) / size_t(m_BlockSize);
    for (size_t b = first; b <= last; ++b)
    {
        unsigned char* start;
        unsigned char* end;
        LockCacheBlock(int(b), &start, &end);
        const size_t blockStart = b * size_t(m_BlockSize);
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(position + size, blockStart + size_t(end - start));
        if (to > from)
            std::memcpy(out + (from - position), start + (from - blockStart), to - from);
        UnlockCacheBlock(int(b));
    }
}
