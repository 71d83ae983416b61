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
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    // Top bit of the capacity word: the storage is borrowed. Derived from the word size.
    static constexpr size_t kBorrowedBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    static constexpr int kAlignment = Align < int(alignof(T)) ? int(alignof(T)) : Align;

    explicit dynamic_array(MemLabelId label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0), m_RootOwner(GetCurrentAllocationRoot()) {}
    // Views size elements of memory the array does not own.
    dynamic_array(T* data, size_t size, MemLabelId label)
        : m_Data(data), m_Label(label), m_Size(size), m_Capacity(size | kBorrowedBit), m_RootOwner(GetCurrentAllocationRoot()) {}
    // A copy owns its storage (even when the source borrows) and keeps the source's label.
    dynamic_array(const dynamic_array& o)
        : m_Data(nullptr), m_Label(o.m_Label), m_Size(0), m_Capacity(0), m_RootOwner(GetCurrentAllocationRoot())
    {
        assign(o.begin(), o.end());
    }
    dynamic_array& operator=(const dynamic_array& o)
    {
        if (this != &o)
            assign(o.begin(), o.end());
        return *this;
    }
    dynamic_array(dynamic_array&& o) noexcept
        : m_Data(o.m_Data), m_Label(o.m_Label), m_Size(o.m_Size), m_Capacity(o.m_Capacity), m_RootOwner(o.m_RootOwner)
    {
        o.m_Data = nullptr;
        o.m_Size = 0;
        o.m_Capacity = 0;
    }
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
    // Grows or shrinks the element count; new elements are uninitialised. False
    // (size unchanged) when the storage cannot grow.
    bool resize_uninitialized(size_t n)
    {
        if (n > capacity() && !reserve(n))
            return false;
        m_Size = n;
        return true;
    }
    // As resize_uninitialized, new elements zero-filled.
    bool resize_initialized(size_t n)
    {
        const size_t old = m_Size;
        if (!resize_uninitialized(n))
            return false;
        if (n > old)
            std::memset(static_cast<void*>(m_Data + old), 0, (n - old) * sizeof(T));
        return true;
    }
    bool resize(size_t n) { return resize_initialized(n); }
    bool assign(const T* first, const T* last)
    {
        const size_t n = size_t(last - first);
        if (!resize_uninitialized(n))
            return false;
        if (n != 0)
            std::memmove(static_cast<void*>(m_Data), first, n * sizeof(T));
        return true;
    }
    void clear() { m_Size = 0; }
    // Frees owned storage; size and capacity become 0.
    void clear_dealloc()
    {
        if (owns_data() && m_Data != nullptr)
            free_alloc_internal(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }
    // Shrinks owned storage to exactly the size; keeps it when the memory cannot be had.
    void shrink_to_fit()
    {
        if (!owns_data() || capacity() == m_Size)
            return;
        if (m_Size == 0)
        {
            clear_dealloc();
            return;
        }
        const bool pushed = PushAllocationRoot(m_RootOwner, false);
        void* p = realloc_internal(m_Data, m_Size * sizeof(T), kAlignment, m_Label, 0, "Runtime/Utilities/dynamic_array", 312);
        if (pushed)
            PopAllocationRoot();
        if (p == nullptr)
            return;
        m_Data = static_cast<T*>(p);
        m_Capacity = m_Size;
    }
    // Views count elements owned elsewhere (owned storage is freed first).
    void assign_external(T* data, size_t count)
    {
        clear_dealloc();
        m_Data = data;
        m_Size = count;
        m_Capacity = count | kBorrowedBit;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kBorrowedBit; }
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemLabelId get_label() const { return m_Label; }
    MemLabelId get_memory_label() const { return m_Label; }

private:
    T* m_Data;
    MemLabelId m_Label;
    size_t m_Size;
    size_t m_Capacity;
    void* m_RootOwner;
};
