#pragma once
// The kit's allocator: every block of the physics kit (and of Bullet below it) comes
// from the engine's memory manager under kMemPhysics, alignment 4. Any thread.
#include "Platform/PhysX/NxFoundation.h"

class PhysicsAllocator : public NxUserAllocator
{
public:
    // The kit's file, line and class names are not used; the blocks are attributed to the manager.
    void* mallocDEBUG(size_t size, const char* fileName, int line) override;
    void* mallocDEBUG(size_t size, const char* fileName, int line, const char* className, int type) override;
    void* malloc(size_t size) override;
    void* malloc(size_t size, int type) override;
    void* realloc(void* memory, size_t size) override;
    void free(void* memory) override;
    void checkDEBUG() override {}
};
