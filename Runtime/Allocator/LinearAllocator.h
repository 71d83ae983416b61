#pragma once
// LinearAllocator: bump allocation from a list of blocks taken from the memory manager, for
// short-lived scratch data that is freed all at once. Each block keeps its memory, size, used
// count and label; an allocation that does not fit the last block appends a new block of at
// least the minimum block size. Not thread-safe.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class LinearAllocator
{
public:
    LinearAllocator(size_t minimumBlockSize, MemLabelId label);
    ~LinearAllocator() { FreeAll(); }
    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;

    // size bytes aligned to alignment (a power of two up to 16); null only when the memory
    // manager has none.
    void* Allocate(size_t size, size_t alignment);
    // Releases every block's memory, then the list.
    void FreeAll();

    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    struct Block
    {
        char* memory;
        size_t size;
        size_t used;
        MemLabelId label;
    };

    dynamic_array<Block> m_Blocks;
    size_t m_MinimumBlockSize;
    MemLabelId m_Label;
};
