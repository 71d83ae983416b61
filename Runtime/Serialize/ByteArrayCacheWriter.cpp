#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include <algorithm>

void ByteArrayCacheWriter::LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos)
{
    const size_t needed = (size_t(block) + 1) * kCacheSize;
    if (m_Data->size() < needed)
    {
        if (m_Data->capacity() < needed)
            m_Data->reserve(std::max(m_Data->capacity() * 2, needed));
        m_Data->resize_uninitialized(needed);
    }
    *startPos = m_Data->data() + size_t(block) * kCacheSize;
    *endPos = *startPos + kCacheSize;
}

bool ByteArrayCacheWriter::CompleteWriting(size_t size)
{
    m_Data->resize_uninitialized(size);
    m_Data->shrink_to_fit();
    return true;
}
