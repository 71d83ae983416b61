#pragma once
// FixedBlockAllocator: a KinemoAllocator over one existing block. Each allocation takes the next
// aligned bytes of the block and fails (null) past its end; nothing is ever given back. It lets a
// snapshot be copied back into the block it was taken from.
#include "Runtime/kinemo/KinemoAllocator.h"

class FixedBlockAllocator : public KinemoAllocator
{
public:
    FixedBlockAllocator(void* block, size_t size)
        : m_Current(static_cast<char*>(block)), m_End(static_cast<char*>(block) + size) {}
    virtual ~FixedBlockAllocator() = default;

    void* Allocate(size_t size, size_t alignment) override
    {
        char* aligned = static_cast<char*>(AlignAddress(m_Current, alignment));
        if (aligned > m_End || size > size_t(m_End - aligned))
            return nullptr;
        m_Current = aligned + size;
        return aligned;
    }
    void Deallocate(void*) override {}
    void Track(size_t, size_t, size_t, const char*, const char*, int) override {}

private:
    char* m_Current;
    char* m_End;
};
