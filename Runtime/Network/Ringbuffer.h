#pragma once
// BlockingRingBuffer: a byte queue of one producer thread and one consumer thread, kept in a
// chain of power-of-two blocks. It starts with one block of 1024 bytes and grows by appending a
// block as large as the current capacity whenever the write block fills, until it holds its
// maximum size; consumed blocks are freed again. Sizes, capacity and positions change through
// atomics, so commits cost no system call while nobody waits.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Semaphore.h"

class BlockingRingBuffer
{
public:
    enum { kFirstBlockSize = 1024 };

    BlockingRingBuffer(MemLabelId label, uint32_t maximumSize);
    ~BlockingRingBuffer();

    // Producer: where the next bytes go and how many fit contiguously there (0 when full).
    void* WritePtr(uint32_t* freeBytes);
    // Producer: makes count bytes written at WritePtr readable.
    void WriteCommit(uint32_t count);
    // Consumer: the contiguous readable bytes of the read block (0 when empty).
    const void* ReadPtr(uint32_t* readableBytes);
    // Consumer: consumes count bytes from ReadPtr.
    void ReadCommit(uint32_t count);
    // Consumer: copies up to size bytes across blocks without consuming them; returns the count.
    uint32_t Peek(void* destination, uint32_t size);
    // Consumer: copies and consumes up to size bytes across blocks; returns the count.
    uint32_t Read(void* destination, uint32_t size);
    // Producer: copies up to size bytes in; returns the count (less when the buffer fills).
    uint32_t Write(const void* source, uint32_t size);

    // Block while the buffer is empty (consumer) or full (producer); they return at once after
    // ReleaseBlockedThreads, which wakes every waiter now and later.
    void WaitForData();
    void WaitForSpace();
    void ReleaseBlockedThreads();

    uint32_t GetSize() const { return m_Size.load(); }
    uint32_t GetCapacity() const { return m_Capacity.load(); }
    uint32_t GetMaximumSize() const { return m_MaximumSize; }
    uint32_t GetFreeSize() const { return m_MaximumSize - m_Size.load(); }

    BlockingRingBuffer(const BlockingRingBuffer&) = delete;
    BlockingRingBuffer& operator=(const BlockingRingBuffer&) = delete;

private:
    struct Block
    {
        uint8_t* data;
        uint32_t size;
        std::atomic<uint32_t> readPosition;
        std::atomic<uint32_t> writePosition;
        std::atomic<Block*> next;
    };
    struct Waiter
    {
        Semaphore semaphore;
        std::atomic<bool> signalled{true};
    };

    Block* MakeBlock(uint32_t size);
    void FreeBlock(Block* block);
    // Producer: appends a block when the write block is full and the maximum is not held.
    void GrowWhenWriteBlockFull();
    // Consumer: moves past a fully read block once a next block exists.
    void AdvanceWhenReadBlockDone();
    void Wait(Waiter& waiter, bool (BlockingRingBuffer::*stillBlocked)() const);
    static void Wake(Waiter& waiter);
    bool IsEmpty() const { return m_Size.load() == 0; }
    bool IsFull() const { return m_Size.load() >= m_MaximumSize; }

    MemLabelId m_Label;
    uint32_t m_MaximumSize;
    std::atomic<uint32_t> m_Capacity;
    std::atomic<uint32_t> m_Size;
    Block* m_ReadBlock;  // consumer only
    Block* m_WriteBlock; // producer only
    Waiter m_DataAvailable;
    Waiter m_SpaceAvailable;
    std::atomic<bool> m_Released;
};
