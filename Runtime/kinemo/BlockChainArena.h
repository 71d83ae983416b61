#pragma once
// BlockChainArena: a chain of heap blocks served by bumping a position, freed all at once.
// KinemoBlockArenaAdapter: the arena as a KinemoAllocator; constant blobs that live as long
// as their asset allocate from it. Not thread-safe: only its owner allocates from it.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/kinemo/KinemoAllocator.h"

// How blocks reach the heap (malloc_internal and free_alloc_internal unless a test records them).
struct BlockChainArenaHeap
{
    void* (*allocate)(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    void (*free)(void* pointer, MemLabelId label);
};

class BlockChainArena
{
public:
    // Bytes a block adds to its capacity: a header of the next-block pointer and the 32-bit
    // capacity (12 bytes), and 15 bytes of slack to start the data on a 16-byte boundary.
    enum { kBlockOverhead = 27, kBlockHeaderSize = 12, kBlockDataAlignment = 16 };

    explicit BlockChainArena(size_t defaultCapacity, const BlockChainArenaHeap* heap = nullptr);
    ~BlockChainArena() { FreeAll(); }
    BlockChainArena(const BlockChainArena&) = delete;
    BlockChainArena& operator=(const BlockChainArena&) = delete;

    // Creates the first block with the default capacity when there is none; false on failure.
    bool EnsureFirstBlock();
    // Starts a block able to hold bytes (the first block holds exactly bytes); nothing for 0.
    // A failed block allocation leaves the arena unchanged and returns false.
    bool Reserve(size_t bytes);
    // Frees every block under kMemAnimation; the arena is empty afterwards.
    void FreeAll();

    // Bump allocation from the current block, opening a block of max(default capacity, bytes)
    // when the request plus alignment - 1 does not fit; null when that block cannot be had.
    void* AllocateFromChain(size_t bytes, size_t alignment);

    size_t GetDefaultCapacity() const { return m_DefaultCapacity; }
    void SetDefaultCapacity(size_t capacity) { m_DefaultCapacity = capacity; }
    size_t GetBlockCount() const;
    // Capacity and data start of the index-th block of the chain (index below GetBlockCount).
    size_t GetBlockCapacity(size_t index) const;
    char* GetBlockDataStart(size_t index) const;
    char* GetPosition() const { return m_Position; }

private:
    void* NewBlock(size_t capacity);
    void* GetBlock(size_t index) const;
    static void* NextOf(void* block);
    static void SetNext(void* block, void* next);
    static size_t CapacityOf(void* block);
    static char* DataStartOf(void* block);

    void* m_AllocationRoot;
    void* m_FirstBlock;
    void* m_CurrentBlock;
    char* m_Position;
    size_t m_DefaultCapacity;
    BlockChainArenaHeap m_Heap;
};

class KinemoBlockArenaAdapter : public KinemoAllocator, public BlockChainArena
{
public:
    explicit KinemoBlockArenaAdapter(size_t defaultCapacity, const BlockChainArenaHeap* heap = nullptr)
        : BlockChainArena(defaultCapacity, heap) {}
    virtual ~KinemoBlockArenaAdapter() = default;

    void* Allocate(size_t size, size_t alignment) override { return AllocateFromChain(size, alignment); }
    // Storage returns to the heap only through FreeAll.
    void Deallocate(void*) override {}
    void Track(size_t, size_t, size_t, const char*, const char*, int) override {}
};
