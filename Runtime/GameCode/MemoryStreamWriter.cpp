#include "Runtime/GameCode/MemoryStreamWriter.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

MemoryStreamWriter::MemoryStreamWriter() : m_Blocks(MemLabelId(kMemIOTempId))
{
}

MemoryStreamWriter::~MemoryStreamWriter()
{
    ResizeBlocks(0);
    m_Blocks.clear_dealloc();
}

void MemoryStreamWriter::ResizeBlocks(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        free_alloc_internal(m_Blocks[i], MemLabelId(kMemIOTempId));
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<unsigned char*>(
            malloc_internal(kBlockSize, 16, MemLabelId(kMemIOTempId), 0, __FILE__, __LINE__)));
    if (m_Blocks.size() > count)
        m_Blocks.resize_uninitialized(count);
}

bool MemoryStreamWriter::InitWriting(size_t size)
{
    m_Size = size;
    if (m_Blocks.size() < size / kBlockSize + 1)
        ResizeBlocks(size / kBlockSize + 1);
    return true;
}

void* MemoryStreamWriter::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void MemoryStreamWriter::LockCacheBlock(int block, unsigned char** startPos, unsigned char** endPos)
{
    if (m_Blocks.size() < size_t(block) + 1)
        ResizeBlocks(size_t(block) + 1);
    *startPos = m_Blocks[size_t(block)];
    *endPos = *startPos + kBlockSize;
    ++m_LockCount;
}
