/*
 * Sends the physics kit's memory calls to the engine's memory manager under one label and one
 * source name. The kit's own file and line are dropped, so the last argument, 1 to 5, is what
 * tells the entry points apart.
 */
#include "Runtime/Dynamics/PhysicsAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
const char* const kPhysicsSourceFile = "Runtime/Dynamics/PhysicsManager";
const MemLabelId kPhysicsLabel = MemLabelId(kMemPhysicsId);
}

void* PhysicsAllocator::mallocDEBUG(size_t size, const char*, int)
{
    return malloc_internal(size, 4, kPhysicsLabel, 0, kPhysicsSourceFile, 1);
}

void* PhysicsAllocator::mallocDEBUG(size_t size, const char*, int, const char*, int)
{
    return malloc_internal(size, 4, kPhysicsLabel, 0, kPhysicsSourceFile, 2);
}

void* PhysicsAllocator::malloc(size_t size) { return malloc_internal(size, 4, kPhysicsLabel, 0, kPhysicsSourceFile, 3); }

void* PhysicsAllocator::malloc(size_t size, int)
{
    return malloc_internal(size, 4, kPhysicsLabel, 0, kPhysicsSourceFile, 4);
}

void* PhysicsAllocator::realloc(void* memory, size_t size)
{
    return realloc_internal(memory, size, 4, kPhysicsLabel, 0, kPhysicsSourceFile, 5);
}

// Passes the same label the blocks were allocated under.
void PhysicsAllocator::free(void* memory) { free_alloc_internal(memory, kPhysicsLabel); }
