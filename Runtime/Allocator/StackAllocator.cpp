/*
 * Handles the requests that the inline bump and pop turn down: overflow to the heap, frees below
 * the top, resizing and ownership queries. Allocations form a list from m_LastAlloc down through
 * the prev links in their headers, with overflow allocations above those in the block. A block
 * freed out of order is only marked and leaves the list once the top comes down to it. Whatever
 * changes the top or its size must call ResetEnd, because the inline bump trusts m_End.
 */
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdint>
#include <cstring>

namespace
{
// Alignments are powers of two; anything else is rounded by division.
size_t RoundUp(size_t x, size_t align)
{
    // With align 8, 13 becomes 20 & ~7 = 16; with align 12 the division gives 24 / 12 * 12 = 24.
    return (align & (align - 1)) == 0 ? (x + align - 1) & ~(align - 1) : (x + align - 1) / align * align;
}
char* RoundUpPtr(char* p, size_t align) { return reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(p), align)); }
}

// If the block cannot be obtained its size is 0, so InBlock is false for every pointer and all
// requests overflow to the heap. The initializers rely on the member order: m_BlockEnd needs
// m_Block and m_BlockSize first.
StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : AllocatorBase(name), m_Block(static_cast<char*>(LowLevelAllocate(blockSize))), m_BlockSize(m_Block ? blockSize : 0),
      m_LastAlloc(nullptr), m_BlockEnd(m_Block + m_BlockSize), m_End(m_Block), m_Headroom(0)
{
    m_TotalReservedMemory = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    // The top is never a freed allocation (those are popped with it).
    while (m_LastAlloc != nullptr)
        Deallocate(m_LastAlloc);
    LowLevelFree(m_Block);
}

void* StackAllocator::AllocateSlow(size_t size, int align)
{
    // Headers hold pointers: at least pointer alignment (4 in 32-bit builds).
    if (align < int(sizeof(void*)))
        align = int(sizeof(void*));
    // Keeps the shifted size word and the roundings below from wrapping.
    if (size >= (size_t(1) << (sizeof(size_t) * 8 - 2)))
        return nullptr;
    const size_t h = RoundUp(kHeaderSize, size_t(align));
    const size_t total = RoundUp(h + size, size_t(align));
    char* start = RoundUpPtr(CurrentEnd(), size_t(align));
    char* blockEnd = m_Block + m_BlockSize;
    // The comparison is strict so that even a zero-byte allocation has its user pointer inside the
    // block. On an exact fit that pointer would equal blockEnd, InBlock would reject it, and the
    // pop would hand block memory to the heap.
    if (!(InBlock(start) && total < size_t(blockEnd - start)))
    {
        start = static_cast<char*>(malloc_internal(total, align, kMemTempOverflow, 0, "Runtime/Allocator/StackAllocator", 64));
        if (start == nullptr)
            return nullptr;
    }
    char* p = start + h;
    Header* header = HeaderOf(p);
    header->sizeWord = size << 1;
    header->prev = m_LastAlloc;
    header->rawStart = start;
    m_LastAlloc = p;
    ResetEnd();
    Count(size);
    return p;
}

void StackAllocator::DeallocateSlow(void* ptr)
{
    if (ptr == nullptr)
        return;
    char* p = static_cast<char*>(ptr);
    Header* header = HeaderOf(p);
    // Bytes leave the count when a block is freed, not when it is popped, so the loop below does
    // no counting.
    if ((header->sizeWord & 1) == 0)
        Uncount(header->sizeWord >> 1);
    if (p != m_LastAlloc)
    {
        header->sizeWord |= 1;
        return;
    }
    // Pop the top and every freed allocation directly below it.
    while (true)
    {
        // The link is read before the free, since an overflow block's header goes away with it.
        // With A, B, C stacked and B already marked, freeing C pops C and B and leaves A on top.
        m_LastAlloc = header->prev;
        if (!InBlock(p))
            free_alloc_internal(header->rawStart, kMemTempOverflow);
        if (m_LastAlloc == nullptr)
            break;
        p = m_LastAlloc;
        header = HeaderOf(p);
        if ((header->sizeWord & 1) == 0)
            break;
    }
    ResetEnd();
}

void* StackAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (align < int(sizeof(void*)))
        align = int(sizeof(void*));
    if (size >= (size_t(1) << (sizeof(size_t) * 8 - 2)))
        return nullptr;
    char* p = static_cast<char*>(ptr);
    Header* header = HeaderOf(p);
    const size_t oldSize = header->sizeWord >> 1;
    char* blockEnd = m_Block + m_BlockSize;
    char* end = RoundUpPtr(CurrentEnd(), size_t(align));
    const size_t room = end <= blockEnd ? size_t(blockEnd - end) : 0;
    // The top may grow into the room behind it, while a lower block may not grow, as its neighbour
    // follows. With 100 bytes on top and 50 of room, sizes up to 149 stay in place.
    if ((p == m_LastAlloc || size <= oldSize) && InBlock(p) && reinterpret_cast<uintptr_t>(p) % size_t(align) == 0 &&
        size < oldSize + room)
    {
        header->sizeWord = (size << 1) | (header->sizeWord & 1);
        ResetEnd();
        Uncount(oldSize);
        Count(size);
        return p;
    }
    if (InBlock(p))
    {
        // The new block becomes the top, so freeing the old one only marks it and its contents
        // last through the copy.
        void* q = Allocate(size, align);
        if (q == nullptr)
            return nullptr;
        std::memcpy(q, p, oldSize < size ? oldSize : size);
        Deallocate(p);
        return q;
    }
    // An overflow allocation moves with its header; whoever links to it is updated.
    // The header and data sit oldH bytes into the raw allocation; a new alignment
    // puts them h bytes in. Moving down happens before a shrinking realloc (which
    // would cut data lying past the new end), moving up after it.
    const size_t h = RoundUp(kHeaderSize, size_t(align));
    char* const oldStart = header->rawStart;
    const size_t oldH = size_t(p - oldStart);
    // Header and surviving data move together. With a 24-byte header, going from align 8 to 32
    // changes the offset from 24 to 32, an upward move of 8.
    const size_t moveBytes = kHeaderSize + (oldSize < size ? oldSize : size);
    if (h < oldH)
        std::memmove(oldStart + h - kHeaderSize, oldStart + oldH - kHeaderSize, moveBytes);
    char* start = static_cast<char*>(realloc_internal(oldStart, RoundUp(h + size, size_t(align)), align,
                                                      kMemTempOverflow, 0, "Runtime/Allocator/StackAllocator", 108));
    if (start == nullptr)
    {
        // The old allocation survives a failed realloc, so its header and data go back to where
        // the caller's pointer and the list expect them.
        if (h < oldH)
            std::memmove(oldStart + oldH - kHeaderSize, oldStart + h - kHeaderSize, moveBytes);
        return nullptr;
    }
    if (h > oldH)
        std::memmove(start + h - kHeaderSize, start + oldH - kHeaderSize, moveBytes);
    char* q = start + h;
    Header* moved = HeaderOf(q);
    moved->sizeWord = (size << 1) | (moved->sizeWord & 1);
    moved->rawStart = start;
    if (p == m_LastAlloc)
        m_LastAlloc = q;
    else
    {
        bool found = false;
        // The allocation above still links to the old address. Only overflow allocations can lie
        // above this one, so the walk ends at the first one in the block.
        for (char* a = m_LastAlloc; a != nullptr && !InBlock(a); a = HeaderOf(a)->prev)
        {
            if (HeaderOf(a)->prev == p)
            {
                HeaderOf(a)->prev = q;
                found = true;
                break;
            }
        }
        if (!found)
            DebugStringToFile("Allocation no found in temp allocation list", 0, "Runtime/Allocator/StackAllocator", 233, 0x8011);
    }
    ResetEnd();
    // A block already marked freed has given its bytes back and must not be counted again.
    if ((moved->sizeWord & 1) == 0)
    {
        Uncount(oldSize);
        Count(size);
    }
    return q;
}

// An empty stack owns nothing, not even addresses in its block. Any address in the block matches
// otherwise, but an overflow allocation matches only by its exact user pointer.
bool StackAllocator::Contains(const void* p)
{
    if (m_LastAlloc == nullptr)
        return false;
    if (InBlock(p))
        return true;
    for (char* a = m_LastAlloc; a != nullptr && !InBlock(a); a = HeaderOf(a)->prev)
        if (a == p)
            return true;
    return false;
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    // The shift drops the freed bit, leaving the requested size without header or padding.
    return HeaderOf(p)->sizeWord >> 1;
}
