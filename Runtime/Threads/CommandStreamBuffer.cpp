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
    m_Lock->Lock();
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_WritePos = 0;
        ++m_WriteLap;
    }
    for (;;)
    {
        const size_t p = m_ReadPosPublished.load();
        const int l = m_ReadLapPublished.load();
        m_WriteLimit = l == m_WriteLap ? m_BufferSize : m_WriteLap == l + 1 ? p : 0;
        if (end <= m_WriteLimit)
        {
            m_Lock->Unlock();
            return true;
        }
        m_WriterWaiting.fetch_add(1);
        m_Lock->Unlock();
        // The reader may have published after the values above were read: then the wait must end at once.
        if (m_ReadPosPublished.load() != p || m_ReadLapPublished.load() != l)
            WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
        WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
        const double waitStart = GetTimeSinceStartup();
        m_WriterSemaphore->WaitForSignal();
        m_WriteWaitTime += GetTimeSinceStartup() - waitStart;
        m_Lock->Lock();
    }
}

void CommandStreamBuffer::SubmitWrites()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_Lock == nullptr || m_WriteLap == m_WriteLapPublished.load(std::memory_order_relaxed))
        m_WritePosPublished.store(m_WritePos);
    else
    {
        Mutex::AutoLock lock(*m_Lock);
        m_WritePosPublished.store(m_WritePos);
        m_WriteLapPublished.store(m_WriteLap);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_ReaderSemaphore != nullptr)
        WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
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
    m_Lock->Lock();
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_ReadPos = 0;
        ++m_ReadLap;
    }
    for (;;)
    {
        const size_t p = m_WritePosPublished.load();
        const int l = m_WriteLapPublished.load();
        m_ReadLimit = l == m_ReadLap ? p : l == m_ReadLap + 1 ? m_BufferSize : 0;
        if (end <= m_ReadLimit)
        {
            m_Lock->Unlock();
            return true;
        }
        m_ReaderWaiting.fetch_add(1);
        m_Lock->Unlock();
        if (m_WritePosPublished.load() != p || m_WriteLapPublished.load() != l)
            WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
        WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
        const double waitStart = GetTimeSinceStartup();
        m_ReaderSemaphore->WaitForSignal();
        m_ReadWaitTime += GetTimeSinceStartup() - waitStart;
        m_Lock->Lock();
    }
}

void CommandStreamBuffer::SubmitReads()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_Lock == nullptr || m_ReadLap == m_ReadLapPublished.load(std::memory_order_relaxed))
        m_ReadPosPublished.store(m_ReadPos);
    else
    {
        Mutex::AutoLock lock(*m_Lock);
        m_ReadPosPublished.store(m_ReadPos);
        m_ReadLapPublished.store(m_ReadLap);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_WriterSemaphore != nullptr)
        WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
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
