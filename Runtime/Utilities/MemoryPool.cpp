/*
 * Hands out fixed-size blocks cut from larger bubbles and keeps a registry that destroys its pools
 * at shutdown. The inline Allocate falls back to AllocateSlow when the free list is empty or the
 * request is too large, and AllocNewBubble then refills the list. Blocks return to the free list,
 * while bubbles are released only together, by DeallocateAll. The registry is created on first
 * need and owns the pools entered in it.
 */
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
dynamic_array<MemoryPool*>* s_MemoryPools = nullptr;
unsigned s_CleanupCount = 0;
RegisterRuntimeInitializeAndCleanup s_MemoryPoolCallbacks(kRuntimeOrderMemoryPools, &InitializeMemoryPools, &CleanupMemoryPools);
}

// A free block stores the link to the next one, hence the pointer-size minimum. A block size of 20
// in a 32768-byte bubble gives 1638 blocks and leaves 8 bytes unused. The allocation root current
// now is remembered for later bubbles.
MemoryPool::MemoryPool(bool, const char*, int blockSize, int allocatorSize, MemLabelId label)
    : m_BlockSize(blockSize < int(sizeof(void*)) ? int(sizeof(void*)) : blockSize), m_BubbleSize(allocatorSize),
      m_BlocksPerBubble(allocatorSize / (blockSize < int(sizeof(void*)) ? int(sizeof(void*)) : blockSize)),
      m_Bubbles(label), m_HeadOfFreeList(nullptr), m_AllocateOnDemand(true), m_AllocLabel(label),
      m_RootOwner(GetCurrentAllocationRoot())
{
}

MemoryPool::~MemoryPool() { DeallocateAll(); }

void* MemoryPool::AllocateSlow(size_t size)
{
    if (size > size_t(m_BlockSize))
    {
        char text[160];
        std::snprintf(text, sizeof(text), "requested larger amount than block size! requested: %d, blocksize: %d", int(size), m_BlockSize);
        DebugStringToFile(text, 0, "Runtime/Utilities/MemoryPool", 148, kError);
        return nullptr;
    }
    // Still empty afterwards when on-demand growth is off, a bubble holds no whole block, or
    // memory ran out.
    if (m_HeadOfFreeList == nullptr)
        AllocNewBubble();
    if (m_HeadOfFreeList == nullptr)
        return nullptr;
    void* block = m_HeadOfFreeList;
    // The link is read before the block is handed out, because the caller's data will overwrite
    // it.
    m_HeadOfFreeList = LoadLink(block);
    return block;
}

void MemoryPool::AllocNewBubble()
{
    if (!m_AllocateOnDemand || m_BlocksPerBubble <= 0)
        return;
    const bool pushed = PushAllocationRoot(m_RootOwner, false);
    char* bubble = static_cast<char*>(malloc_internal(size_t(m_BubbleSize), int(sizeof(void*)), m_AllocLabel, kAllocateOptionReturnNullIfOutOfMemory,
                                                       "Runtime/Utilities/MemoryPool", 106));
    if (bubble != nullptr)
    {
        const size_t count = m_Bubbles.size();
        m_Bubbles.push_back(bubble);
        // An unchanged size means push_back failed. An unrecorded bubble would never be found by
        // DeallocateAll, so it is given back at once.
        if (m_Bubbles.size() == count)
        {
            free_alloc_internal(bubble, m_AllocLabel); // the bubble could not be recorded
            bubble = nullptr;
        }
    }
    if (bubble != nullptr)
    {
        // Chains the blocks in address order and ends the chain at the old head, so blocks already
        // free are kept. Four 16-byte blocks link as 0, 16, 32, 48, then the old head.
        for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
            StoreLink(bubble + size_t(i) * size_t(m_BlockSize), bubble + size_t(i + 1) * size_t(m_BlockSize));
        StoreLink(bubble + size_t(m_BlocksPerBubble - 1) * size_t(m_BlockSize), m_HeadOfFreeList);
        m_HeadOfFreeList = bubble;
    }
    // A failed bubble is reported only if no free block is left.
    if (m_HeadOfFreeList == nullptr)
        DebugStringToFile("out of memory!", 0, "Runtime/Utilities/MemoryPool", 129, kError);
    if (pushed)
        PopAllocationRoot();
}

// Blocks still held by callers become invalid. The array is rebuilt in place so that the pool can
// be used again and its destructor finds a live member.
void MemoryPool::DeallocateAll()
{
    for (size_t i = 0; i < m_Bubbles.size(); ++i)
        free_alloc_internal(m_Bubbles[i], m_AllocLabel);
    m_Bubbles.~dynamic_array();
    new (&m_Bubbles) dynamic_array<void*>(m_AllocLabel);
    m_HeadOfFreeList = nullptr;
}

MemoryPool* CreateMemoryPoolForSize(int size)
{
    const bool pushed = PushAllocationRoot(nullptr, false);
    MemoryPool* pool = new (kMemPoolAlloc, false, "Runtime/Utilities/MemoryPool", 141) MemoryPool(true, "mempoolalloc", size, 0x8000, kMemPoolAlloc);
    RegisterMemoryPool(pool);
    if (pushed)
        PopAllocationRoot();
    return pool;
}

void InitializeMemoryPools()
{
    if (s_MemoryPools == nullptr)
        s_MemoryPools = new (kMemPoolAlloc, false, "Runtime/Utilities/MemoryPool", 11) dynamic_array<MemoryPool*>(kMemPoolAlloc);
}

// The registry takes ownership: a pool must come from kMemPoolAlloc, be registered once and not be
// deleted by its creator.
void RegisterMemoryPool(MemoryPool* pool)
{
    InitializeMemoryPools();
    s_MemoryPools->push_back(pool);
}

unsigned GetMemoryPoolCleanupCount() { return s_CleanupCount; }

void CleanupMemoryPools()
{
    if (s_MemoryPools == nullptr)
        return;
    // Counted only when a registry existed. Resetting the pointer below lets a later registration
    // start a new one.
    ++s_CleanupCount;
    for (MemoryPool* pool : *s_MemoryPools)
    {
        pool->~MemoryPool();
        free_alloc_internal(pool, kMemPoolAlloc);
    }
    s_MemoryPools->~dynamic_array();
    free_alloc_internal(s_MemoryPools, kMemPoolAlloc);
    s_MemoryPools = nullptr;
}

size_t GetRegisteredMemoryPoolCount() { return s_MemoryPools ? s_MemoryPools->size() : 0; }
