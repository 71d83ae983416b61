/*
 * Opens an IPv4 socket with address reuse, binds it, listens on it and hands out accepted
 * connections as raw handles that the caller must close or wrap. Both ways to listen end in the
 * one taking a sockaddr_in, which sets m_Listening last, after the mode switch, bind and listen
 * have all succeeded.
 */
#include "Runtime/Network/ServerSocket.h"
#include <sys/socket.h>
#include <cerrno>
#include "Runtime/Utilities/LogAssert.h"

static_assert(int(ServerSocket::kServerSocketTCP) == int(SOCK_STREAM) && int(ServerSocket::kServerSocketUDP) == int(SOCK_DGRAM),
              "socket types");

ServerSocket::ServerSocket(int type)
    : Socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP), m_Listening(false)
{
    if (IsValid())
        SetReuseAddress(true);
}

bool ServerSocket::Listen(const sockaddr_in& address, bool blocking)
{
    if (m_Listening)
    {
        ReportError("already listening", EISCONN);
        return false;
    }
    // The mode set here decides whether Accept waits: when non-blocking, an empty queue gives -1
    // with EAGAIN recorded.
    if (!SetBlocking(blocking))
        return false;
    if (CheckError(bind(m_SocketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), "bind failed"))
        return false;
    if (CheckError(listen(m_SocketHandle, 5), "listen failed"))
        return false;
    m_Listening = true;
    return true;
}

bool ServerSocket::Listen(const char* ip, uint16_t port, bool blocking)
{
    sockaddr_in address;
    if (!MakeAddress(ip, port, address))
    {
        ReportError("bind failed", EINVAL);
        return false;
    }
    return Listen(address, blocking);
}

int ServerSocket::Accept(sockaddr_in* address)
{
    socklen_t length = sizeof(sockaddr_in);
    // On Linux the new handle does not inherit O_NONBLOCK, so its user sets the mode again.
    const int handle = accept4(m_SocketHandle, reinterpret_cast<sockaddr*>(address),
                               address != nullptr ? &length : nullptr, SOCK_CLOEXEC);
    CheckError(handle, "accept failed", EAGAIN);
    return handle;
}

uint16_t ServerSocket::GetLocalPort() const
{
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    if (getsockname(m_SocketHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // After binding to port 0 this yields the port the system picked.
    return ntohs(address.sin_port);
}
