/*
 * Sends one ICMP echo at a time and waits for the matching reply, over a raw socket or the
 * unprivileged ping socket. The functions are handed out as a table: the handle from create goes
 * into each send and at last into close. A send builds the packet with its checksum, then reads
 * datagrams until one matches or the time is up. The sequence counter is the one state that calls
 * share.
 */
#include "Runtime/Network/IcmpEcho.h"
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <ctime>

namespace
{
constexpr size_t kIcmpEchoMaxPayload = 1024;
// Atomic, so sends on several threads get different numbers; after 65535 it wraps to 0.
std::atomic<uint16_t> s_IcmpEchoSequence{1};

// Adds up big-endian 16-bit words, folds the carries back in and inverts the sum. The checksum
// field must be zero beforehand. For the bytes 08 00 00 00 00 01 00 01 the sum is 0x0802 and the
// result 0xF7FD.
uint16_t IcmpEchoChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (length & 1)
        sum += uint32_t(data[length - 1] << 8);
    // One fold may carry again: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

uint64_t IcmpEchoNowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

int IcmpEchoCreate()
{
    // The raw socket first; the unprivileged ping socket (SOCK_DGRAM) where that is refused. The
    // ping socket leaves the IP header out and sets the identifier itself.
    const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    return fd >= 0 ? fd : socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
}

void IcmpEchoClose(int handle)
{
    if (handle >= 0)
        close(handle);
}

bool IcmpEchoSend(int handle, uint32_t address, const void* payload, size_t payloadBytes, unsigned timeoutMs, int& roundTripMs)
{
    if (handle < 0 || payloadBytes > kIcmpEchoMaxPayload)
        return false;
    // The handle is a plain number, so the system is asked which kind of socket it is; the raw one
    // delivers the IP header with each reply.
    int type = 0;
    socklen_t typeLength = sizeof(type);
    getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &typeLength);
    const bool raw = type == SOCK_RAW;

    uint8_t request[sizeof(icmphdr) + kIcmpEchoMaxPayload];
    icmphdr header = {};
    header.type = ICMP_ECHO;
    const uint16_t identifier = uint16_t(getpid());
    const uint16_t sequence = s_IcmpEchoSequence.fetch_add(1);
    header.un.echo.id = htons(identifier);
    header.un.echo.sequence = htons(sequence);
    std::memcpy(request, &header, sizeof(header));
    std::memcpy(request + sizeof(header), payload, payloadBytes);
    const size_t requestBytes = sizeof(header) + payloadBytes;
    const uint16_t checksum = IcmpEchoChecksum(request, requestBytes);
    // High byte first, to match the big-endian words of the sum.
    request[2] = uint8_t(checksum >> 8);
    request[3] = uint8_t(checksum);

    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    const uint64_t start = IcmpEchoNowMs();
    if (sendto(handle, request, requestBytes, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) < 0)
        return false;
    const uint64_t deadline = start + timeoutMs;
    uint8_t reply[sizeof(iphdr) + 60 + sizeof(icmphdr) + kIcmpEchoMaxPayload];
    for (;;)
    {
        // The remaining time is worked out anew on each round, so unrelated datagrams do not
        // extend the wait.
        const uint64_t now = IcmpEchoNowMs();
        if (now >= deadline)
            return false;
        pollfd wait = {handle, POLLIN, 0};
        if (poll(&wait, 1, int(deadline - now)) <= 0)
            return false;
        sockaddr_in from = {};
        socklen_t fromLength = sizeof(from);
        const ssize_t got = recvfrom(handle, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got <= 0 || from.sin_addr.s_addr != address)
            continue;
        size_t offset = 0;
        if (raw)
        {
            // Every received datagram is checked before its header is read.
            if (size_t(got) < sizeof(iphdr))
                continue;
            // The low four bits hold the IP header length in 32-bit words: 0x45 means 5 * 4 = 20
            // bytes.
            offset = size_t(reply[0] & 0x0F) * 4;
        }
        if (size_t(got) < offset + sizeof(icmphdr))
            continue;
        icmphdr answer;
        std::memcpy(&answer, reply + offset, sizeof(answer));
        // The ping socket rewrites the identifier; only the raw socket's is ours to check.
        if (answer.type != ICMP_ECHOREPLY || ntohs(answer.un.echo.sequence) != sequence ||
            (raw && ntohs(answer.un.echo.id) != identifier))
            continue;
        roundTripMs = int(IcmpEchoNowMs() - start);
        return true;
    }
}
}

const IcmpEchoFunctions& GetSocketIcmpEchoFunctions()
{
    static const IcmpEchoFunctions functions = {&IcmpEchoCreate, &IcmpEchoClose, &IcmpEchoSend};
    return functions;
}
