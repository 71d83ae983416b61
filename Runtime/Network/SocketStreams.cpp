/*
 * Carries bytes over a connected socket in three layers: direct calls, ring buffers pumped by
 * Poll, and the same buffers pumped by two threads. In the buffered layers Send and Recv touch
 * only the buffers, while SendStep and ReceiveStep do the socket transfers. All layers share
 * m_IsConnected, which is cleared once and never set again; m_Closing additionally keeps received
 * bytes readable after a socket failure. Ending a stream must also wake threads waiting on the
 * buffers, which is why the buffered layer overrides both Shutdown and OnSocketError.
 */
#include "Runtime/Network/SocketStreams.h"
#include <sys/socket.h>
#include <cerrno>
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Utilities/LogAssert.h"

// --- SocketStream

SocketStream::SocketStream(int socketHandle, bool blocking)
    : Socket(socketHandle), m_IsBlocking(blocking), m_IsConnected(true)
{
    if (!SetBlocking(blocking))
    {
        ErrorString("Unable to set blocking mode for socket stream, shutting down socket!");
        // During construction this call reaches SocketStream's own Shutdown even for a derived
        // stream, whose buffers do not exist yet.
        Shutdown();
    }
}

int SocketStream::Send(const void* data, uint32_t size)
{
    if (size == 0)
        return 0;
    const int result = Socket::Send(data, size);
    if (result < 0 && !WouldBlock())
        OnSocketError();
    return result;
}

int SocketStream::Recv(void* buffer, uint32_t size)
{
    if (size == 0)
        return 0;
    const int result = Socket::Recv(buffer, size);
    // A result of 0 means the peer closed its side, so it ends the stream just like a real error;
    // a would-block leaves the stream open.
    if (result == 0 || (result < 0 && !WouldBlock()))
        OnSocketError();
    return result;
}

bool SocketStream::WouldBlock() const { return m_LastError == EAGAIN || m_LastError == EWOULDBLOCK; }

bool SocketStream::CanSendNonblocking(uint32_t) { return true; }

bool SocketStream::Poll(uint64_t) { return false; }

void SocketStream::OnSocketError() { Shutdown(); }

bool SocketStream::ShutdownSocket()
{
    // The exchange lets one caller through to shutdown(); later or concurrent callers see false
    // and return true, so reader, writer and user may all end the stream.
    if (!m_IsConnected.exchange(false))
        return true;
    // The descriptor stays open until the Socket destructor, so a thread still polling it cannot
    // meet a reused number. ENOTCONN counts as success because the peer may already be gone.
    return !CheckError(shutdown(m_SocketHandle, SHUT_RDWR), "failed to shutdown stream", ENOTCONN);
}

bool SocketStream::Shutdown() { return ShutdownSocket(); }

// --- BufferedSocketStream

BufferedSocketStream::BufferedSocketStream(int socketHandle, uint32_t sendBufferMaximum,
                                           uint32_t receiveBufferMaximum, bool blocking)
    : SocketStream(socketHandle, blocking), m_SendBuffer(kMemNetwork, sendBufferMaximum),
      m_ReceiveBuffer(kMemNetwork, receiveBufferMaximum), m_Closing(false)
{
}

int BufferedSocketStream::Send(const void* data, uint32_t size)
{
    if (!m_IsConnected.load())
        return -1;
    // The result counts bytes queued, not bytes that reached the peer; a later socket failure
    // shows up through IsConnected.
    return int(m_SendBuffer.Write(data, size));
}

int BufferedSocketStream::Recv(void* buffer, uint32_t size)
{
    if (!m_IsConnected.load() && !m_Closing.load())
        return 0;
    const uint32_t count = m_ReceiveBuffer.Read(buffer, size);
    if (count != 0 || size == 0)
        return int(count);
    // An empty buffer has two meanings: while closing, the last bytes are drained and 0 reports
    // the end of the stream; otherwise -1 says that nothing has arrived yet.
    if (m_Closing.load())
    {
        Shutdown();
        return 0;
    }
    return -1;
}

bool BufferedSocketStream::IsConnected() const
{
    return m_IsConnected.load() || (m_Closing.load() && m_ReceiveBuffer.GetSize() != 0);
}

bool BufferedSocketStream::CanSendNonblocking(uint32_t size) { return m_SendBuffer.GetFreeSize() >= size; }

bool BufferedSocketStream::SendStep()
{
    if (m_SendBuffer.GetSize() == 0)
    {
        if (!m_IsBlocking)
            return false;
        m_SendBuffer.WaitForData();
    }
    uint32_t readable = 0;
    const void* data = m_SendBuffer.ReadPtr(&readable);
    // A wait can also end because ReleaseWaiters woke it, so there may still be nothing to send.
    if (readable == 0)
        return false;
    const int sent = Socket::Send(data, readable);
    if (sent < 0)
    {
        // The qualified call tests the recorded errno. The override answers IsConnected(), which
        // would make a real error on a live stream look temporary.
        if (!SocketStream::WouldBlock())
            OnSocketError();
        return false;
    }
    // Only what the socket took leaves the buffer: with 1000 bytes readable and 400 sent, the
    // other 600 stay for the next step.
    m_SendBuffer.ReadCommit(uint32_t(sent));
    return true;
}

bool BufferedSocketStream::ReceiveStep()
{
    if (m_ReceiveBuffer.GetFreeSize() == 0)
    {
        if (!m_IsBlocking)
            return false;
        m_ReceiveBuffer.WaitForSpace();
    }
    uint32_t room = 0;
    void* destination = m_ReceiveBuffer.WritePtr(&room);
    if (room == 0)
        return false;
    const int received = Socket::Recv(destination, room);
    if (received == 0 || (received < 0 && !SocketStream::WouldBlock()))
    {
        OnSocketError();
        return false;
    }
    if (received < 0)
        return false;
    m_ReceiveBuffer.WriteCommit(uint32_t(received));
    return true;
}

bool BufferedSocketStream::Poll(uint64_t timeoutMs)
{
    if (!m_IsConnected.load())
        return false;
    const uint64_t start = GetHighResolutionTicks();
    bool progress = true;
    // The loop stops early once neither direction moves, so an idle non-blocking stream does not
    // use up the time-out. A time-out of 0 runs no step at all.
    while (m_IsConnected.load() && progress &&
           TicksToNanoseconds(GetHighResolutionTicksSince(start)) < timeoutMs * 1000000u)
    {
        progress = SendStep();
        // ReceiveStep stands first in the condition so that it runs even when SendStep succeeded;
        // the other order would skip receiving while there is data to send.
        progress = ReceiveStep() || progress;
    }
    return m_IsConnected.load();
}

void BufferedSocketStream::ReleaseWaiters()
{
    m_SendBuffer.ReleaseBlockedThreads();
    m_ReceiveBuffer.ReleaseBlockedThreads();
}

void BufferedSocketStream::OnSocketError()
{
    // Bytes already received stay readable until they are drained.
    m_Closing.store(m_ReceiveBuffer.GetSize() != 0);
    // m_Closing has to be set before this clears m_IsConnected. Otherwise a Recv on another thread
    // could find both false and report the end while bytes are still unread.
    ShutdownSocket();
    ReleaseWaiters();
}

bool BufferedSocketStream::Shutdown()
{
    const bool result = ShutdownSocket();
    // Unlike a socket failure, a requested shutdown gives up unread bytes: from here on Recv
    // returns 0.
    m_Closing.store(false);
    ReleaseWaiters();
    return result;
}

// --- ThreadedSocketStream

ThreadedSocketStream::ThreadedSocketStream(int socketHandle, uint32_t sendBufferMaximum, uint32_t receiveBufferMaximum)
    : BufferedSocketStream(socketHandle, sendBufferMaximum, receiveBufferMaximum, false)
{
    m_Reader.SetName("VornaSocketReader");
    m_Writer.SetName("VornaSocketWriter");
    // The threads start last because their loops use the buffers and flags at once. The base was
    // given blocking false, so the steps never wait on a buffer; the loops do that themselves.
    m_Reader.Run(&ReaderLoop, this);
    m_Writer.Run(&WriterLoop, this);
}

ThreadedSocketStream::~ThreadedSocketStream()
{
    // Clearing m_IsConnected and waking the buffer waits lets both loops finish. The joins must
    // come before the buffers are destroyed, since the threads use them until they exit.
    Shutdown();
    m_Reader.WaitForExit();
    m_Writer.WaitForExit();
}

void* ThreadedSocketStream::ReaderLoop(void* argument)
{
    ThreadedSocketStream& stream = *static_cast<ThreadedSocketStream*>(argument);
    while (stream.m_IsConnected.load())
    {
        // The 10 ms limit bounds how long a quiet socket delays the next look at m_IsConnected.
        if (!stream.WaitForReadable(10))
            continue;
        // A full receive buffer waits for its consumer, or for a shutdown.
        if (stream.m_ReceiveBuffer.GetFreeSize() == 0)
        {
            stream.m_ReceiveBuffer.WaitForSpace();
            continue;
        }
        stream.ReceiveStep();
    }
    return nullptr;
}

void* ThreadedSocketStream::WriterLoop(void* argument)
{
    ThreadedSocketStream& stream = *static_cast<ThreadedSocketStream*>(argument);
    while (stream.m_IsConnected.load())
    {
        if (stream.m_SendBuffer.GetSize() == 0)
        {
            stream.m_SendBuffer.WaitForData();
            // The wait may have ended through a shutdown, so the loop condition is tested again
            // before the socket is used.
            continue;
        }
        if (stream.WaitForWritable(10))
            stream.SendStep();
    }
    return nullptr;
}

// --- Stream functions

bool SendAll(SocketStream& stream, const void* data, uint32_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        const int sent = stream.Send(bytes, size);
        if (sent > 0)
        {
            bytes += sent;
            size -= uint32_t(sent);
            continue;
        }
        // Poll makes room by moving queued bytes on. A plain SocketStream's Poll returns false, so
        // there a would-block ends the call, possibly with part of the data already sent.
        if (stream.WouldBlock() && stream.Poll(1))
            continue;
        return false;
    }
    return true;
}

bool RecvAll(SocketStream& stream, void* buffer, uint32_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        const int received = stream.Recv(bytes, size);
        if (received > 0)
        {
            bytes += received;
            size -= uint32_t(received);
            continue;
        }
        if (received < 0 && stream.WouldBlock())
        {
            // Poll's result is not used: it may report a lost connection while received bytes are
            // still waiting for the next Recv.
            stream.Poll(1);
            continue;
        }
        return false;
    }
    return true;
}
