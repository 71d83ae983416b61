#pragma once
// OffsetPtr: the self-relative pointer of relocatable constant blobs. Two 32-bit words: the
// signed byte distance from the offset word to the target (0 for null) and a slot that
// stays zero (a 64-bit address does not fit; the target is always found through the
// offset). OffsetPtrArray: the view of a blob array, a count field and an OffsetPtr to
// that many contiguous elements.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/BaseTypes.h"

template<class T>
class OffsetPtr
{
public:
    OffsetPtr() : m_Offset(0), m_DebugSlot(0) {}
    // Copies point at the same target: the offset is recomputed for the new address.
    OffsetPtr(const OffsetPtr& o) : m_Offset(0), m_DebugSlot(0) { Set(o.Get()); }
    OffsetPtr& operator=(const OffsetPtr& o)
    {
        Set(o.Get());
        return *this;
    }

    T* Get() const
    {
        return m_Offset == 0 ? nullptr
                             : reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(&m_Offset)) + m_Offset);
    }
    // Points at target; false (and null) when the distance does not fit in 32 bits.
    bool Set(T* target)
    {
        if (target == nullptr)
        {
            m_Offset = 0;
            return true;
        }
        const std::ptrdiff_t distance = reinterpret_cast<char*>(target) - reinterpret_cast<char*>(&m_Offset);
        if (distance == 0 || distance < INT32_MIN || distance > INT32_MAX)
        {
            m_Offset = 0;
            return false;
        }
        m_Offset = SInt32(distance);
        return true;
    }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    SInt32 m_Offset;
    UInt32 m_DebugSlot;
};

template<class T>
struct OffsetPtrArray
{
    OffsetPtrArray(UInt32& countField, OffsetPtr<T>& dataField) : count(countField), data(dataField) {}
    UInt32& count;
    OffsetPtr<T>& data;
};
