#pragma once
// The labelled allocator of the sparse hash tables.
#include "Runtime/Allocator/STLAllocator.h"

// The labelled allocator with the classic allocator members the hash table expects.
template<class T, int Label>
class hash_map_allocator : public stl_allocator<T, Label, 4>
{
public:
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template<class U> struct rebind { typedef hash_map_allocator<U, Label> other; };

    hash_map_allocator() noexcept {}
    template<class U> hash_map_allocator(const hash_map_allocator<U, Label>&) noexcept {}
    size_t max_size() const noexcept { return size_t(-1) / sizeof(T); }
};
