#pragma once
// Labelled allocation entry points. Every heap allocation of the engine goes
// through these with a memory label and its call site.
#include <cstddef>
#include <new>
#include "Runtime/Allocator/MemoryLabels.h"

// Allocate option bit 0: return null on failure without the out-of-memory report.
enum AllocateOptions { kAllocateOptionNone = 0, kAllocateOptionReturnNullIfOutOfMemory = 1 };

void* malloc_internal(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
void free_alloc_internal(void* ptr, MemLabelId label);

#define VORNA_MALLOC(label, size) malloc_internal(size, 16, label, 0, __FILE__, __LINE__)
#define VORNA_MALLOC_ALIGNED(label, size, align) malloc_internal(size, align, label, 0, __FILE__, __LINE__)
#define VORNA_MALLOC_NULL(label, size) malloc_internal(size, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define VORNA_CALLOC(label, count, size) calloc_internal(count, size, 16, label, 0, __FILE__, __LINE__)
#define VORNA_REALLOC(label, ptr, size) realloc_internal(ptr, size, 16, label, 0, __FILE__, __LINE__)
#define VORNA_FREE(label, ptr) free_alloc_internal(ptr, label)

// Placement of one object under a label; destroy with VORNA_DELETE and the same label.
#define VORNA_NEW(type, label) new (malloc_internal(sizeof(type), alignof(type) < 4 ? 4 : int(alignof(type)), label, 0, __FILE__, __LINE__)) type
template<class T> inline void vorna_delete_internal(T* p, MemLabelId label)
{
    if (p == nullptr)
        return;
    p->~T();
    free_alloc_internal(p, label);
}
#define VORNA_DELETE(ptr, label) vorna_delete_internal(ptr, label)
