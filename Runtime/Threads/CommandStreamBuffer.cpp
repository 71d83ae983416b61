#include "Runtime/Threads/CommandStreamBuffer.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdlib>

namespace
{
size_t AlignUp(size_t value, size_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

void StreamError(int line, const char* format, size_t size)
{
    DebugStringToFile(Format(format, (unsigned long long)size), 0, "Runtime/Threads/CommandStreamBuffer", line, kError);
}
}

CommandStreamBuffer::CommandStreamBuffer()
    : m_Mode(kModeReadOnly), m_Buffer(nullptr), m_BufferSize(0), m_GrowStep(kGrowStep), m_Lock(nullptr),
      m_WriterSemaphore(nullptr), m_ReaderSemaphore(nullptr), m_ReadWaitTime(0.0), m_WriteWaitTime(0.0)
{
    ClearState();
}

CommandStreamBuffer::~CommandStreamBuffer() { Destroy(); }

void CommandStreamBuffer::ClearState()
{
    m_ReadPos = 0;
    m_ReadLimit = 0;
    m_ReadLap = 0;
    m_ReadPosPublished.store(0);
    m_ReadLapPublished.store(0);
    m_WritePos = 0;
    m_WriteLimit = 0;
    m_WriteLap = 0;
    m_WritePosPublished.store(0);
    m_WriteLapPublished.store(0);
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
}

void CommandStreamBuffer::Create(Mode mode, size_t size)
{
    Destroy();
    m_Mode = mode;
    m_BufferSize = size;
    m_Buffer = size != 0 ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
    if (size != 0 && m_Buffer == nullptr)
    {
        StreamError(__LINE__, "CommandStreamBuffer: could not allocate %llu bytes", size);
        m_BufferSize = 0;
    }
    ClearState();
    m_WriteLimit = m_BufferSize;
    if (mode == kModeRing)
    {
        m_Lock = VORNA_NEW(Mutex, kMemThread)();
        m_WriterSemaphore = VORNA_NEW(Semaphore, kMemThread)();
        m_ReaderSemaphore = VORNA_NEW(Semaphore, kMemThread)();
    }
}

void CommandStreamBuffer::CreateReadOnly(const void* data, size_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_BufferSize = size;
    ClearState();
    m_ReadLimit = size;
}

void CommandStreamBuffer::Reset()
{
    ClearState();
    m_WriteLimit = m_BufferSize;
    if (m_Mode == kModeReadOnly)
        m_ReadLimit = m_BufferSize;
}

void CommandStreamBuffer::Destroy()
{
    if (m_Mode != kModeReadOnly)
        std::free(m_Buffer);
    VORNA_DELETE(m_Lock, kMemThread);
    VORNA_DELETE(m_WriterSemaphore, kMemThread);
    VORNA_DELETE(m_ReaderSemaphore, kMemThread);
    m_Lock = nullptr;
    m_WriterSemaphore = m_ReaderSemaphore = nullptr;
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_ReadWaitTime = m_WriteWaitTime = 0.0;
    ClearState();
}

size_t CommandStreamBuffer::GetAllocatedSize() const
{
    return m_Mode == kModeGrowable ? m_WritePos : m_BufferSize;
}

// A value at the start of a new lap needs room below the reader's position on the previous lap,
// which lies beyond the writer's wrap point; a value above half the ring could wait forever.
bool CommandStreamBuffer::FitsInRing(size_t size) const
{
    return m_Mode != kModeRing || size <= m_BufferSize / 2;
}

void CommandStreamBuffer::WakeIfWaiting(std::atomic<int>& waiting, Semaphore* semaphore)
{
    int expected = 1;
    if (waiting.load() == 1 && waiting.compare_exchange_strong(expected, 0))
        semaphore->Signal();
}

void* CommandStreamBuffer::GetWriteDataPointer(size_t size, size_t alignment)
{
    if (!FitsInRing(AlignUp(size, alignment)))
    {
        StreamError(__LINE__, "CommandStreamBuffer: a value of %llu bytes does not fit in half the ring", size);
        return nullptr;
    }
    size_t start = AlignUp(m_WritePos, alignment);
    size_t end = start + size;
    if (end > m_WriteLimit && !ReserveWriteSpace(start, end))
        return nullptr;
    m_WritePos = end;
    return m_Buffer + start;
}

bool CommandStreamBuffer::ReserveWriteSpace(size_t& start, size_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        size_t grow = end - start > m_GrowStep ? end - start : m_GrowStep;
        size_t newSize = m_BufferSize + grow;
        if (newSize < end)
            newSize = end;
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_Buffer, newSize));
        if (grown == nullptr)
        {
            StreamError(__LINE__, "CommandStreamBuffer: could not grow to %llu bytes", newSize);
            return false;
        }
        m_Buffer = grown;
        m_BufferSize = newSize;
        m_WriteLimit = newSize;
        return true;
    }
    if (m_Mode != kModeRing)
    {
        StreamError(__LINE__, "CommandStreamBuffer: cannot write %llu bytes into a read-only buffer", end - start);
        return false;
    }
    WaitForRoom(start, end, true);
    return true;
}

void CommandStreamBuffer::SubmitWrites()
{
    Publish(m_WritePos, m_WriteLap, m_WritePosPublished, m_WriteLapPublished, m_ReaderWaiting, m_ReaderSemaphore);
}

bool CommandStreamBuffer::WriteStreamingData(const void* data, size_t size, size_t alignment, size_t chunkSize)
{
    if (chunkSize == 0 || !FitsInRing(AlignUp(chunkSize, alignment)))
    {
        StreamError(__LINE__, "CommandStreamBuffer: streaming chunks of %llu bytes do not fit in half the ring", chunkSize);
        return false;
    }
    if (!WriteValueType<uint32_t>(uint32_t(size)))
        return false;
    for (size_t offset = 0; offset < size; offset += chunkSize)
    {
        const size_t n = size - offset < chunkSize ? size - offset : chunkSize;
        size_t start = AlignUp(m_WritePos, alignment);
        size_t end = AlignUp(start + n, alignment);
        if (end > m_WriteLimit && !ReserveWriteSpace(start, end))
            return false;
        m_WritePos = end;
        std::memcpy(m_Buffer + start, static_cast<const uint8_t*>(data) + offset, n);
        if (!WriteValueType<uint32_t>(kStreamingMarker))
            return false;
        SubmitWrites();
    }
    return true;
}

const void* CommandStreamBuffer::GetReadDataPointer(size_t size, size_t alignment)
{
    if (!FitsInRing(AlignUp(size, alignment)))
    {
        StreamError(__LINE__, "CommandStreamBuffer: a value of %llu bytes does not fit in half the ring", size);
        return nullptr;
    }
    size_t start = AlignUp(m_ReadPos, alignment);
    size_t end = start + size;
    if (end > m_ReadLimit && !WaitForReadData(start, end))
        return nullptr;
    m_ReadPos = end;
    return m_Buffer + start;
}

bool CommandStreamBuffer::WaitForReadData(size_t& start, size_t& end)
{
    if (m_Mode != kModeRing)
    {
        // Without a writer thread nothing more will arrive; reading on would leave the buffer.
        if (m_Mode == kModeGrowable)
            m_ReadLimit = m_WritePosPublished.load();
        if (end <= m_ReadLimit)
            return true;
        StreamError(__LINE__, "CommandStreamBuffer: reading %llu bytes past the end of the data", end - start);
        return false;
    }
    WaitForRoom(start, end, false);
    return true;
}

bool CommandStreamBuffer::HasDataToRead() const
{
    if (m_Mode == kModeRing)
        return m_ReadPos != m_WritePosPublished.load() || m_ReadLap != m_WriteLapPublished.load();
    if (m_Mode == kModeGrowable)
        return m_ReadPos < m_WritePosPublished.load();
    return m_ReadPos < m_BufferSize;
}

void CommandStreamBuffer::SubmitReads()
{
    Publish(m_ReadPos, m_ReadLap, m_ReadPosPublished, m_ReadLapPublished, m_WriterWaiting, m_WriterSemaphore);
}

bool CommandStreamBuffer::ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize)
{
    if (chunkSize == 0 || !FitsInRing(AlignUp(chunkSize, alignment)))
    {
        StreamError(__LINE__, "CommandStreamBuffer: streaming chunks of %llu bytes do not fit in half the ring", chunkSize);
        return false;
    }
    uint32_t sizeWord = 0, marker = 0;
    if (!ReadValueType(sizeWord))
        return false;
    for (size_t offset = 0; offset < size; offset += chunkSize)
    {
        const size_t n = size - offset < chunkSize ? size - offset : chunkSize;
        size_t start = AlignUp(m_ReadPos, alignment);
        size_t end = AlignUp(start + n, alignment);
        if (end > m_ReadLimit && !WaitForReadData(start, end))
            return false;
        m_ReadPos = end;
        if (destination != nullptr)
            std::memcpy(static_cast<uint8_t*>(destination) + offset, m_Buffer + start, n);
        if (!ReadValueType(marker))
            return false;
        SubmitReads();
    }
    return true;
}

// Ring mode, one side: wraps to the next lap when the value passes the end, then waits until the other
// side's published position allows it. The writer may fill its lap while the reader is on the same lap,
// and up to the reader's position while one lap ahead; the reader may read up to the writer's position
// on the same lap, and to the end while the writer is one lap ahead.
void CommandStreamBuffer::WaitForRoom(size_t& start, size_t& end, bool writer)
{
    size_t& position = writer ? m_WritePos : m_ReadPos;
    size_t& limit = writer ? m_WriteLimit : m_ReadLimit;
    int& lap = writer ? m_WriteLap : m_ReadLap;
    const std::atomic<size_t>& otherPosition = writer ? m_ReadPosPublished : m_WritePosPublished;
    const std::atomic<int>& otherLap = writer ? m_ReadLapPublished : m_WriteLapPublished;
    std::atomic<int>& waiting = writer ? m_WriterWaiting : m_ReaderWaiting;
    std::atomic<int>& otherWaiting = writer ? m_ReaderWaiting : m_WriterWaiting;
    Semaphore* semaphore = writer ? m_WriterSemaphore : m_ReaderSemaphore;
    Semaphore* otherSemaphore = writer ? m_ReaderSemaphore : m_WriterSemaphore;
    double& waitTime = writer ? m_WriteWaitTime : m_ReadWaitTime;

    m_Lock->Lock();
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        position = 0;
        ++lap;
    }
    for (;;)
    {
        const size_t p = otherPosition.load();
        const int l = otherLap.load();
        if (writer)
            limit = l == lap ? m_BufferSize : lap == l + 1 ? p : 0;
        else
            limit = l == lap ? p : l == lap + 1 ? m_BufferSize : 0;
        if (end <= limit)
        {
            m_Lock->Unlock();
            return;
        }
        waiting.fetch_add(1);
        m_Lock->Unlock();
        // The other side may have published after the values above were read: then the wait must end at once.
        if (otherPosition.load() != p || otherLap.load() != l)
            WakeIfWaiting(waiting, semaphore);
        // Never both asleep: wake the other side before sleeping.
        WakeIfWaiting(otherWaiting, otherSemaphore);
        const double waitStart = GetTimeSinceStartup();
        semaphore->WaitForSignal();
        waitTime += GetTimeSinceStartup() - waitStart;
        m_Lock->Lock();
    }
}

// Within a lap the position is published with a sequentially consistent store: it releases the bytes
// written before it, and is ordered before the load of the other side's waiting flag (that side
// raises the flag, then reloads this position, both sequentially consistent), so a waiter is
// never missed. A lap change publishes position and lap together under the lock, where the other
// side reads them.
void CommandStreamBuffer::Publish(size_t position, int lap, std::atomic<size_t>& publishedPosition,
                                  std::atomic<int>& publishedLap, std::atomic<int>& otherWaiting,
                                  Semaphore* otherSemaphore)
{
    if (m_Lock == nullptr || lap == publishedLap.load(std::memory_order_relaxed))
        publishedPosition.store(position);
    else
    {
        Mutex::AutoLock lock(*m_Lock);
        publishedPosition.store(position);
        publishedLap.store(lap);
    }
    if (otherSemaphore != nullptr)
        WakeIfWaiting(otherWaiting, otherSemaphore);
}
