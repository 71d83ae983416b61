#pragma once
// dynamic_array<T, Align>: the engine's growable array of trivially copyable
// elements. Storage carries the array's memory label; an array may borrow memory
// it does not own (top capacity bit set) until it first grows.
#include <cstddef>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

template<class T, int Align = (alignof(T) < 4 ? int(alignof(T)) : 4)>
class dynamic_array
{
public:
    // Top bit of the capacity word: the storage is borrowed. Derived from the word size.
    static constexpr size_t kBorrowedBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    static constexpr int kAlignment = Align < int(alignof(T)) ? int(alignof(T)) : Align;

    explicit dynamic_array(MemLabelId label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0), m_RootOwner(GetCurrentAllocationRoot()) {}
    // Views size elements of memory the array does not own.
    dynamic_array(T* data, size_t size, MemLabelId label)
        : m_Data(data), m_Label(label), m_Size(size), m_Capacity(size | kBorrowedBit), m_RootOwner(GetCurrentAllocationRoot()) {}
    dynamic_array(const dynamic_array&) = delete;
    dynamic_array& operator=(const dynamic_array&) = delete;
    // Frees owned storage; borrowed storage is left alone.
    ~dynamic_array()
    {
        if (owns_data())
            free_alloc_internal(m_Data, m_Label);
    }

    // Grows the capacity to at least n elements. Returns false (and keeps the
    // old storage and capacity) when the memory cannot be had.
    bool reserve(size_t n)
    {
        if (capacity() >= n)
            return true;
        const bool pushed = PushAllocationRoot(m_RootOwner, false);
        if (!owns_data())
        {
            T* p = static_cast<T*>(malloc_internal(n * sizeof(T), kAlignment, m_Label, 0, "Runtime/Utilities/dynamic_array", 293));
            if (pushed)
                PopAllocationRoot();
            if (p == nullptr)
                return false;
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(p), m_Data, m_Size * sizeof(T));
            m_Data = p;
            m_Capacity = n;
            return true;
        }
        void* p = realloc_internal(m_Data, n * sizeof(T), kAlignment, m_Label, 0, "Runtime/Utilities/dynamic_array", 312);
        if (pushed)
            PopAllocationRoot();
        if (p == nullptr)
            return false;
        m_Data = static_cast<T*>(p);
        m_Capacity = n;
        return true;
    }

    void push_back(const T& value)
    {
        if (m_Size + 1 > capacity())
        {
            const T copy = value; // value may live in the storage that moves
            if (!reserve(capacity() == 0 ? 1 : capacity() * 2))
                return;
            m_Data[m_Size++] = copy;
            return;
        }
        m_Data[m_Size++] = value;
    }
    void pop_back() { --m_Size; }
    // Grows or shrinks the element count; new elements are uninitialised.
    void resize_uninitialized(size_t n)
    {
        if (n > capacity() && !reserve(n))
            return;
        m_Size = n;
    }
    void clear() { m_Size = 0; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kBorrowedBit; }
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemLabelId get_label() const { return m_Label; }

private:
    T* m_Data;
    MemLabelId m_Label;
    size_t m_Size;
    size_t m_Capacity;
    void* m_RootOwner;
};
