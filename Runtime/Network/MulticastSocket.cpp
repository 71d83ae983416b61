/*
 * Opens an IPv4 UDP socket and sends datagrams to one stored address. SetTarget has to succeed
 * before SendToTarget, which passes the stored address to Send. The option setters return false
 * when the system call fails.
 */
#include "Runtime/Network/MulticastSocket.h"
#include <sys/socket.h>
#include <cerrno>
#include <cstring>

MulticastSocket::MulticastSocket() : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
{
    // The target stays all zero until SetTarget fills it in.
    std::memset(&m_Target, 0, sizeof(m_Target));
    // A socket that failed to open has no handle to set options on.
    if (IsValid())
        SetReuseAddress(true);
}

bool MulticastSocket::SetTarget(const char* ip, uint16_t port, bool blocking)
{
    if (!SetBlocking(blocking))
        return false;
    // The blocking mode has already changed when the address is rejected.
    if (!MakeAddress(ip, port, m_Target))
    {
        ReportError("invalid target address", EINVAL);
        return false;
    }
    return true;
}

bool MulticastSocket::SetTTL(int timeToLive)
{
    const unsigned char value = static_cast<unsigned char>(timeToLive);
    return !CheckError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof(value)),
                       "failed to set TTL");
}

bool MulticastSocket::SetLoop(bool loop)
{
    // Linux takes the one-byte form, as it does for the time-to-live.
    const unsigned char value = loop ? 1 : 0;
    return !CheckError(setsockopt(m_SocketHandle, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof(value)),
                       "failed to set loop mode");
}

bool MulticastSocket::SetBroadcast(bool broadcast)
{
    // SO_BROADCAST takes a full int, unlike the one-byte multicast options.
    const int value = broadcast ? 1 : 0;
    return !CheckError(setsockopt(m_SocketHandle, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)),
                       "failed to set broadcast mode");
}

int MulticastSocket::SendToTarget(const void* data, uint32_t size) { return Send(data, size, &m_Target); }
