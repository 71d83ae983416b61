/*
 * Serves allocations by moving a position through the current block and chains a new block when a
 * request does not fit. Each block carries its own link and capacity in its first bytes, so the
 * arena keeps no separate table. The first block is made on demand or by Reserve, and later blocks
 * become the current one at once, leaving the rest of the old block unused. Memory goes back to
 * the heap when FreeAll walks the chain, which the destructor also does.
 */
#include "Runtime/kinemo/BlockChainArena.h"
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
const BlockChainArenaHeap kBlockChainArenaDefaultHeap = {&malloc_internal, &free_alloc_internal};
}

BlockChainArena::BlockChainArena(size_t defaultCapacity, const BlockChainArenaHeap* heap)
    : m_AllocationRoot(GetCurrentAllocationRoot()), m_FirstBlock(nullptr), m_CurrentBlock(nullptr), m_Position(nullptr),
      m_DefaultCapacity(defaultCapacity), m_Heap(heap != nullptr ? *heap : kBlockChainArenaDefaultHeap)
{
}

// The header's words are copied, not loaded: the block itself is only 4-byte aligned.
void* BlockChainArena::NextOf(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void BlockChainArena::SetNext(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }

size_t BlockChainArena::CapacityOf(void* block)
{
    uint32_t capacity;
    std::memcpy(&capacity, static_cast<char*>(block) + sizeof(void*), sizeof(capacity));
    return capacity;
}

char* BlockChainArena::DataStartOf(void* block)
{
    // The header is skipped and the result rounded up. A block at an address ending in 0x8 has its
    // header end at 0x14 and its data start at 0x20, 24 bytes in; the overhead of 27 covers the
    // worst case.
    return static_cast<char*>(KinemoAllocator::AlignAddress(static_cast<char*>(block) + kBlockHeaderSize, kBlockDataAlignment));
}

void* BlockChainArena::NewBlock(size_t capacity)
{
    // The capacity word is 32 bits; larger requests (only from damaged sizes) fail.
    if (capacity > UINT32_MAX - kBlockOverhead)
        return nullptr;
    // The root captured at construction is put in force around the heap call, and popped only if
    // the push took effect, so that the two stay balanced.
    const bool pushed = PushAllocationRoot(m_AllocationRoot, false);
    void* block = m_Heap.allocate(capacity + kBlockOverhead, 4, kMemAnimation, 0, __FILE__, __LINE__);
    if (pushed)
        PopAllocationRoot();
    if (block == nullptr)
        return nullptr;
    SetNext(block, nullptr);
    const uint32_t capacityWord = uint32_t(capacity);
    std::memcpy(static_cast<char*>(block) + sizeof(void*), &capacityWord, sizeof(capacityWord));
    return block;
}

bool BlockChainArena::EnsureFirstBlock()
{
    if (m_FirstBlock != nullptr)
        return true;
    void* block = NewBlock(m_DefaultCapacity);
    if (block == nullptr)
        return false;
    m_FirstBlock = m_CurrentBlock = block;
    m_Position = DataStartOf(block);
    return true;
}

bool BlockChainArena::Reserve(size_t bytes)
{
    if (bytes == 0)
        return true;
    void* block = NewBlock(m_FirstBlock == nullptr ? bytes : (bytes > m_DefaultCapacity ? bytes : m_DefaultCapacity));
    if (block == nullptr)
        return false;
    if (m_FirstBlock == nullptr)
        m_FirstBlock = block;
    else
    {
        // The new block takes over the current block's link before that link is overwritten; the
        // other order would lose it.
        SetNext(block, NextOf(m_CurrentBlock));
        SetNext(m_CurrentBlock, block);
    }
    m_CurrentBlock = block;
    m_Position = DataStartOf(block);
    return true;
}

void* BlockChainArena::AllocateFromChain(size_t bytes, size_t alignment)
{
    if (!EnsureFirstBlock())
        return nullptr;
    // The fit test adds alignment - 1 even when the position is already aligned; it is done
    // on sizes so that no pointer is formed past the block.
    const size_t used = size_t(m_Position - DataStartOf(m_CurrentBlock));
    const size_t capacity = CapacityOf(m_CurrentBlock);
    // The tests run in this order so that neither the sum nor the subtraction can wrap. With
    // capacity 64 and 40 used, 16 bytes aligned to 16 ask for 31 of the 24 left and open a new
    // block, although 48 to 64 would have held them.
    if (bytes > SIZE_MAX - alignment || capacity < used || capacity - used < bytes + alignment - 1)
    {
        void* block = NewBlock(bytes > m_DefaultCapacity ? bytes : m_DefaultCapacity);
        if (block == nullptr)
            return nullptr;
        SetNext(block, NextOf(m_CurrentBlock));
        SetNext(m_CurrentBlock, block);
        m_CurrentBlock = block;
        m_Position = DataStartOf(block);
    }
    char* result = static_cast<char*>(KinemoAllocator::AlignAddress(m_Position, alignment));
    m_Position = result + bytes;
    return result;
}

void BlockChainArena::FreeAll()
{
    for (void* block = m_FirstBlock; block != nullptr;)
    {
        // The link lives inside the block, so it is read before the block is freed.
        void* next = NextOf(block);
        m_Heap.free(block, kMemAnimation);
        block = next;
    }
    // Cleared pointers let a later allocation start a new chain and make a second FreeAll do
    // nothing.
    m_FirstBlock = m_CurrentBlock = nullptr;
    m_Position = nullptr;
}

void* BlockChainArena::GetBlock(size_t index) const
{
    void* block = m_FirstBlock;
    // An index past the end runs off the chain and gives null, which the callers turn into 0 or
    // null.
    while (block != nullptr && index-- != 0)
        block = NextOf(block);
    return block;
}

size_t BlockChainArena::GetBlockCount() const
{
    size_t n = 0;
    for (void* block = m_FirstBlock; block != nullptr; block = NextOf(block))
        ++n;
    return n;
}

size_t BlockChainArena::GetBlockCapacity(size_t index) const
{
    void* block = GetBlock(index);
    return block != nullptr ? CapacityOf(block) : 0;
}

char* BlockChainArena::GetBlockDataStart(size_t index) const
{
    void* block = GetBlock(index);
    return block != nullptr ? DataStartOf(block) : nullptr;
}
