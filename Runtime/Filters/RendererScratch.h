#pragma once
// Scratch memory for one call of a renderer: on the stack while count x sizeof(T) + slack is below
// 2000 bytes, else from the heap under the given label (freed at scope end). Sizes are size_t.
#include <cstddef>
#include "Runtime/Allocator/MemoryMacros.h"

template<class T, size_t Alignment = alignof(T)>
class RendererScratch
{
public:
    RendererScratch(size_t count, MemLabelId label) : m_Heap(nullptr), m_Label(label)
    {
        const size_t bytes = count * sizeof(T);
        if (count != 0 && bytes / count != sizeof(T))
            return;
        if (bytes + Alignment - 1 < kStackBytes)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
            m_Data = m_Heap = static_cast<T*>(VORNA_MALLOC_ALIGNED(label, bytes, Alignment < 16 ? 16 : Alignment));
    }
    ~RendererScratch()
    {
        if (m_Heap)
            VORNA_FREE(m_Label, m_Heap);
    }
    // Null when count x sizeof(T) overflows.
    T* Get() const { return m_Data; }

    RendererScratch(const RendererScratch&) = delete;
    RendererScratch& operator=(const RendererScratch&) = delete;

private:
    enum { kStackBytes = 2000 };
    alignas(Alignment > 16 ? Alignment : 16) unsigned char m_Stack[kStackBytes];
    T* m_Data = nullptr;
    T* m_Heap;
    MemLabelId m_Label;
};
