// The labelled allocation entry points: all go through the memory manager
// (malloc_internal and free_alloc_internal are defined with it).
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/IMemoryProfiler.h"
#include "Runtime/Allocator/MemoryManager.h"
#include <cstring>

void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
    // A product that does not fit in size_t is a request no allocator can serve.
    const size_t total = size != 0 && count > size_t(-1) / size ? size_t(-1) : count * size;
    void* p = GetMemoryManager().Allocate(total, align, label, allocateOptions, file, line);
    if (p != nullptr)
        std::memset(p, 0, total);
    return p;
}

void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, allocateOptions, file, line);
}

void* operator new(size_t size, MemLabelId label, bool track, const char* file, int line)
{
    if (!track)
        return GetMemoryManager().Allocate(size, kDefaultNewAlignment, label, 0, file, line);
    const bool pushed = PushAllocationRoot(nullptr, false);
    void* p = GetMemoryManager().Allocate(size, kDefaultNewAlignment, label, 0, file, line);
    if (pushed)
        PopAllocationRoot();
    IMemoryProfiler* profiler = GetIMemoryProfiler();
    if (p != nullptr && profiler != nullptr)
    {
        profiler->RegisterRootAllocation(p, GetMemoryManager().GetAllocator(label), nullptr, nullptr);
        PushAllocationRoot(p, false);
    }
    return p;
}

void operator delete(void* ptr, MemLabelId label, bool, const char*, int)
{
    GetMemoryManager().Deallocate(ptr, label);
}
