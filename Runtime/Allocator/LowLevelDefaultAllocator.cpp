/*
 * Hands out the address one word past the malloc result and steps back to free it.
 */
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include <cstdlib>
#include <cstring>

void* LowLevelAllocate(size_t size)
{
    // Adding the size word must not wrap to a tiny block.
    if (size > size_t(-1) - sizeof(size_t))
        return nullptr;
    size_t* block = static_cast<size_t*>(std::malloc(size + sizeof(size_t)));
    if (block == nullptr)
        return nullptr;
    block[0] = size;
    return block + 1;
}

void LowLevelFree(void* ptr)
{
    if (ptr == nullptr)
        return;
    std::free(static_cast<size_t*>(ptr) - 1);
}

size_t LowLevelGetSize(const void* ptr)
{
    return static_cast<const size_t*>(ptr)[-1];
}
