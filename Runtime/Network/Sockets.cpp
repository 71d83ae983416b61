/*
 * Wraps the POSIX socket calls so that failures end up in one place: CheckError stores errno in
 * m_LastError and reports it when given a message. Transfers pass no message, so their errors are
 * recorded silently and the caller decides what they mean. The static connect functions work on a
 * bare handle without any object, report directly, and return a handle that the caller owns. An
 * object owns its handle and closes it on destruction.
 */
#include "Runtime/Network/Sockets.h"
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// MSG_NOSIGNAL makes sending to a closed peer fail with EPIPE instead of raising SIGPIPE, which by
// default ends the process.
Socket::Socket(int socketHandle) : m_SocketHandle(socketHandle), m_SendRecvFlags(MSG_NOSIGNAL), m_LastError(0) {}

Socket::Socket(int family, int type, int protocol)
    : m_SocketHandle(socket(family, type | SOCK_CLOEXEC, protocol)), m_SendRecvFlags(MSG_NOSIGNAL), m_LastError(0)
{
    CheckError(m_SocketHandle, "unable to create socket");
}

Socket::~Socket()
{
    if (m_SocketHandle >= 0)
        Close(m_SocketHandle);
}

void Socket::ReportError(const char* message, int error)
{
    ErrorString(Format("Socket: %s, error: %s(%d)", message, std::strerror(error), error));
}

bool Socket::CheckError(int result, const char* message, int ignoredError)
{
    if (result >= 0)
        return false;
    // errno is saved before anything else runs, as reporting may overwrite it. An ignored error is
    // recorded too, and a success does not clear the old value, so m_LastError is meaningful only
    // right after a failure.
    m_LastError = errno;
    if (ignoredError != 0 && m_LastError == ignoredError)
        return false;
    if (message != nullptr)
        ReportError(message, m_LastError);
    return true;
}

namespace
{
int SocketsSetBlockingMode(int handle, bool blocking)
{
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0)
        return -1;
    return fcntl(handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}
}

bool Socket::SetBlocking(bool blocking)
{
    return !CheckError(SocketsSetBlockingMode(m_SocketHandle, blocking), "failed to set blocking mode");
}

bool Socket::SetReuseAddress(bool reuse)
{
    const int value = reuse ? 1 : 0;
    return !CheckError(setsockopt(m_SocketHandle, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)),
                       "set reusable addr failed");
}

int Socket::Send(const void* data, uint32_t size, const sockaddr_in* to, int flags)
{
    const int result = int(sendto(m_SocketHandle, data, size, flags | m_SendRecvFlags,
                                  reinterpret_cast<const sockaddr*>(to), to != nullptr ? sizeof(*to) : 0));
    CheckError(result);
    return result;
}

int Socket::Recv(void* buffer, uint32_t size, sockaddr_in* from, int flags)
{
    socklen_t length = sizeof(sockaddr_in);
    const int result = int(recvfrom(m_SocketHandle, buffer, size, flags | m_SendRecvFlags,
                                    reinterpret_cast<sockaddr*>(from), from != nullptr ? &length : nullptr));
    CheckError(result);
    return result;
}

bool Socket::WaitForEvents(short events, int timeoutMs)
{
    pollfd entry = {m_SocketHandle, events, 0};
    const int result = poll(&entry, 1, timeoutMs);
    if (CheckError(result, nullptr, EINTR))
        return false;
    // A time-out (0) and an interrupted wait (-1) both give false. A positive result may also mean
    // a hang-up or socket error, which the next transfer then brings to light.
    return result > 0;
}

bool Socket::WaitForWritable(int timeoutMs) { return WaitForEvents(POLLOUT, timeoutMs); }

bool Socket::WaitForReadable(int timeoutMs) { return WaitForEvents(POLLIN, timeoutMs); }

bool Socket::MakeAddress(const char* ip, uint16_t port, sockaddr_in& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    // Ports are stored in network byte order: 8080 is 0x1F90 and lies in memory as 1F 90.
    address.sin_port = htons(port);
    return ip != nullptr && inet_pton(AF_INET, ip, &address.sin_addr) == 1;
}

int Socket::Connect(const char* ip, uint16_t port, int timeoutMs)
{
    sockaddr_in address;
    if (!MakeAddress(ip, port, address))
    {
        ReportError("connect failed", EINVAL);
        return -1;
    }
    return Connect(address, timeoutMs);
}

int Socket::Connect(const sockaddr_in& address, int timeoutMs)
{
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0)
    {
        ReportError("connect failed", errno);
        return -1;
    }
    // The handle must be non-blocking before connect(), which then returns at once with
    // EINPROGRESS and leaves the waiting to poll() and its time-out.
    if (SocketsSetBlockingMode(handle, false) < 0)
        ReportError("unable to set blocking mode", errno);
    int error = 0;
    if (connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS)
        error = errno;
    // With -1 the handle is returned while the connection may still be in progress, so its outcome
    // is not known yet.
    if (error == 0 && timeoutMs != -1)
    {
        pollfd entry = {handle, POLLOUT, 0};
        int ready;
        do
            ready = poll(&entry, 1, timeoutMs);
        while (ready < 0 && errno == EINTR);
        // A failed connection also makes the socket ready, so poll() alone proves nothing.
        // SO_ERROR is written straight into error: 0 when connected, ECONNREFUSED for example when
        // the peer refused.
        socklen_t length = sizeof(error);
        if (ready < 0)
            error = errno;
        else if (ready == 0)
            error = ETIMEDOUT;
        else if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
    }
    if (error != 0)
    {
        ReportError("connect failed", error);
        // No object owns the handle yet, so it has to be closed here on failure.
        Close(handle);
        return -1;
    }
    return handle;
}

bool Socket::Close(int socketHandle) { return close(socketHandle) == 0; }
