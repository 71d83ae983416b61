#pragma once
// Forwarding allocator: every operation goes to the allocator bound to it on the
// calling thread (one entry of the thread's forwarding table). A binding is made
// once per thread and never replaced.
#include "Runtime/Allocator/AllocatorBase.h"

// The calling thread's forwarding table (null until it is created). Read on every
// allocation, so it is reachable inline; __thread (constant initialisation, no
// per-access initialisation check) and initial-exec because the core library is
// linked statically.
extern __thread AllocatorBase** t_ForwardingTable __attribute__((tls_model("initial-exec")));

class TLSAllocator : public AllocatorBase
{
public:
    // Entries of each thread's forwarding table; at most this many forwarding allocators exist.
    enum { kMaxTLSAllocators = 10 };

    explicit TLSAllocator(const char* name);

    void* Allocate(size_t size, int align) override { return GetAllocator()->Allocate(size, align); }
    void* Reallocate(void* p, size_t size, int align) override { return GetAllocator()->Reallocate(p, size, align); }
    void Deallocate(void* p) override { GetAllocator()->Deallocate(p); }
    bool Contains(const void* p) override { return GetAllocator()->Contains(p); }
    size_t GetPtrSize(const void* p) const override { return GetAllocator()->GetPtrSize(p); }
    ProfilerAllocationHeader* GetProfilerHeader(const void* p) const override { return GetAllocator()->GetProfilerHeader(p); }
    bool IsAssigned() const override { return GetAllocator() != nullptr; }
    size_t GetAllocatedMemorySize() const override;
    size_t GetAllocatorSizeTotalUsed() const override;
    size_t GetReservedSizeTotal() const override;
    // Binds allocator for the calling thread unless one is bound already.
    void ThreadInitialize(AllocatorBase* allocator) override;

    // The allocator bound on the calling thread, or null.
    AllocatorBase* GetAllocator() const
    {
        AllocatorBase** table = t_ForwardingTable;
        return table != nullptr && m_TableIndex < kMaxTLSAllocators ? table[m_TableIndex] : nullptr;
    }
    int GetTableIndex() const { return m_TableIndex; }

    // Creates the calling thread's forwarding table when it has none.
    static void EnsureThreadTable();
    static bool HasThreadTable() { return t_ForwardingTable != nullptr; }
    // Frees the calling thread's table and clears its slot.
    static void ReleaseThreadTable();

private:
    int m_TableIndex;
};
