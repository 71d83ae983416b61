// Plain C run-time forwarding of the labelled entry points. The memory manager
// (pools, temp stacks, statistics) replaces these bodies.
#include "Runtime/Allocator/MemoryMacros.h"
#include <cstdlib>
#include <cstring>

void* malloc_internal(size_t size, int align, MemLabelId, int, const char*, int)
{
    if (align < 16)
        align = 16;
    void* p = nullptr;
    if (posix_memalign(&p, size_t(align), size == 0 ? 1 : size) != 0)
        return nullptr;
    return p;
}

void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    if (size != 0 && count > size_t(-1) / size)
        return nullptr;
    void* p = malloc_internal(count * size, align, label, options, file, line);
    if (p != nullptr)
        std::memset(p, 0, count * size);
    return p;
}

// glibc realloc keeps 16-byte alignment, which covers every alignment used so far.
void* realloc_internal(void* ptr, size_t size, int, MemLabelId, int, const char*, int)
{
    return std::realloc(ptr, size == 0 ? 1 : size);
}

void free_alloc_internal(void* ptr, MemLabelId)
{
    std::free(ptr);
}
