/*
 * Pairs allocation with release under one allocator label, so a block from NavMeshAllocate goes
 * back through NavMeshFree.
 */
#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"
#include "Runtime/Allocator/MemoryMacros.h"

void* NavMeshAllocate(size_t size)
{
    return malloc_internal(size, kNavMeshAllocAlignment, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory,
                           __FILE__, __LINE__);
}

void NavMeshFree(void* ptr)
{
    if (ptr != nullptr)
        free_alloc_internal(ptr, kMemNavigation);
}
