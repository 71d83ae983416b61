#pragma once
// Counts the engine allocations (every labelled allocation outside the temporary labels, and
// every reallocation) made on the constructing thread while it lives, through the memory
// manager's profiler seam; for checks that a path allocates nothing once warm. Installs itself
// in place of the memory profiler (none may be installed) and sets the default allocators up.
#include <atomic>
#include <pthread.h>
#include "Runtime/Allocator/IMemoryProfiler.h"
#include "Runtime/Allocator/MemoryManager.h"

class AllocationCounter : public IMemoryProfiler
{
public:
    AllocationCounter() : m_Thread(pthread_self())
    {
        MemoryManager::ThreadInitialize();
        SetIMemoryProfiler(this);
    }
    ~AllocationCounter() override { SetIMemoryProfiler(nullptr); }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    int GetCount() const { return m_Count.load(std::memory_order_relaxed); }

    void RegisterAllocation(void*, MemLabelId, const char*, int, size_t) override { Count(); }
    void RegisterHeapBlock(ProfilerAllocationHeader*, size_t) override { Count(); }
    void UnregisterHeapBlock(ProfilerAllocationHeader*, size_t) override {}
    void UnregisterAllocation(void*, AllocatorBase*, size_t, void** outRoot) override
    {
        if (outRoot != nullptr)
            *outRoot = nullptr;
    }
    void RegisterRootAllocation(void*, AllocatorBase*, const char*, const char*) override {}
    void TransferOwnership(void*, AllocatorBase*, void*) override {}
    bool PushRoot(void*, bool) override { return false; }
    void PopRoot() override {}
    void* GetCurrentRoot() override { return nullptr; }
    bool IsInsideProfiler() override { return false; }
    void ThreadCleanup() override {}
    void RegisterExternalAllocation(const void*, size_t) override {}
    void UnregisterExternalAllocation(const void*, size_t) override {}

private:
    // Counts the constructing thread's allocations only.
    void Count()
    {
        if (pthread_equal(pthread_self(), m_Thread))
            m_Count.fetch_add(1, std::memory_order_relaxed);
    }

    pthread_t m_Thread;
    std::atomic<int> m_Count{ 0 };
};
