#pragma once
// stl_allocator<T, label, align>: a standard allocator that carries a memory label
// and an alignment into every allocation of the container that uses it.
#include <cstddef>
#include "Runtime/Allocator/MemoryMacros.h"

template<class T, int Label = kMemSTLId, int Align = 4>
class stl_allocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template<class U> struct rebind { typedef stl_allocator<U, Label, Align> other; };

    stl_allocator() noexcept {}
    template<class U> stl_allocator(const stl_allocator<U, Label, Align>&) noexcept {}

    T* allocate(size_t n)
    {
        void* p = malloc_internal(n * sizeof(T), Align < int(alignof(T)) ? int(alignof(T)) : Align,
                                  MemLabelId(Label), 0, "Runtime/Allocator/STLAllocator", 64);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { free_alloc_internal(p, MemLabelId(Label)); }

    template<class U> bool operator==(const stl_allocator<U, Label, Align>&) const noexcept { return true; }
    template<class U> bool operator!=(const stl_allocator<U, Label, Align>&) const noexcept { return false; }
};
