#pragma once
// pool_allocator<T>: the allocator of node-based containers whose nodes come from one pool of
// their owner's (unlike memory_pool<T>, whose pools are shared per node size). A single node no
// larger than the pool's blocks comes from the pool; anything else from the pool label. The pool
// must outlive the containers that use it.
#include <cstddef>
#include <list>
#include <map>
#include <new>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/MemoryPool.h"

template<class T>
class pool_allocator
{
public:
    typedef T value_type;
    template<class U> struct rebind { typedef pool_allocator<U> other; };

    explicit pool_allocator(MemoryPool& pool) noexcept : m_Pool(&pool) {}
    template<class U> pool_allocator(const pool_allocator<U>& other) noexcept : m_Pool(other.m_Pool) {}

    T* allocate(size_t n)
    {
        void* p = FromPool(n) ? m_Pool->Allocate()
                              : malloc_internal(n * sizeof(T), int(alignof(T)) < 4 ? 4 : int(alignof(T)), kMemPoolAlloc, 0,
                                                "Runtime/Utilities/MemoryPoolAllocator", 0);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (FromPool(n))
            m_Pool->Deallocate(p);
        else
            free_alloc_internal(p, kMemPoolAlloc);
    }
    template<class U> bool operator==(const pool_allocator<U>& other) const noexcept { return m_Pool == other.m_Pool; }
    template<class U> bool operator!=(const pool_allocator<U>& other) const noexcept { return m_Pool != other.m_Pool; }

    MemoryPool* m_Pool;

private:
    bool FromPool(size_t n) const { return n == 1 && sizeof(T) <= size_t(m_Pool->GetBlockSize()) && alignof(T) <= 8; }
};

// The size of one node of the standard library's map and list of a value type: the block size
// of a pool that serves them.
template<class Value> constexpr int MapNodeSize() { return int(sizeof(std::_Rb_tree_node<Value>)); }
template<class Value> constexpr int ListNodeSize() { return int(sizeof(std::_List_node<Value>)); }
