#pragma once
// MulticastSocket: a UDP socket (address reuse on) that sends datagrams to one stored target,
// a multicast group or a broadcast address.
#include "Runtime/Network/Sockets.h"

class MulticastSocket : public Socket
{
public:
    MulticastSocket();

    // Sets the blocking mode and stores the target; false when the mode or the address fails.
    bool SetTarget(const char* ip, uint16_t port, bool blocking);
    bool SetTTL(int timeToLive);
    bool SetLoop(bool loop);
    bool SetBroadcast(bool broadcast);
    int SendToTarget(const void* data, uint32_t size);

    const sockaddr_in& GetTarget() const { return m_Target; }

private:
    sockaddr_in m_Target;
};
