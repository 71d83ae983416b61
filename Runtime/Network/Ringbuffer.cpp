#include "Runtime/Network/Ringbuffer.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
uint32_t RingbufferRoundUpToPowerOfTwo(uint32_t size)
{
    uint32_t result = 1;
    while (result < size && result < 0x80000000u)
        result <<= 1;
    return result;
}
}

BlockingRingBuffer::BlockingRingBuffer(MemLabelId label, uint32_t maximumSize)
    : m_Label(label), m_MaximumSize(maximumSize), m_Capacity(0), m_Size(0), m_Released(false)
{
    m_ReadBlock = m_WriteBlock = MakeBlock(kFirstBlockSize);
    m_Capacity = m_ReadBlock->size;
}

BlockingRingBuffer::~BlockingRingBuffer()
{
    for (Block* block = m_ReadBlock; block != nullptr;)
    {
        Block* next = block->next.load();
        FreeBlock(block);
        block = next;
    }
}

BlockingRingBuffer::Block* BlockingRingBuffer::MakeBlock(uint32_t size)
{
    Block* block = VORNA_NEW(Block, m_Label);
    block->size = RingbufferRoundUpToPowerOfTwo(size);
    block->data = static_cast<uint8_t*>(VORNA_MALLOC(m_Label, block->size));
    block->readPosition = 0;
    block->writePosition = 0;
    block->next = nullptr;
    return block;
}

void BlockingRingBuffer::FreeBlock(Block* block)
{
    VORNA_FREE(m_Label, block->data);
    VORNA_DELETE(block, m_Label);
}

void BlockingRingBuffer::GrowWhenWriteBlockFull()
{
    Block* block = m_WriteBlock;
    const uint32_t held = block->writePosition.load() - block->readPosition.load();
    if (held < block->size || m_Size.load() >= m_MaximumSize)
        return;
    Block* grown = MakeBlock(m_Capacity.load());
    m_Capacity.fetch_add(grown->size);
    // Published last: once the consumer sees the next block, this one gets no more bytes.
    block->next.store(grown);
    m_WriteBlock = grown;
}

void* BlockingRingBuffer::WritePtr(uint32_t* freeBytes)
{
    GrowWhenWriteBlockFull();
    Block* block = m_WriteBlock;
    const uint32_t write = block->writePosition.load();
    const uint32_t held = write - block->readPosition.load();
    const uint32_t offset = write & (block->size - 1);
    const uint32_t room = std::min(block->size - held, block->size - offset);
    *freeBytes = std::min(room, m_MaximumSize - std::min(m_MaximumSize, m_Size.load()));
    return block->data + offset;
}

void BlockingRingBuffer::WriteCommit(uint32_t count)
{
    if (count == 0)
        return;
    m_WriteBlock->writePosition.fetch_add(count);
    m_Size.fetch_add(count);
    GrowWhenWriteBlockFull();
    if (!m_DataAvailable.signalled.load())
        Wake(m_DataAvailable);
}

void BlockingRingBuffer::AdvanceWhenReadBlockDone()
{
    Block* block = m_ReadBlock;
    Block* next = block->next.load();
    if (next == nullptr || block->writePosition.load() != block->readPosition.load())
        return;
    m_Capacity.fetch_sub(block->size);
    m_ReadBlock = next;
    FreeBlock(block);
}

const void* BlockingRingBuffer::ReadPtr(uint32_t* readableBytes)
{
    AdvanceWhenReadBlockDone();
    Block* block = m_ReadBlock;
    const uint32_t read = block->readPosition.load();
    const uint32_t offset = read & (block->size - 1);
    *readableBytes = std::min(block->writePosition.load() - read, block->size - offset);
    return block->data + offset;
}

void BlockingRingBuffer::ReadCommit(uint32_t count)
{
    if (count == 0)
        return;
    m_ReadBlock->readPosition.fetch_add(count);
    m_Size.fetch_sub(count);
    AdvanceWhenReadBlockDone();
    if (!m_SpaceAvailable.signalled.load())
        Wake(m_SpaceAvailable);
}

uint32_t BlockingRingBuffer::Peek(void* destination, uint32_t size)
{
    AdvanceWhenReadBlockDone();
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    Block* block = m_ReadBlock;
    uint32_t position = block->readPosition.load();
    while (copied < size)
    {
        const uint32_t end = block->writePosition.load();
        if (position == end)
        {
            // A later block only counts once this one can take no more bytes.
            Block* next = block->next.load();
            if (next == nullptr)
                break;
            if (block->writePosition.load() != end)
                continue;
            block = next;
            position = block->readPosition.load();
            continue;
        }
        const uint32_t offset = position & (block->size - 1);
        const uint32_t count = std::min({end - position, block->size - offset, size - copied});
        std::memcpy(out + copied, block->data + offset, count);
        copied += count;
        position += count;
    }
    return copied;
}

uint32_t BlockingRingBuffer::Read(void* destination, uint32_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    while (copied < size)
    {
        uint32_t readable = 0;
        const void* source = ReadPtr(&readable);
        if (readable == 0)
            break;
        const uint32_t count = std::min(readable, size - copied);
        std::memcpy(out + copied, source, count);
        ReadCommit(count);
        copied += count;
    }
    return copied;
}

uint32_t BlockingRingBuffer::Write(const void* source, uint32_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint32_t copied = 0;
    while (copied < size)
    {
        uint32_t room = 0;
        void* destination = WritePtr(&room);
        if (room == 0)
            break;
        const uint32_t count = std::min(room, size - copied);
        std::memcpy(destination, in + copied, count);
        WriteCommit(count);
        copied += count;
    }
    return copied;
}

void BlockingRingBuffer::Wake(Waiter& waiter) { waiter.semaphore.Signal(); }

void BlockingRingBuffer::Wait(Waiter& waiter, bool (BlockingRingBuffer::*stillBlocked)() const)
{
    if (m_Released.load() || !(this->*stillBlocked)())
        return;
    // Signals left from earlier wake-ups must not end this wait early.
    waiter.semaphore.Drain();
    waiter.signalled.store(false);
    // Checked again after clearing the flag: a commit in between either saw the flag clear (and
    // signals) or happened before this check (and the condition no longer holds).
    if (!m_Released.load() && (this->*stillBlocked)())
        waiter.semaphore.WaitForSignal();
    waiter.signalled.store(true);
}

void BlockingRingBuffer::WaitForData() { Wait(m_DataAvailable, &BlockingRingBuffer::IsEmpty); }

void BlockingRingBuffer::WaitForSpace() { Wait(m_SpaceAvailable, &BlockingRingBuffer::IsFull); }

void BlockingRingBuffer::ReleaseBlockedThreads()
{
    m_Released.store(true);
    m_DataAvailable.signalled.store(true);
    m_SpaceAvailable.signalled.store(true);
    m_DataAvailable.semaphore.Signal();
    m_SpaceAvailable.semaphore.Signal();
}
