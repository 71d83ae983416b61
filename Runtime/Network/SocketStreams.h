#pragma once
// Streams over one connected TCP socket. SocketStream sends and receives directly;
// BufferedSocketStream puts a send and a receive BlockingRingBuffer in between;
// ThreadedSocketStream moves the bytes between the socket and those buffers on a reader thread
// "VornaSocketReader" and a writer thread "VornaSocketWriter", so its user never waits on the
// network. The user thread produces the send buffer and consumes the receive buffer.
#include <atomic>
#include <cstdint>
#include "Runtime/Network/Ringbuffer.h"
#include "Runtime/Network/Sockets.h"
#include "Runtime/Threads/Thread.h"

class SocketStream : public Socket
{
public:
    // Takes over a connected handle; a failing mode switch shuts the stream down.
    SocketStream(int socketHandle, bool blocking);

    // Bytes sent or received; 0 for size 0 (and for a closed peer on Recv); negative on failure.
    virtual int Send(const void* data, uint32_t size);
    virtual int Recv(void* buffer, uint32_t size);
    virtual bool IsBlocking() const { return m_IsBlocking; }
    virtual bool IsConnected() const { return m_IsConnected.load(); }
    // Whether a failed or empty transfer may succeed later.
    virtual bool WouldBlock() const;
    virtual bool Shutdown();
    virtual bool CanSendNonblocking(uint32_t size);
    // Moves data for up to timeoutMs; false when nothing more can happen.
    virtual bool Poll(uint64_t timeoutMs);
    virtual void OnSocketError();

protected:
    bool ShutdownSocket();

    bool m_IsBlocking;
    std::atomic<bool> m_IsConnected;
};

class BufferedSocketStream : public SocketStream
{
public:
    BufferedSocketStream(int socketHandle, uint32_t sendBufferMaximum, uint32_t receiveBufferMaximum,
                         bool blocking = false);

    int Send(const void* data, uint32_t size) override;
    int Recv(void* buffer, uint32_t size) override;
    bool IsConnected() const override;
    bool WouldBlock() const override { return IsConnected(); }
    bool Shutdown() override;
    bool CanSendNonblocking(uint32_t size) override;
    bool Poll(uint64_t timeoutMs) override;
    void OnSocketError() override;

    // True after the socket failed while received bytes were still unread.
    bool IsClosing() const { return m_Closing.load(); }
    BlockingRingBuffer& GetSendBuffer() { return m_SendBuffer; }
    BlockingRingBuffer& GetReceiveBuffer() { return m_ReceiveBuffer; }

protected:
    // One transfer between the socket and a buffer; false when nothing could be tried.
    bool SendStep();
    bool ReceiveStep();
    void ReleaseWaiters();

    BlockingRingBuffer m_SendBuffer;
    BlockingRingBuffer m_ReceiveBuffer;
    std::atomic<bool> m_Closing;
};

class ThreadedSocketStream : public BufferedSocketStream
{
public:
    ThreadedSocketStream(int socketHandle, uint32_t sendBufferMaximum, uint32_t receiveBufferMaximum);
    // Shuts down, wakes and joins both threads, then closes the socket.
    ~ThreadedSocketStream() override;

    bool Poll(uint64_t) override { return IsConnected(); }

private:
    static void* ReaderLoop(void* stream);
    static void* WriterLoop(void* stream);

    Thread m_Reader;
    Thread m_Writer;
};

// Sends every byte, retrying while the stream says it may succeed later; false on failure.
bool SendAll(SocketStream& stream, const void* data, uint32_t size);
// Reads exactly size bytes; false on a closed peer or a failure.
bool RecvAll(SocketStream& stream, void* buffer, uint32_t size);
