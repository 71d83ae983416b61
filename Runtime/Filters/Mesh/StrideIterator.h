/*
 * Steps through one channel of interleaved vertex data as if it were an array of T, moving by a
 * byte stride instead of sizeof(T).
 */
#pragma once
// A pointer to one vertex-channel element and the byte distance to the next vertex's element.
#include <cstddef>
#include "Runtime/Utilities/BaseTypes.h"

template<class T>
class StrideIterator
{
public:
    StrideIterator() : m_Pointer(nullptr), m_Stride(0) {}
    StrideIterator(void* pointer, UInt32 stride) : m_Pointer(static_cast<UInt8*>(pointer)), m_Stride(stride) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T* operator->() const { return reinterpret_cast<T*>(m_Pointer); }
    // The offset is applied in bytes before the cast; no bounds are checked, so i must stay within
    // the vertices.
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Pointer + i * m_Stride); }
    StrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }
    StrideIterator operator+(size_t n) const { return StrideIterator(m_Pointer + n * m_Stride, m_Stride); }
    // Only addresses are compared, so an end iterator can be formed as begin + count.
    bool operator==(const StrideIterator& o) const { return m_Pointer == o.m_Pointer; }
    bool operator!=(const StrideIterator& o) const { return m_Pointer != o.m_Pointer; }

    void* GetPointer() const { return m_Pointer; }
    UInt32 GetStride() const { return m_Stride; }

private:
    UInt8* m_Pointer;
    UInt32 m_Stride;
};
