#pragma once
// ServerSocket: a listening socket (address reuse on) with a backlog of 5.
#include "Runtime/Network/Sockets.h"

class ServerSocket : public Socket
{
public:
    enum { kServerSocketTCP = 1, kServerSocketUDP = 2 }; // SOCK_STREAM, SOCK_DGRAM
    explicit ServerSocket(int type = kServerSocketTCP);

    bool Listen(const sockaddr_in& address, bool blocking);
    // False for a text that is no IPv4 address.
    bool Listen(const char* ip, uint16_t port, bool blocking);
    // A new connected handle, or -1; a would-block accept is not reported.
    int Accept(sockaddr_in* address = nullptr);
    bool IsListening() const { return m_Listening; }
    // The port the socket is bound to (0 when it is not bound).
    uint16_t GetLocalPort() const;

private:
    bool m_Listening;
};
