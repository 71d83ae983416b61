#pragma once
// dynamic_array: the engine's growable array of trivially copyable elements,
// bound to a memory label. The top bit of the capacity marks borrowed storage
// (memory the array refers to but does not own and never frees).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

template<class T, size_t kAlign = (alignof(T) < 4 ? alignof(T) : 4)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    explicit dynamic_array(MemLabelId label = MemLabelId(kMemDynamicArrayId)) : m_Label(label) {}
    dynamic_array(const dynamic_array& o) : m_Label(o.m_Label) { assign(o.begin(), o.end()); }
    dynamic_array& operator=(const dynamic_array& o)
    {
        if (this != &o)
            assign(o.begin(), o.end());
        return *this;
    }
    ~dynamic_array() { clear_dealloc(); }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kBorrowedBit; }
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemLabelId get_memory_label() const { return m_Label; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }

    // Grows the capacity to at least n; borrowed storage is copied into owned storage.
    void reserve(size_t n)
    {
        if (capacity() >= n)
            return;
        if (!owns_data())
        {
            T* p = static_cast<T*>(malloc_internal(n * sizeof(T), int(kAlign), m_Label, 0, __FILE__, __LINE__));
            if (m_Size != 0)
                std::memcpy(p, m_Data, m_Size * sizeof(T));
            m_Data = p;
        }
        else
            m_Data = static_cast<T*>(realloc_internal(m_Data, n * sizeof(T), int(kAlign), m_Label, 0, __FILE__, __LINE__));
        m_Capacity = n;
    }
    // New elements are left uninitialised.
    void resize_uninitialized(size_t n)
    {
        if (n > capacity())
            reserve(n);
        m_Size = n;
    }
    // New elements are zero-filled.
    void resize_initialized(size_t n)
    {
        const size_t old = m_Size;
        resize_uninitialized(n);
        if (n > old)
            std::memset(static_cast<void*>(m_Data + old), 0, (n - old) * sizeof(T));
    }
    void resize(size_t n) { resize_initialized(n); }
    void push_back(const T& v)
    {
        if (m_Size + 1 > capacity())
            reserve(capacity() == 0 ? 1 : capacity() * 2);
        m_Data[m_Size++] = v;
    }
    void assign(const T* b, const T* e)
    {
        resize_uninitialized(size_t(e - b));
        if (b != e)
            std::memcpy(static_cast<void*>(m_Data), b, size_t(e - b) * sizeof(T));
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
    // Shrinks owned storage to exactly the size.
    void shrink_to_fit()
    {
        if (!owns_data() || capacity() == m_Size)
            return;
        if (m_Size == 0)
        {
            clear_dealloc();
            return;
        }
        m_Data = static_cast<T*>(realloc_internal(m_Data, m_Size * sizeof(T), int(kAlign), m_Label, 0, __FILE__, __LINE__));
        m_Capacity = m_Size;
    }
    // Refers to memory owned elsewhere (previously owned memory is freed).
    void assign_external(T* b, size_t count)
    {
        clear_dealloc();
        m_Data = b;
        m_Size = count;
        m_Capacity = count | kBorrowedBit;
    }
    size_t raw_capacity() const { return m_Capacity; }

private:
    static constexpr size_t kBorrowedBit = size_t(1) << 31;
    T* m_Data = nullptr;
    MemLabelId m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
