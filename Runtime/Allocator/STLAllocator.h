#pragma once
// stl_allocator<T, label, align>: a standard allocator that carries a memory label
// and an alignment into every allocation of the container that uses it, and the
// memory profiler's allocation root that was current when it was constructed, so
// the container's later allocations are accounted to the owning object.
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

    stl_allocator() noexcept : rootOwner(GetCurrentAllocationRoot()) {}
    stl_allocator(const stl_allocator& o) noexcept : rootOwner(o.rootOwner) {}
    template<class U> stl_allocator(const stl_allocator<U, Label, Align>& o) noexcept : rootOwner(o.rootOwner) {}

    T* allocate(size_t n)
    {
        const bool pushed = PushAllocationRoot(rootOwner, false);
        void* p = malloc_internal(n * sizeof(T), Align < int(alignof(T)) ? int(alignof(T)) : Align,
                                  MemLabelId(Label), 0, "Runtime/Allocator/STLAllocator", 64);
        if (pushed)
            PopAllocationRoot();
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { free_alloc_internal(p, MemLabelId(Label)); }

    // Equal roots: containers may swap storage; otherwise they exchange elements.
    template<class U> bool operator==(const stl_allocator<U, Label, Align>& o) const noexcept { return rootOwner == o.rootOwner; }
    template<class U> bool operator!=(const stl_allocator<U, Label, Align>& o) const noexcept { return rootOwner != o.rootOwner; }

    // The allocation root captured at construction (null without memory profiler).
    void* rootOwner;
};
