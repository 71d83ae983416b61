#pragma once
// A UDP socket bound to 127.0.0.1 on a port the OS picks, which never answers: a connect target
// that stays silent. Closed with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>

class SilentSocket
{
public:
    SilentSocket() : m_Socket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Socket >= 0 && bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~SilentSocket()
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    // 0 when no socket could be bound.
    uint16_t Port() const { return m_Port; }

private:
    int m_Socket;
    uint16_t m_Port = 0;
};
