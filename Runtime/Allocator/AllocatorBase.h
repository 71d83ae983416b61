#pragma once
// The allocator interface through which the memory manager serves every label,
// with the statistics every allocator keeps.
#include <cstddef>
#include <cstdint>

// The memory profiler's per-block record, placed in front of the user data by
// the heaps (previous, next, accounted size, root link). Owned by the profiler.
struct ProfilerAllocationHeader
{
    ProfilerAllocationHeader* prev;
    ProfilerAllocationHeader* next;
    size_t accountedSize;
    void* rootLink;
};

class AllocatorBase
{
public:
    explicit AllocatorBase(const char* name);
    virtual ~AllocatorBase() {}

    // Null on failure. align is a power of two of at least 4.
    virtual void* Allocate(size_t size, int align) = 0;
    // Base: null (the allocator cannot reallocate).
    virtual void* Reallocate(void* p, size_t size, int align) { return nullptr; }
    virtual void Deallocate(void* p) = 0;
    virtual bool Contains(const void* p) = 0;
    // False for a forwarding allocator that has no allocator bound on the calling thread.
    virtual bool IsAssigned() const { return true; }
    // False when an inconsistency was found.
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalRequestedBytes; }
    virtual size_t GetAllocatorSizeTotalUsed() const { return m_TotalRequestedBytes + m_BookKeepingMemoryUsage; }
    virtual size_t GetReservedSizeTotal() const { return m_TotalReservedMemory; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakRequestedBytes; }
    // Adds block counts by log2 of their size into counts[0..bucketCount-1].
    virtual void GetFreeBlockHistogram(int* counts, int bucketCount) {}
    virtual void GetUsedBlockHistogram(int* counts, int bucketCount) {}
    // Requested size of a live block of this allocator.
    virtual size_t GetPtrSize(const void* p) const { return 0; }
    virtual ProfilerAllocationHeader* GetProfilerHeader(const void* p) const { return nullptr; }
    virtual bool IsAllocatorValid() const { return true; }
    virtual const char* GetName() const { return m_Name; }
    // Forwarding allocators bind the given allocator for the calling thread.
    virtual void ThreadInitialize(AllocatorBase* allocator) {}

    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }
    virtual size_t GetBookKeepingMemoryUsage() const { return m_BookKeepingMemoryUsage; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    void RegisterAllocationData(size_t requestedSize, size_t overhead)
    {
        m_TotalRequestedBytes += requestedSize;
        m_BookKeepingMemoryUsage += overhead;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
        ++m_NumAllocations;
    }
    void RegisterDeallocationData(size_t requestedSize, size_t overhead)
    {
        m_TotalRequestedBytes -= requestedSize;
        m_BookKeepingMemoryUsage -= overhead;
        --m_NumAllocations;
    }

    const char* m_Name;
    int m_AllocatorIdentifier;
    size_t m_TotalRequestedBytes = 0;
    size_t m_TotalReservedMemory = 0;
    size_t m_BookKeepingMemoryUsage = 0;
    size_t m_PeakRequestedBytes = 0;
    int m_NumAllocations = 0;
};
