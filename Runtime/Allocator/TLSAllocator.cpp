/*
 * Routes allocation calls through a table of pointers that each thread has for itself. A
 * TLSAllocator manages no memory: its constructor claims an index, ThreadInitialize stores an
 * allocator under that index for the calling thread, and the size queries look it up there,
 * reporting 0 when nothing is bound. The index is the same on all threads, so a binding made on
 * one thread stays invisible to the others.
 */
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include <atomic>

// kMaxTLSAllocators allocator pointers, all null at first.
__thread AllocatorBase** t_ForwardingTable __attribute__((tls_model("initial-exec"))) = nullptr;

namespace
{
std::atomic<int> s_NumberOfInstances(0);
}

// fetch_add returns the count before the increment, so the first instance gets index 0 and no two
// share one.
TLSAllocator::TLSAllocator(const char* name) : AllocatorBase(name), m_TableIndex(s_NumberOfInstances.fetch_add(1))
{
    Assert(m_TableIndex < kMaxTLSAllocators);
}

void TLSAllocator::EnsureThreadTable()
{
    if (t_ForwardingTable == nullptr)
        t_ForwardingTable = static_cast<AllocatorBase**>(
            calloc_internal(kMaxTLSAllocators, sizeof(AllocatorBase*), sizeof(AllocatorBase*), kMemThread, 0, "Runtime/Allocator/TLSAllocator", 24));
}

void TLSAllocator::ReleaseThreadTable()
{
    AllocatorBase** table = t_ForwardingTable;
    // The slot is cleared before the free, so a lookup made during the free finds no table instead
    // of a dying one.
    t_ForwardingTable = nullptr;
    free_alloc_internal(table, kMemThread);
}

size_t TLSAllocator::GetAllocatedMemorySize() const
{
    AllocatorBase* a = GetAllocator();
    return a ? a->GetAllocatedMemorySize() : 0;
}

size_t TLSAllocator::GetAllocatorSizeTotalUsed() const
{
    AllocatorBase* a = GetAllocator();
    return a ? a->GetAllocatorSizeTotalUsed() : 0;
}

size_t TLSAllocator::GetReservedSizeTotal() const
{
    AllocatorBase* a = GetAllocator();
    return a ? a->GetReservedSizeTotal() : 0;
}

void TLSAllocator::ThreadInitialize(AllocatorBase* allocator)
{
    EnsureThreadTable();
    if (t_ForwardingTable != nullptr && m_TableIndex < kMaxTLSAllocators && t_ForwardingTable[m_TableIndex] == nullptr)
        t_ForwardingTable[m_TableIndex] = allocator;
}
