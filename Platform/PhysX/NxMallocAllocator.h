#pragma once
// A kit allocator over the C runtime heap (not the engine's labelled heaps): the controller
// manager's allocator, and the benchmarks' one.
#include <cstdlib>
#include "Platform/PhysX/NxFoundation.h"

class NxMallocAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int) override { return std::malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* malloc(size_t size, int) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
    void checkDEBUG() override {}
};
