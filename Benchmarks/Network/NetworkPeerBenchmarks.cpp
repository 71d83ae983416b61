// The peer layer's cost over the ENet it runs on, on loopback: reliable ordered messages of
// 64 bytes sent in bursts of 256 until the receiver has them all, and one RPC answered by an RPC
// (a round trip) against a raw ENet packet answered by a raw packet; both against plain UDP
// datagrams between two sockets (a burst of 256, and a datagram echoed back), the floor of any
// protocol over the same loopback.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include "Runtime/Network/Peer/NetworkPeer.h"

namespace
{
// One burst is 256 x 64 = 16,384 payload bytes. The layer, ENet and UDP bursts share both
// constants, so their items per second can be compared directly.
constexpr int kBurst = 256;
constexpr size_t kMessageBytes = 64;

// Two connected peers of the layer.
struct LayerPair
{
    NetworkPeer server, client;
    SystemAddress serverAddress, clientAddress;

    // Returns once both ends have seen the connection: the client its acceptance, the server the
    // incoming peer. Both are polled in turn on this one thread, and the benchmarks build the pair
    // ahead of their timed loops, so the handshake is not measured.
    LayerPair()
    {
        server.Startup(2, 0);
        server.SetMaximumIncomingConnections(2);
        client.Startup(2, 0);
        // The port is read back from the running server, so no fixed port number has to be free on
        // the machine.
        serverAddress = SystemAddress("127.0.0.1", server.GetInternalID().port);
        client.Connect("127.0.0.1", serverAddress.port, "", 0);
        bool accepted = false, incoming = false;
        while (!accepted || !incoming)
        {
            while (Packet* p = client.Receive())
            {
                // The first byte of a packet is its message ID. The flag is kept with || so that a
                // later packet with another ID cannot clear it.
                accepted = accepted || p->data[0] == ID_CONNECTION_REQUEST_ACCEPTED;
                client.DeallocatePacket(p);
            }
            while (Packet* p = server.Receive())
            {
                if (p->data[0] == ID_NEW_INCOMING_CONNECTION)
                {
                    incoming = true;
                    // The address is copied out before the packet is given back to the server on
                    // the way out of this block.
                    clientAddress = p->systemAddress;
                }
                server.DeallocatePacket(p);
            }
        }
    }
};

// Two connected raw ENet hosts.
struct ENetPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;

    ENetPair()
    {
        enet_initialize();
        ENetAddress any;
        any.host = ENET_HOST_ANY;
        // Port 0 lets the system choose a free port for each host, which is why the server's real
        // port is asked from its socket below.
        any.port = 0;
        // Two peers at most, one channel, and 0 for both bandwidths, which ENet takes as no limit.
        server = enet_host_create(&any, 2, 1, 0, 0);
        client = enet_host_create(&any, 2, 1, 0, 0);
        ENetAddress bound;
        enet_socket_get_address(server->socket, &bound);
        ENetAddress target;
        enet_address_set_host_ip(&target, "127.0.0.1");
        // Just the port comes from the bound address; its host part is the wildcard, so the
        // target's host is set to loopback separately.
        target.port = bound.port;
        toServer = enet_host_connect(client, &target, 1, 0);
        ENetEvent event;
        bool connected = false, incoming = false;
        // ENet does its protocol work inside the service calls, and a timeout of 0 makes them
        // return at once. The two hosts therefore have to be serviced in turn, or the handshake
        // between them would stop halfway.
        while (!connected || !incoming)
        {
            if (enet_host_service(client, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            {
                incoming = true;
                // This is the server's own handle for the client, needed to send answers back;
                // toServer belongs to the client host and cannot be used from the other side.
                toClient = event.peer;
            }
        }
    }
    ~ENetPair()
    {
        // Peers live inside their host, so toServer and toClient end with these two calls and need
        // no release of their own.
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
};

void BM_LayerReliableBurst(benchmark::State& state)
{
    LayerPair pair;
    uint8_t message[kMessageBytes];
    std::memset(message, 7, sizeof(message));
    // The first byte serves as the message ID. The receiver counts packets that start with 200, so
    // other messages of the layer do not count towards the burst.
    message[0] = 200;
    for (auto _ : state)
    {
        for (int i = 0; i < kBurst; ++i)
            pair.client.Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverAddress, false);
        int received = 0;
        while (received < kBurst)
        {
            // The sender is polled during the wait too, as in the ENet burst. The benchmark sends
            // it no messages, so the result is not looked at.
            pair.client.Receive();
            while (Packet* p = pair.server.Receive())
            {
                received += p->data[0] == 200 ? 1 : 0;
                pair.server.DeallocatePacket(p);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_LayerReliableBurst)->Unit(benchmark::kMicrosecond);

void BM_ENetReliableBurst(benchmark::State& state)
{
    ENetPair pair;
    uint8_t message[kMessageBytes];
    std::memset(message, 7, sizeof(message));
    for (auto _ : state)
    {
        // ENet copies the bytes into each new packet, so one buffer serves the whole burst. A
        // packet that has been queued belongs to ENet and is not destroyed here.
        for (int i = 0; i < kBurst; ++i)
            enet_peer_send(pair.toServer, 0, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        // enet_peer_send only queues; the flush puts the queued packets on the wire without
        // waiting for the next service call.
        enet_host_flush(pair.client);
        int received = 0;
        ENetEvent event;
        while (received < kBurst)
        {
            // The client reads acknowledgements and sends held back or lost packets again in this
            // call, so the burst could stall if the server alone were serviced.
            enet_host_service(pair.client, &event, 0);
            while (enet_host_service(pair.server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++received;
                    // A received packet belongs to the receiver, which has to destroy it.
                    enet_packet_destroy(event.packet);
                }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_ENetReliableBurst)->Unit(benchmark::kMicrosecond);

// The RPC callbacks are plain functions that get nothing but the call's parameters, so they reach
// the running benchmark through these two variables. The pointer has to be set before an Echo is
// dispatched.
LayerPair* s_EchoPair = nullptr;
bool s_Answered = false;

void EchoCall(RPCParameters* parameters)
{
    s_EchoPair->server.RPC("Answer", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, parameters->sender, false, nullptr);
}

void AnswerCall(RPCParameters*) { s_Answered = true; }

// One trip: the client calls Echo, the server's HandleRPCPacket runs EchoCall, which calls Answer
// on the sender, and the client's HandleRPCPacket runs AnswerCall, which ends the wait. Both ends
// are driven from this thread.
void BM_LayerRPCRoundTrip(benchmark::State& state)
{
    LayerPair pair;
    s_EchoPair = &pair;
    pair.server.RegisterAsRemoteProcedureCall("Echo", &EchoCall);
    pair.client.RegisterAsRemoteProcedureCall("Answer", &AnswerCall);
    BitStream parameters;
    parameters.WriteInt32(42);
    for (auto _ : state)
    {
        const uint64_t now = NetworkPeer::GetTime();
        pair.client.RPC("Echo", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverAddress, false, &now);
        // Clearing the flag after the call is sent loses no answer, because incoming packets are
        // handed to the RPC dispatch only in the loop below.
        s_Answered = false;
        while (!s_Answered)
        {
            while (Packet* p = pair.server.Receive())
            {
                pair.server.HandleRPCPacket(p->data, p->length, p->systemAddress);
                pair.server.DeallocatePacket(p);
            }
            while (Packet* p = pair.client.Receive())
            {
                pair.client.HandleRPCPacket(p->data, p->length, p->systemAddress);
                pair.client.DeallocatePacket(p);
            }
        }
    }
    // The pair is a local of this function, so the pointer is dropped before the pair is
    // destroyed.
    s_EchoPair = nullptr;
}
BENCHMARK(BM_LayerRPCRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ENetRoundTrip(benchmark::State& state)
{
    ENetPair pair;
    uint8_t message[16] = {11};
    for (auto _ : state)
    {
        enet_peer_send(pair.toServer, 0, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.client);
        bool answered = false;
        ENetEvent event;
        while (!answered)
        {
            while (enet_host_service(pair.server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    enet_packet_destroy(event.packet);
                    // The answer is a new packet from the server's buffer, not the received one,
                    // and the flush sends it at once instead of leaving it to the next service
                    // call.
                    enet_peer_send(pair.toClient, 0, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
                    enet_host_flush(pair.server);
                }
            while (enet_host_service(pair.client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    enet_packet_destroy(event.packet);
                    answered = true;
                }
        }
    }
}
BENCHMARK(BM_ENetRoundTrip)->Unit(benchmark::kMicrosecond);

// Two UDP sockets on 127.0.0.1, each connected to the other (blocking receives: every datagram
// waited for has already been sent).
struct UDPPair
{
    int server = -1, client = -1;

    UDPPair()
    {
        server = socket(AF_INET, SOCK_DGRAM, 0);
        client = socket(AF_INET, SOCK_DGRAM, 0);
        const int buffer = 1 << 20;
        // The whole burst waits in the server's receive buffer before the first recv, so a larger
        // one is asked for. A datagram dropped for lack of room would leave the blocking recv
        // waiting. The client receives single echoes and keeps the default.
        setsockopt(server, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is 0, so the same structure binds both sockets, each to a free
        // port of its own. getsockname then tells which ones.
        for (int fd : {server, client})
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        sockaddr_in serverAddress = {}, clientAddress = {};
        socklen_t length = sizeof(serverAddress);
        getsockname(server, reinterpret_cast<sockaddr*>(&serverAddress), &length);
        // getsockname writes the length back, so it is set again before the second call.
        length = sizeof(clientAddress);
        getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &length);
        // Connecting a UDP socket fixes its peer: send and recv need no address, and datagrams
        // from elsewhere are not delivered. Both ports must be known first, so the connects come
        // last.
        connect(client, reinterpret_cast<sockaddr*>(&serverAddress), sizeof(serverAddress));
        connect(server, reinterpret_cast<sockaddr*>(&clientAddress), sizeof(clientAddress));
    }
    ~UDPPair()
    {
        close(server);
        close(client);
    }
};

void BM_UDPBurst(benchmark::State& state)
{
    UDPPair pair;
    uint8_t message[kMessageBytes];
    std::memset(message, 7, sizeof(message));
    for (auto _ : state)
    {
        for (int i = 0; i < kBurst; ++i)
            send(pair.client, message, sizeof(message), 0);
        // recv writes into the buffer that was sent from, which does no harm as the bytes are the
        // same.
        for (int i = 0; i < kBurst; ++i)
            recv(pair.server, message, sizeof(message), 0);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_UDPBurst)->Unit(benchmark::kMicrosecond);

// Each recv follows its matching send on the same thread. There are no acknowledgements or
// resends, so the four system calls are the whole cost.
void BM_UDPEchoRoundTrip(benchmark::State& state)
{
    UDPPair pair;
    uint8_t message[16] = {11};
    for (auto _ : state)
    {
        send(pair.client, message, sizeof(message), 0);
        recv(pair.server, message, sizeof(message), 0);
        send(pair.server, message, sizeof(message), 0);
        recv(pair.client, message, sizeof(message), 0);
    }
}
BENCHMARK(BM_UDPEchoRoundTrip)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
