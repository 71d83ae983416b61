#pragma once
// LIFO bump allocator over one fixed block, used per thread for temporary
// memory. Allocations that do not fit come from the heap under TempOverflow.
// Header in front of each user pointer P (three words; 12 bytes with 4-byte pointers):
//   P - 3w   size_t: requested size << 1, bit 0 = freed but not yet popped
//   P - 2w   user pointer of the allocation below (previous top), null for the first
//   P - 1w   raw start of the allocation (in the block, or the overflow heap block)
// Used only by its own thread; takes no lock. Its used bytes are kept as the
// peak less the room below it, and its bookkeeping bytes are the header size
// per allocation, so an allocation or a pop updates two counters.
#include "Runtime/Allocator/AllocatorBase.h"
#include <cstdint>

class StackAllocator final : public AllocatorBase
{
public:
    static constexpr size_t kHeaderSize = 3 * sizeof(void*);

    StackAllocator(size_t blockSize, const char* name);
    // Pops every allocation (overflow blocks are freed), then returns the block.
    ~StackAllocator() override;

    // The bump of the top and the pop of the top block are inline; overflow and
    // out-of-order frees take the out-of-line paths.
    void* Allocate(size_t size, int align) override
    {
        if (void* p = AllocateInBlock(size, align))
            return p;
        return AllocateSlow(size, align);
    }
    // The inline bump alone: null (nothing changed) when it does not apply.
    void* AllocateInBlock(size_t size, int align)
    {
        // Headers hold pointers: at least pointer alignment (4 in 32-bit builds).
        const size_t a = size_t(align) < sizeof(void*) ? sizeof(void*) : size_t(align);
        if (size < (size_t(1) << (sizeof(size_t) * 8 - 2)) && (a & (a - 1)) == 0)
        {
            const size_t h = (kHeaderSize + a - 1) & ~(a - 1);
            const size_t total = (h + size + a - 1) & ~(a - 1);
            // m_End lies in the block (or is its end): start is inside it when
            // there is room.
            char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m_End) + a - 1) & ~uintptr_t(a - 1));
            if (ptrdiff_t(total) < m_BlockEnd - start)
            {
                char* p = start + h;
                Header* header = HeaderOf(p);
                header->sizeWord = size << 1;
                header->prev = m_LastAlloc;
                header->rawStart = start;
                m_LastAlloc = p;
                m_End = p + size;
                Count(size);
                return p;
            }
        }
        return nullptr;
    }
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override
    {
        if (!DeallocateTop(p))
            DeallocateSlow(p);
    }
    // The inline pop of the top block alone: false (nothing changed) when it does not apply.
    bool DeallocateTop(void* p)
    {
        char* top = m_LastAlloc;
        if (p != nullptr && p == top && InBlock(top))
        {
            Header* header = HeaderOf(top);
            char* below = header->prev;
            if (below == nullptr)
            {
                if ((header->sizeWord & 1) != 0)
                    return false;
                Uncount(header->sizeWord >> 1);
                m_LastAlloc = nullptr;
                m_End = m_Block;
                return true;
            }
            // Nothing in the block lies above an overflow allocation (those
            // overflow too), so below is in the block and its end is the new end.
            const size_t belowWord = HeaderOf(below)->sizeWord;
            if (((header->sizeWord | belowWord) & 1) == 0)
            {
                Uncount(header->sizeWord >> 1);
                m_LastAlloc = below;
                m_End = below + (belowWord >> 1);
                return true;
            }
        }
        return false;
    }
    bool Contains(const void* p) override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override { return m_PeakRequestedBytes - size_t(m_Headroom); }
    size_t GetAllocatorSizeTotalUsed() const override { return GetAllocatedMemorySize() + GetBookKeepingMemoryUsage(); }
    size_t GetBookKeepingMemoryUsage() const override { return size_t(m_NumAllocations) * kHeaderSize; }

    // The user pointer of the most recent live allocation, null when empty.
    void* GetTop() const { return m_LastAlloc; }
    bool InBlock(const void* p) const { return uintptr_t(p) - uintptr_t(m_Block) < m_BlockSize; }

private:
    struct Header
    {
        size_t sizeWord;
        char* prev;
        char* rawStart;
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize); }
    char* CurrentEnd() const
    {
        return m_LastAlloc == nullptr ? m_Block : m_LastAlloc + (HeaderOf(m_LastAlloc)->sizeWord >> 1);
    }
    // m_End after any change of the top other than the inline bump and pop.
    void ResetEnd() { m_End = m_LastAlloc == nullptr || InBlock(m_LastAlloc) ? CurrentEnd() : m_BlockEnd; }
    void Count(size_t size)
    {
        const ptrdiff_t room = m_Headroom - ptrdiff_t(size);
        if (room < 0)
        {
            m_PeakRequestedBytes += size_t(-room);
            m_Headroom = 0;
        }
        else
            m_Headroom = room;
        ++m_NumAllocations;
    }
    void Uncount(size_t size)
    {
        m_Headroom += ptrdiff_t(size);
        --m_NumAllocations;
    }
    void* AllocateSlow(size_t size, int align);
    void DeallocateSlow(void* p);

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAlloc;
    char* m_BlockEnd;
    // The end of the top allocation when it lies in the block (the block's start
    // when empty); the block's end while an overflow allocation is the top.
    char* m_End;
    // Used bytes are the peak less this room.
    ptrdiff_t m_Headroom;
};
