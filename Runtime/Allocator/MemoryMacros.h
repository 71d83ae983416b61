#pragma once
// Labelled allocation entry points. Every heap allocation of the engine goes
// through these with a memory label and its call site.
#include <cstddef>
#include <new>
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

// Alignment of objects made by the global and the labelled operator new. The
// 32-bit player used 4; a 64-bit build needs the platform's fundamental
// alignment (16) for any object type.
enum { kDefaultNewAlignment = alignof(std::max_align_t) };

// Allocate option bit 0: return null on failure without the out-of-memory report.
enum AllocateOptions { kAllocateOptionNone = 0, kAllocateOptionReturnNullIfOutOfMemory = 1 };

void* malloc_internal(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
void free_alloc_internal(void* ptr, MemLabelId label);

// Memory-profiler allocation roots of the calling thread; all do nothing (and
// the current root is null) without the memory profiler.
bool PushAllocationRoot(void* root, bool force);
void PopAllocationRoot();
void* GetCurrentAllocationRoot();
// Pops the current root and registers ptr as a root allocation (named when name is given).
void PopAndRegisterAllocationRoot(void* ptr, MemLabelId label, const char* name, const char* data);
// Moves ptr's accounting under owner's root; detaches it when owner is null.
void ReparentAllocation(void* ptr, MemLabelId label, void* owner);

// Labelled new of the object factories. With track set the block becomes the
// calling thread's current allocation root; the factory pops it after construction
// with PopAndRegisterAllocationRoot.
void* operator new(size_t size, MemLabelId label, bool track, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, bool track, const char* file, int line);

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
