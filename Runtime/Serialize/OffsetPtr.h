#pragma once
// OffsetPtr: the self-relative pointer of relocatable constant blobs. Two 32-bit words: the
// signed byte distance from the offset word to the target (0 for null) and a high word that
// carries what a 64-bit distance needs beyond the sign-extended offset word. The high word is
// 0 whenever the distance fits 32 bits, so blobs laid out in one block keep their 32-bit form;
// stream forms hold neither word. OffsetPtrArray: the view of a blob array, a count field, an
// OffsetPtr to that many contiguous elements and the allocator that resizes it.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/BaseTypes.h"

template<class T>
class OffsetPtr
{
public:
    OffsetPtr() : m_Offset(0), m_High(0) {}
    // Copies point at the same target: the offset is recomputed for the new address.
    OffsetPtr(const OffsetPtr& o) : m_Offset(0), m_High(0) { Set(o.Get()); }
    OffsetPtr& operator=(const OffsetPtr& o)
    {
        Set(o.Get());
        return *this;
    }

    T* Get() const
    {
        if (IsNull())
            return nullptr;
        const int64_t distance = int64_t(m_Offset) + int64_t(uint64_t(uint32_t(m_High)) << 32);
        const uintptr_t self = reinterpret_cast<uintptr_t>(&m_Offset);
        return reinterpret_cast<T*>(self + uintptr_t(distance));
    }
    // Points at target (any distance); false (and null) only for the pointer's own address,
    // whose distance 0 would read as null.
    bool Set(T* target)
    {
        m_Offset = 0;
        m_High = 0;
        if (target == nullptr)
            return true;
        const int64_t distance = int64_t(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(&m_Offset));
        if (distance == 0)
            return false;
        m_Offset = SInt32(uint32_t(uint64_t(distance)));
        m_High = SInt32(uint32_t(uint64_t(distance - int64_t(m_Offset)) >> 32));
        return true;
    }
    bool IsNull() const { return m_Offset == 0 && m_High == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    SInt32 m_Offset;
    SInt32 m_High;
};

class KinemoAllocator;

template<class T>
struct OffsetPtrArray
{
    OffsetPtrArray(UInt32& countField, OffsetPtr<T>& dataField, KinemoAllocator* allocatorUsed = nullptr)
        : count(countField), data(dataField), allocator(allocatorUsed) {}
    // Stores n as the count and points data at n fresh default elements from the allocator
    // (null for 0); on a failed allocation stores count 0 and returns false. The previous
    // storage is not released. Defined with the Kinemo blob transfers.
    bool Resize(UInt32 n);
    UInt32& count;
    OffsetPtr<T>& data;
    KinemoAllocator* allocator;
};
