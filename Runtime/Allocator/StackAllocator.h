#pragma once
// LIFO bump allocator over one fixed block, used per thread for temporary
// memory. Allocations that do not fit come from the heap under TempOverflow.
// Header in front of each user pointer P (three words; 12 bytes with 4-byte pointers):
//   P - 3w   size_t: requested size << 1, bit 0 = freed but not yet popped
//   P - 2w   user pointer of the allocation below (previous top), null for the first
//   P - 1w   raw start of the allocation (in the block, or the overflow heap block)
// Used only by its own thread; takes no lock.
#include "Runtime/Allocator/AllocatorBase.h"

class StackAllocator final : public AllocatorBase
{
public:
    static constexpr size_t kHeaderSize = 3 * sizeof(void*);

    StackAllocator(size_t blockSize, const char* name);
    // Pops every allocation (overflow blocks are freed), then returns the block.
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) override;
    size_t GetPtrSize(const void* p) const override;

    // The user pointer of the most recent live allocation, null when empty.
    void* GetTop() const { return m_LastAlloc; }
    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }

private:
    struct Header
    {
        size_t sizeWord;
        char* prev;
        char* rawStart;
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize); }
    char* CurrentEnd() const;

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAlloc;
};
