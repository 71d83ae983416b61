/*
 * Serves each request by moving the last block's used count forward; earlier blocks are not tried
 * again, so their unused tails stay idle until FreeAll.
 */
#include "Runtime/Allocator/LinearAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
const int kLinearBlockAlignment = 16;
}

LinearAllocator::LinearAllocator(size_t minimumBlockSize, MemLabelId label)
    : m_Blocks(label), m_MinimumBlockSize(minimumBlockSize), m_Label(label)
{
}

void* LinearAllocator::Allocate(size_t size, size_t alignment)
{
    // The mask below needs a power of two; 0, 12 and 32 all become 16.
    if (alignment == 0 || alignment > size_t(kLinearBlockAlignment) || (alignment & (alignment - 1)) != 0)
        alignment = kLinearBlockAlignment;
    if (!m_Blocks.empty())
    {
        // Blocks start 16-aligned, so aligning the used count aligns the address.
        Block& last = m_Blocks.back();
        // With used 5 and alignment 8, start is 12 & ~7 = 8.
        const size_t start = (last.used + alignment - 1) & ~(alignment - 1);
        // Subtracting start from the block size cannot wrap, whereas start + size could for a huge
        // request.
        if (start <= last.size && last.size - start >= size)
        {
            last.used = start + size;
            return last.memory + start;
        }
        last.used = start < last.size ? start : last.size;
    }
    const size_t blockSize = size > m_MinimumBlockSize ? size : m_MinimumBlockSize;
    char* memory = static_cast<char*>(VORNA_MALLOC_ALIGNED(m_Label, blockSize, kLinearBlockAlignment));
    if (memory == nullptr)
        return nullptr;
    m_Blocks.push_back(Block{memory, blockSize, size, m_Label});
    return memory;
}

void LinearAllocator::FreeAll()
{
    for (Block& block : m_Blocks)
        VORNA_FREE(block.label, block.memory);
    m_Blocks.clear_dealloc();
}
