/*
 * The constructor chooses the storage once; data() and the destructor then tell from m_Heap alone
 * whether the stack buffer or the heap block is in use.
 */
#pragma once
// A per-call array of the legacy animation: on the stack when it needs fewer than 2000 bytes,
// else from label AnimationTemp. Plain element types only.
#include <cstddef>
#include <type_traits>
#include "Runtime/Allocator/MemoryMacros.h"

template<class T>
class AnimationScratch
{
    static_assert(std::is_trivially_copyable<T>::value, "plain elements only");

public:
    enum { kStackBytes = 2000 };
    explicit AnimationScratch(size_t count) : m_Count(count)
    {
        // The limit itself goes to the heap: 499 floats (1996 bytes) stay in m_Stack, 500
        // allocate. No element is written here, so fill the array before reading it.
        if (count * sizeof(T) >= kStackBytes)
            m_Heap = static_cast<T*>(malloc_internal(count * sizeof(T), int(alignof(T) < 4 ? 4 : alignof(T)),
                                                     MemLabelId(kMemAnimationTempId), 0, __FILE__, __LINE__));
    }
    ~AnimationScratch()
    {
        if (m_Heap != nullptr)
            free_alloc_internal(m_Heap, MemLabelId(kMemAnimationTempId));
    }
    // A copy would hold the same m_Heap and free it a second time.
    AnimationScratch(const AnimationScratch&) = delete;
    AnimationScratch& operator=(const AnimationScratch&) = delete;

    T* data() { return m_Heap != nullptr ? m_Heap : reinterpret_cast<T*>(m_Stack); }
    T& operator[](size_t i) { return data()[i]; }
    size_t size() const { return m_Count; }
    bool OnHeap() const { return m_Heap != nullptr; }

private:
    size_t m_Count;
    T* m_Heap = nullptr;
    alignas(16) unsigned char m_Stack[kStackBytes];
};
