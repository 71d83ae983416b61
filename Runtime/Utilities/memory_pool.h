#pragma once
// memory_pool<T>: node allocator of the engine's node-based standard containers.
// Every node size shares one registered pool ("mempoolalloc"); single nodes come
// from it, other counts from the PoolAlloc label.
#include <cstddef>
#include <new>
#include "Runtime/Utilities/MemoryPool.h"

// The shared pool of a node size, or null when create is false and the pool was destroyed
// by the shutdown's pool clean-up (its blocks went with it). The first creation is
// thread-safe; a pool is made again only after that clean-up, at process exit.
template<int Size> MemoryPool* FindMemoryPoolForSize(bool create)
{
    static MemoryPool* pool = CreateMemoryPoolForSize(Size);
    static unsigned generation = GetMemoryPoolCleanupCount();
    if (generation != GetMemoryPoolCleanupCount())
    {
        if (!create)
            return nullptr;
        pool = CreateMemoryPoolForSize(Size);
        generation = GetMemoryPoolCleanupCount();
    }
    return pool;
}

template<int Size> MemoryPool& GetMemoryPoolForSize() { return *FindMemoryPoolForSize<Size>(true); }

template<class T>
class memory_pool
{
public:
    typedef T value_type;
    template<class U> struct rebind { typedef memory_pool<U> other; };

    memory_pool() noexcept {}
    template<class U> memory_pool(const memory_pool<U>&) noexcept {}

    T* allocate(size_t n)
    {
        void* p = n == 1 ? GetMemoryPoolForSize<int(sizeof(T))>().Allocate()
                         : malloc_internal(n * sizeof(T), int(alignof(T)) < 4 ? 4 : int(alignof(T)), kMemPoolAlloc, 0, "Runtime/Utilities/memory_pool", 0);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n == 1)
        {
            // A node of a pool the clean-up destroyed went with it: nothing to give back.
            if (MemoryPool* pool = FindMemoryPoolForSize<int(sizeof(T))>(false))
                pool->Deallocate(p);
        }
        else
            free_alloc_internal(p, kMemPoolAlloc);
    }
    template<class U> bool operator==(const memory_pool<U>&) const noexcept { return true; }
    template<class U> bool operator!=(const memory_pool<U>&) const noexcept { return false; }
};
