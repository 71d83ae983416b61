/*
 * Over-allocates from the engine's memory manager, aligns the result and stores the raw pointer
 * just in front of it, where Deallocate reads it back to free the block. Tracking is separate:
 * Track adds to a process-wide total that freeing does not lower.
 */
#include "Runtime/kinemo/KinemoAllocator.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
std::atomic<size_t> gKinemoTrackedBytes{0};
}

void* KinemoMemoryAdapter::Allocate(size_t size, size_t alignment)
{
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    // The header holds a whole pointer (the raw block), so the request leaves room for it
    // in front of the first aligned address.
    const size_t header = sizeof(void*);
    // Compared by subtraction so that the sum below cannot wrap to a small request.
    if (size > SIZE_MAX - alignment - header)
        return nullptr;
    // With 8-byte pointers, 100 bytes at alignment 16 request 123: 8 for the header and up to 15
    // for alignment.
    char* raw = static_cast<char*>(malloc_internal(size + alignment + header - 1, int(alignment), m_Label, 0, __FILE__, __LINE__));
    if (raw == nullptr)
        return nullptr;
    char* result = static_cast<char*>(AlignAddress(raw + header, alignment));
    std::memcpy(result - header, &raw, sizeof(raw));
    return result;
}

void KinemoMemoryAdapter::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(pointer) - sizeof(void*), sizeof(raw));
    free_alloc_internal(raw, m_Label);
}

void KinemoMemoryAdapter::Track(size_t size, size_t, size_t, const char*, const char*, int)
{
    gKinemoTrackedBytes.fetch_add(size, std::memory_order_relaxed);
}

size_t KinemoMemoryAdapter::GetTrackedBytes()
{
    return gKinemoTrackedBytes.load(std::memory_order_relaxed);
}
