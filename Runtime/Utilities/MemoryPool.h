#pragma once
// Fixed-size block pool: blocks come from bubbles (large chunks) and return to
// a free list threaded through the free blocks. Takes no lock.
#include <cstddef>
#include <cstring>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryPool
{
public:
    // threadCheck and name are accepted for the callers' sake and not kept. The
    // block size is raised to at least the size of a pointer.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int allocatorSize, MemLabelId label);
    ~MemoryPool();

    // Null (with "requested larger amount than block size! ..." logged) when size
    // exceeds the block size; null when no bubble can be had.
    // Taking the head of the free list is inline; a new bubble and the error are not.
    void* Allocate(size_t size)
    {
        void* block = m_HeadOfFreeList;
        if (size > size_t(m_BlockSize) || block == nullptr)
            return AllocateSlow(size);
        m_HeadOfFreeList = LoadLink(block);
        return block;
    }
    void* Allocate() { return Allocate(size_t(m_BlockSize)); }
    void Deallocate(void* block)
    {
        if (block == nullptr)
            return;
        StoreLink(block, m_HeadOfFreeList);
        m_HeadOfFreeList = block;
    }
    // Frees every bubble; the pool is empty again.
    void DeallocateAll();
    void AllocNewBubble();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    void SetAllocateOnDemand(bool onDemand) { m_AllocateOnDemand = onDemand; }

private:
    // Free blocks need not be pointer aligned (block sizes like 20), so links are copied.
    static void* LoadLink(const void* block)
    {
        void* next;
        std::memcpy(&next, block, sizeof(next));
        return next;
    }
    static void StoreLink(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }
    void* AllocateSlow(size_t size);

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_AllocateOnDemand;
    MemLabelId m_AllocLabel;
    void* m_RootOwner;
};

// A pool named "mempoolalloc" of the given block size with 32768-byte bubbles
// under the label PoolAlloc, entered in the pool registry.
MemoryPool* CreateMemoryPoolForSize(int size);
// Enters a pool in the registry that destroys all its pools at shutdown.
void RegisterMemoryPool(MemoryPool* pool);
// Creates the registry (the start-up registration of the pool list; registering a pool
// before it creates the registry too).
void InitializeMemoryPools();
// Registry teardown: every registered pool is emptied and freed, then the registry. Run by
// the shutdown's clean-ups; pools registered afterwards are not destroyed by it.
void CleanupMemoryPools();
// How many times CleanupMemoryPools destroyed the registered pools: holders of a pool
// pointer compare it to know their pool is gone.
unsigned GetMemoryPoolCleanupCount();
size_t GetRegisteredMemoryPoolCount();
