#pragma once
// A byte stream with one writer and one reader. Ring mode connects two threads
// through a fixed ring (the writer blocks while it is full, the reader while it is
// empty); growable mode is a single-threaded recording buffer; read-only mode reads
// memory that already exists. Both sides place every value by the same rule (at
// the position rounded up to its alignment, wrapping to offset 0 of the next lap
// instead of straddling the end), so the reader consumes exactly what was written.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class Mutex;
class Semaphore;

class CommandStreamBuffer
{
public:
    enum Mode { kModeReadOnly = 0, kModeGrowable = 1, kModeRing = 2 };
    enum { kGrowStep = 8192, kStreamingMarker = 1234 };

    CommandStreamBuffer();
    ~CommandStreamBuffer();

    // Allocates size bytes (when not 0) from the C heap; ring mode also creates the lock and both semaphores.
    void Create(Mode mode, size_t size);
    // Reads size bytes of the caller's memory (not owned).
    void CreateReadOnly(const void* data, size_t size);
    void Reset();
    void Destroy();
    // The write position in growable mode, else the buffer size.
    size_t GetAllocatedSize() const;
    Mode GetMode() const { return Mode(m_Mode); }
    const uint8_t* GetBuffer() const { return m_Buffer; }
    size_t GetBufferSize() const { return m_BufferSize; }

    // Writer side. Space for one value; null (with an error) for a value above half the ring, which
    // could never be placed, or when the growable buffer cannot grow.
    void* GetWriteDataPointer(size_t size, size_t alignment);
    template<class T> bool WriteValueType(const T& value)
    {
        void* p = GetWriteDataPointer(sizeof(T), alignof(T));
        if (p == nullptr)
            return false;
        std::memcpy(p, &value, sizeof(T));
        return true;
    }
    // Makes everything written so far visible to the reader.
    void SubmitWrites();
    // A size word, then chunks of at most chunkSize bytes, each padded to alignment and followed by the
    // marker 1234, with a submit after each marker. False (nothing written) for chunks above half the ring.
    bool WriteStreamingData(const void* data, size_t size, size_t alignment, size_t chunkSize);
    // Called when end passes the write limit: grows, or waits for the reader; may move start and end to 0.
    bool ReserveWriteSpace(size_t& start, size_t& end);

    // Reader side. The next value; waits in ring mode until it has been submitted. Null (with an
    // error) for a value above half the ring, or past the end of a read-only buffer.
    const void* GetReadDataPointer(size_t size, size_t alignment);
    template<class T> bool ReadValueType(T& value)
    {
        const void* p = GetReadDataPointer(sizeof(T), alignof(T));
        if (p == nullptr)
            return false;
        std::memcpy(&value, p, sizeof(T));
        return true;
    }
    // Makes the space read so far reusable for the writer.
    void SubmitReads();
    // Reads what WriteStreamingData wrote with the same size, alignment and chunk size; destination may be null.
    bool ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize);
    bool WaitForReadData(size_t& start, size_t& end);
    // Reader side: true while published data remains unread (ring mode), or written data (growable
    // mode, once submitted) or bytes (read-only mode) remain past the read position. Never waits.
    bool HasDataToRead() const;

    // Seconds each side spent blocked.
    double GetReadWaitTime() const { return m_ReadWaitTime; }
    double GetWriteWaitTime() const { return m_WriteWaitTime; }

    CommandStreamBuffer(const CommandStreamBuffer&) = delete;
    CommandStreamBuffer& operator=(const CommandStreamBuffer&) = delete;

private:
    void ClearState();
    bool FitsInRing(size_t size) const;
    static void WakeIfWaiting(std::atomic<int>& waiting, Semaphore* semaphore);
    void WaitForRoom(size_t& start, size_t& end, bool writer);
    void Publish(size_t position, int lap, std::atomic<size_t>& publishedPosition, std::atomic<int>& publishedLap,
                 std::atomic<int>& otherWaiting, Semaphore* otherSemaphore);

    int m_Mode;
    uint8_t* m_Buffer;
    size_t m_BufferSize;
    size_t m_GrowStep;

    size_t m_ReadPos;
    size_t m_ReadLimit;
    int m_ReadLap;
    std::atomic<size_t> m_ReadPosPublished;
    std::atomic<int> m_ReadLapPublished;

    size_t m_WritePos;
    size_t m_WriteLimit;
    int m_WriteLap;
    std::atomic<size_t> m_WritePosPublished;
    std::atomic<int> m_WriteLapPublished;

    Mutex* m_Lock;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    std::atomic<int> m_WriterWaiting;
    std::atomic<int> m_ReaderWaiting;
    double m_ReadWaitTime;
    double m_WriteWaitTime;
};
