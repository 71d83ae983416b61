#pragma once
// ICMP echo in three calls: open a handle, send one echo and wait for its reply, close the
// handle. Backed by a raw ICMP socket (needs the right to open one) or, failing that, by the
// system's unprivileged ping socket. The table lets the ping thread run over another layer.
#include <cstddef>
#include <cstdint>

struct IcmpEchoFunctions
{
    // A handle, or -1 when no ICMP socket can be opened.
    int (*createFile)();
    void (*closeHandle)(int handle);
    // Sends payload to the IPv4 address (network order) and waits up to timeoutMs for the reply.
    // Returns true with the round-trip time in ms when the reply arrived.
    bool (*sendEcho)(int handle, uint32_t networkOrderAddress, const void* payload, size_t payloadBytes,
                     unsigned timeoutMs, int& roundTripMs);
};

// The socket-backed functions.
const IcmpEchoFunctions& GetSocketIcmpEchoFunctions();
