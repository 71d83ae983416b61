#pragma once
// The command line and main loop the network stand-in services share: "-port N" (0: the system
// picks) and further numeric and text options, the listening line the tests read, and a loop that ends on
// SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "Runtime/Network/Peer/NetworkPeer.h"

namespace StandIn
{
inline volatile std::sig_atomic_t s_Quit = 0;

inline void OnQuitSignal(int) { s_Quit = 1; }

// The value of "-name N" within [low, high]; fallback when absent. False (with a message) when
// the option is given without a number in range.
inline bool ReadOption(int argc, char** argv, const char* name, long low, long high, long fallback, long& value)
{
    value = fallback;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], name) != 0)
            continue;
        char* end = nullptr;
        const long parsed = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
        if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || parsed < low || parsed > high)
        {
            std::fprintf(stderr, "%s needs a number from %ld to %ld\n", name, low, high);
            return false;
        }
        value = parsed;
    }
    return true;
}

// The text of "-name TEXT", at most maxLength characters; null when absent. False (with a
// message) when the option is given without a text or with a longer one.
inline bool ReadTextOption(int argc, char** argv, const char* name, size_t maxLength, const char*& value)
{
    value = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], name) != 0)
            continue;
        if (i + 1 >= argc || std::strlen(argv[i + 1]) > maxLength)
        {
            std::fprintf(stderr, "%s needs a text of at most %zu characters\n", name, maxLength);
            return false;
        }
        value = argv[i + 1];
    }
    return true;
}

// Starts the peer on the port and prints "<service> listening on port N" for whoever started
// the process. False (with a message) when the port cannot be opened.
inline bool Listen(NetworkPeer& peer, const char* service, unsigned maxConnections, long port)
{
    if (!peer.Startup(maxConnections, uint16_t(port)))
    {
        std::fprintf(stderr, "%s could not open port %ld\n", service, port);
        return false;
    }
    peer.SetMaximumIncomingConnections(maxConnections);
    std::signal(SIGTERM, &OnQuitSignal);
    std::signal(SIGINT, &OnQuitSignal);
    std::printf("%s listening on port %u\n", service, unsigned(peer.GetInternalID().port));
    std::fflush(stdout);
    return true;
}

// Hands every packet to handle(const Packet&) until a quit signal; sleeps 1 ms when idle.
template<class Handler>
void Run(NetworkPeer& peer, Handler handle)
{
    while (!s_Quit)
    {
        Packet* packet = peer.Receive();
        if (packet == nullptr)
        {
            usleep(1000);
            continue;
        }
        if (packet->length > 0)
            handle(*packet);
        peer.DeallocatePacket(packet);
    }
    peer.Shutdown(100);
}
}  // namespace StandIn
