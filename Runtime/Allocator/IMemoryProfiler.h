#pragma once
// The memory manager's seam to the memory profiler (built with the profiler
// subsystem). Null until the profiler installs itself; every call site then does
// nothing and allocation roots read as null.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

class AllocatorBase;
struct ProfilerAllocationHeader;

class IMemoryProfiler
{
public:
    virtual ~IMemoryProfiler() {}
    virtual void RegisterAllocation(void* ptr, MemLabelId label, const char* file, int line, size_t size) = 0;
    // Detaches ptr from its root and returns that root (or null) through outRoot.
    virtual void UnregisterAllocation(void* ptr, AllocatorBase* allocator, size_t size, void** outRoot) = 0;
    // The same for a block of a heap whose header and block size the caller has read
    // (the memory manager's per-thread paths, which know the block's heap).
    virtual void RegisterHeapBlock(ProfilerAllocationHeader* header, size_t blockSize) = 0;
    virtual void UnregisterHeapBlock(ProfilerAllocationHeader* header, size_t blockSize) = 0;
    virtual void RegisterRootAllocation(void* ptr, AllocatorBase* allocator, const char* name, const char* data) = 0;
    // Moves ptr's accounting under owner's root, or makes it its own root when owner is null.
    virtual void TransferOwnership(void* ptr, AllocatorBase* allocator, void* owner) = 0;
    virtual bool PushRoot(void* root, bool force) = 0;
    virtual void PopRoot() = 0;
    virtual void* GetCurrentRoot() = 0;
    // True while the calling thread is inside the profiler's own bookkeeping.
    virtual bool IsInsideProfiler() = 0;
    virtual void ThreadCleanup() = 0;
    virtual void RegisterExternalAllocation(const void* owner, size_t size) = 0;
    virtual void UnregisterExternalAllocation(const void* owner, size_t size) = 0;
};

// Installed by the memory profiler at start-up; null before and after it.
void SetIMemoryProfiler(IMemoryProfiler* profiler);
IMemoryProfiler* GetIMemoryProfiler();
