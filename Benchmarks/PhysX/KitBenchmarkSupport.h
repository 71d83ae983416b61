#pragma once
// The kit benchmarks' allocator (plain malloc) and an output stream that drops the kit's reports.
#include <cstdlib>
#include "Platform/PhysX/NxFoundation.h"

class MallocAllocator : public NxUserAllocator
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

class SilentOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};
