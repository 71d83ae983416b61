#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include <algorithm>
#include <cstring>

void ByteArrayCacheReader::LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos)
{
    const size_t start = size_t(block) * kCacheSize;
    if (start >= m_Data->size())
    {
        *startPos = *endPos = nullptr;
        return;
    }
    *startPos = const_cast<unsigned char*>(m_Data->data()) + start;
    *endPos = *startPos + std::min(size_t(kCacheSize), m_Data->size() - start);
}

void ByteArrayCacheReader::DirectRead(void* dest, size_t position, size_t size)
{
    if (size != 0)
        std::memcpy(dest, m_Data->data() + position, size);
}
