#include <gtest/gtest.h>
#include <enet/enet.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Tests/Network/SilentSocket.h"
#include "Tests/Utilities/PollUntil.h"

namespace NetworkPeerTests
{
struct Received
{
    NetworkPeer* peer;
    uint8_t id;
    SystemAddress address;
    PeerGUID guid;
    std::vector<uint8_t> data;
};

// Pumps every peer until one packet with the wanted ID reaches target. Packets taken meanwhile
// are kept, and a later wait finds its packet among them first.
class PeerPump
{
public:
    explicit PeerPump(std::initializer_list<NetworkPeer*> peers) : m_Peers(peers) {}

    bool WaitFor(NetworkPeer& target, uint8_t id, Received* out = nullptr)
    {
        return WaitForAny(target, {id}, out) == id;
    }

    // Waits for the first packet to target with one of ids; answers its ID, or -1 if none came.
    int WaitForAny(NetworkPeer& target, std::initializer_list<uint8_t> ids, Received* out = nullptr)
    {
        auto wanted = [&](uint8_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
        for (size_t i = 0; i < m_Other.size(); ++i)
            if (m_Other[i].peer == &target && wanted(m_Other[i].id))
            {
                const int id = m_Other[i].id;
                if (out != nullptr)
                    *out = m_Other[i];
                m_Other.erase(m_Other.begin() + long(i));
                return id;
            }
        int found = -1;
        PollUntil([&] { return found >= 0; },
                  [&] {
                      for (NetworkPeer* peer : m_Peers)
                          while (Packet* packet = peer->Receive())
                          {
                              Received r{peer, packet->data[0], packet->systemAddress, packet->guid,
                                         std::vector<uint8_t>(packet->data, packet->data + packet->length)};
                              peer->DeallocatePacket(packet);
                              if (peer == &target && found < 0 && wanted(r.id))
                              {
                                  found = r.id;
                                  if (out != nullptr)
                                      *out = r;
                              }
                              else
                                  m_Other.push_back(r);
                          }
                      usleep(1000);
                  });
        return found;
    }
    const std::vector<Received>& Other() const { return m_Other; }

private:
    std::vector<NetworkPeer*> m_Peers;
    std::vector<Received> m_Other;
};

uint16_t PortOf(const NetworkPeer& peer) { return peer.GetInternalID().port; }

SystemAddress Loopback(uint16_t port) { return SystemAddress("127.0.0.1", port); }

// A message ID above the peer layer's own.
constexpr uint8_t kFirstUserMessage = 200;

TEST(NetworkPeer, ConnectReports14AndTheServer17)
{
    NetworkPeer server, client;
    ASSERT_TRUE(server.Startup(4, 0));
    server.SetMaximumIncomingConnections(4);
    ASSERT_TRUE(client.Startup(2, 0));
    ASSERT_NE(PortOf(server), 0);
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), nullptr, 0));
    PeerPump pump{&server, &client};
    Received accepted, incoming;
    ASSERT_TRUE(pump.WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED, &accepted));
    ASSERT_TRUE(pump.WaitFor(server, ID_NEW_INCOMING_CONNECTION, &incoming));
    EXPECT_TRUE(accepted.address == Loopback(PortOf(server)));
    EXPECT_TRUE(accepted.guid == server.GetMyGUID());
    EXPECT_TRUE(incoming.guid == client.GetMyGUID());
    EXPECT_TRUE(client.IsConnected(accepted.address));
    EXPECT_TRUE(server.IsConnected(incoming.address));
    EXPECT_TRUE(client.GetExternalID(accepted.address) == incoming.address);
    EXPECT_TRUE(server.GetGuidFromSystemAddress(incoming.address) == client.GetMyGUID());
    EXPECT_EQ(server.NumberOfConnections(), 1u);

    // Reliable ordered traffic on channel 0 arrives in order and unchanged.
    for (uint8_t i = 0; i < 5; ++i)
    {
        const uint8_t message[3] = {200, i, 0xAB};
        ASSERT_TRUE(client.Send(message, 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0, accepted.address, false));
    }
    for (uint8_t i = 0; i < 5; ++i)
    {
        Received r;
        ASSERT_TRUE(pump.WaitFor(server, 200, &r));
        EXPECT_EQ(r.data, (std::vector<uint8_t>{200, i, 0xAB}));
    }
    EXPECT_GE(client.GetLastPing(accepted.address), 0);
    EXPECT_EQ(client.GetLastPing(Loopback(1)), -1);
}

struct RefusalCase
{
    const char* name;
    const char* serverPassword;
    const char* clientPassword;
    unsigned maximumIncoming;
    uint8_t expected;
};

TEST(NetworkPeer, RefusedConnectionsReportTheReason)
{
    const RefusalCase cases[] = {
        {"wrong password", "secret", "guess", 4, ID_INVALID_PASSWORD},
        {"missing password", "secret", "", 4, ID_INVALID_PASSWORD},
        {"no incoming connections", "", "", 0, ID_NO_FREE_INCOMING_CONNECTIONS},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkPeer server, client;
        ASSERT_TRUE(server.Startup(4, 0));
        server.SetMaximumIncomingConnections(c.maximumIncoming);
        server.SetIncomingPassword(c.serverPassword, strlen(c.serverPassword));
        ASSERT_TRUE(client.Startup(2, 0));
        ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), c.clientPassword, strlen(c.clientPassword)));
        PeerPump pump{&server, &client};
        ASSERT_TRUE(pump.WaitFor(client, c.expected));
        EXPECT_FALSE(client.IsConnected(Loopback(PortOf(server))));
        for (const Received& r : pump.Other())
                EXPECT_NE(r.id, ID_NEW_INCOMING_CONNECTION);
    }
}

TEST(NetworkPeer, FullServerAndDuplicateConnection)
{
    NetworkPeer server, first, second;
    ASSERT_TRUE(server.Startup(1, 0));
    server.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(first.Startup(2, 0));
    ASSERT_TRUE(second.Startup(2, 0));
    PeerPump pump{&server, &first, &second};
    ASSERT_TRUE(first.Connect("127.0.0.1", PortOf(server), "", 0));
    ASSERT_TRUE(pump.WaitFor(first, ID_CONNECTION_REQUEST_ACCEPTED));
    // A client speaks after its handshake (one that never does gives its room to a newcomer).
    const uint8_t hello[] = {kFirstUserMessage};
    ASSERT_TRUE(first.Send(hello, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false));
    ASSERT_TRUE(pump.WaitFor(server, kFirstUserMessage));
    // The same peer again: the server knows its GUID.
    ASSERT_TRUE(first.Connect("127.0.0.1", PortOf(server), "", 0));
    EXPECT_TRUE(pump.WaitFor(first, ID_ALREADY_CONNECTED));
    ASSERT_TRUE(second.Connect("127.0.0.1", PortOf(server), "", 0));
    EXPECT_TRUE(pump.WaitFor(second, ID_NO_FREE_INCOMING_CONNECTIONS));
    EXPECT_TRUE(first.IsConnected(Loopback(PortOf(server))));
    EXPECT_EQ(server.NumberOfConnections(), 1u);
}

// Connections that finished the handshake but have not spoken take no place: a client keeps its
// connection while newer silent ones arrive before its first message, and of two silent ones
// that speak on a server with one place the second is dropped (the server hears it was lost).
TEST(NetworkPeer, OnlyConnectionsThatSpokeTakeThePlaces)
{
    NetworkPeer server, client, late, silent[4];
    ASSERT_TRUE(server.Startup(1, 0));
    server.SetMaximumIncomingConnections(1);
    for (NetworkPeer* peer : {&client, &late, &silent[0], &silent[1], &silent[2], &silent[3]})
        ASSERT_TRUE(peer->Startup(1, 0));
    PeerPump pump{&server, &client, &late, &silent[0], &silent[1], &silent[2], &silent[3]};
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), "", 0));
    ASSERT_TRUE(pump.WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED));
    for (NetworkPeer& peer : silent)
    {
        ASSERT_TRUE(peer.Connect("127.0.0.1", PortOf(server), "", 0));
        ASSERT_TRUE(pump.WaitFor(peer, ID_CONNECTION_REQUEST_ACCEPTED));
    }
    const uint8_t hello[] = {kFirstUserMessage};
    ASSERT_TRUE(client.Send(hello, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false));
    Received got;
    ASSERT_TRUE(pump.WaitFor(server, kFirstUserMessage, &got));
    EXPECT_TRUE(got.guid == client.GetMyGUID());
    EXPECT_TRUE(client.IsConnected(Loopback(PortOf(server))));

    // The place is taken: a newcomer is refused at its handshake.
    ASSERT_TRUE(late.Connect("127.0.0.1", PortOf(server), "", 0));
    EXPECT_TRUE(pump.WaitFor(late, ID_NO_FREE_INCOMING_CONNECTIONS));
    // A silent one accepted before speaks after the place was taken: it is dropped, the client stays.
    ASSERT_TRUE(silent[3].Send(hello, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false));
    Received lost;
    ASSERT_TRUE(pump.WaitFor(server, ID_CONNECTION_LOST, &lost));
    EXPECT_TRUE(lost.guid == silent[3].GetMyGUID());
    EXPECT_TRUE(client.IsConnected(Loopback(PortOf(server))));
    for (const Received& r : pump.Other())
        EXPECT_FALSE(r.peer == &server && r.id == kFirstUserMessage) << "a message of the dropped one arrived";
}

// More clients than the default bound of half-open connections connect to a server with room
// for all of them at the same time, each speaking once it is accepted: every one joins and stays.
TEST(NetworkPeer, EveryClientOfAFullServerJoinsAtOnce)
{
    const int kClients = int(NetworkPeer::kDefaultMaximumHalfOpenConnections) + 16;
    NetworkPeer server;
    ASSERT_TRUE(server.Startup(unsigned(kClients), 0));
    server.SetMaximumIncomingConnections(unsigned(kClients));
    std::vector<std::unique_ptr<NetworkPeer>> clients(static_cast<size_t>(kClients));
    for (std::unique_ptr<NetworkPeer>& client : clients)
    {
        client.reset(new NetworkPeer);
        ASSERT_TRUE(client->Startup(1, 0));
    }
    for (std::unique_ptr<NetworkPeer>& client : clients)
        ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(server), "", 0));
    const uint8_t hello[] = {kFirstUserMessage};
    int accepted = 0, heard = 0, refused = 0;
    ASSERT_TRUE(PollUntil([&] { return heard == kClients || refused > 0; }, [&] {
        for (std::unique_ptr<NetworkPeer>& client : clients)
            while (Packet* packet = client->Receive())
            {
                if (packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
                {
                    ++accepted;
                    client->Send(hello, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false);
                }
                else
                    ++refused;
                client->DeallocatePacket(packet);
            }
        while (Packet* packet = server.Receive())
        {
            heard += packet->data[0] == kFirstUserMessage ? 1 : 0;
            server.DeallocatePacket(packet);
        }
        usleep(1000);
    }));
    EXPECT_EQ(0, refused) << "a client was refused or dropped";
    EXPECT_EQ(kClients, accepted);
    EXPECT_EQ(kClients, heard);
    for (std::unique_ptr<NetworkPeer>& client : clients)
        EXPECT_TRUE(client->IsConnected(Loopback(PortOf(server))));
}

TEST(NetworkPeer, NoAnswerReports15AfterEveryAttempt)
{
    const SilentSocket silent;
    ASSERT_NE(silent.Port(), 0);
    NetworkPeer client;
    ASSERT_TRUE(client.Startup(2, 0));
    const uint64_t start = NetworkPeer::GetTime();
    ASSERT_TRUE(client.Connect("127.0.0.1", silent.Port(), "", 0, 3, 100));
    EXPECT_TRUE(client.IsConnected(Loopback(silent.Port()), true));
    PeerPump pump{&client};
    Received failed;
    ASSERT_TRUE(pump.WaitFor(client, ID_CONNECTION_ATTEMPT_FAILED, &failed));
    EXPECT_GE(NetworkPeer::GetTime() - start, 300u);
    EXPECT_TRUE(failed.address == Loopback(silent.Port()));
    EXPECT_FALSE(client.IsConnected(failed.address, true));

    EXPECT_FALSE(client.Connect("no such host.invalid", 1, "", 0));
    NetworkPeer inactive;
    EXPECT_FALSE(inactive.Connect("127.0.0.1", 1, "", 0));
}

TEST(NetworkPeer, CloseReports19AndASilentPeer20)
{
    NetworkPeer server, client;
    ASSERT_TRUE(server.Startup(4, 0));
    server.SetMaximumIncomingConnections(4);
    ASSERT_TRUE(client.Startup(2, 0));
    PeerPump pump{&server, &client};
    Received incoming;

    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), "", 0));
    ASSERT_TRUE(pump.WaitFor(server, ID_NEW_INCOMING_CONNECTION, &incoming));
    server.CloseConnection(incoming.address, true);
    Received notice;
    ASSERT_TRUE(pump.WaitFor(client, ID_DISCONNECTION_NOTIFICATION, &notice));
    EXPECT_TRUE(notice.address == Loopback(PortOf(server)));

    // The client vanishes without a word: the server finds the connection lost. On a loaded
    // machine the client's connect deadline can pass before the server's answer is read; the
    // client then reports the attempt failed and connects again.
    int reply = -1;
    for (int attempt = 0; attempt < 5 && reply != ID_CONNECTION_REQUEST_ACCEPTED; ++attempt)
    {
        ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), "", 0));
        reply = pump.WaitForAny(client, {ID_CONNECTION_REQUEST_ACCEPTED, ID_CONNECTION_ATTEMPT_FAILED});
    }
    ASSERT_EQ(reply, ID_CONNECTION_REQUEST_ACCEPTED);
    ASSERT_TRUE(pump.WaitFor(server, ID_NEW_INCOMING_CONNECTION, &incoming));
    // Shortened for the standing connection only, so that the silent client is found lost soon: a
    // loaded machine holding this thread back while connections are set up loses none of them.
    server.SetTimeoutTime(3000);
    client.CloseConnection(Loopback(PortOf(server)), false);
    Received lost;
    ASSERT_TRUE(pump.WaitFor(server, ID_CONNECTION_LOST, &lost));
    EXPECT_TRUE(lost.address == incoming.address);
    EXPECT_EQ(server.NumberOfConnections(), 0u);
}

TEST(NetworkPeer, UnconnectedPingIsAnsweredWithoutConnections)
{
    NetworkPeer target, pinger;
    ASSERT_TRUE(target.Startup(0, 0));
    ASSERT_TRUE(pinger.Startup(2, 0));
    const uint64_t before = NetworkPeer::GetTime();
    ASSERT_TRUE(pinger.Ping("127.0.0.1", PortOf(target)));
    PeerPump pump{&target, &pinger};
    Received pong;
    ASSERT_TRUE(pump.WaitFor(pinger, ID_PONG, &pong));
    ASSERT_EQ(pong.data.size(), 9u);
    BitStream stream(pong.data.data(), pong.data.size());
    stream.IgnoreBytes(1);
    uint64_t sentAt = 0;
    ASSERT_TRUE(stream.ReadUInt64(sentAt));
    EXPECT_GE(sentAt, before);
    EXPECT_TRUE(pong.address == Loopback(PortOf(target)));
    EXPECT_TRUE(pong.guid == target.GetMyGUID());
}

TEST(NetworkPeer, MalformedDatagramsAreDropped)
{
    NetworkPeer target, pinger;
    ASSERT_TRUE(target.Startup(2, 0));
    target.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(pinger.Startup(2, 0));
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(PortOf(target));
    const uint8_t shortPing[5] = {0xF7, 'V', 'P', 'G', 1};
    const std::vector<uint8_t> longPing(4000, 0xF7);
    const uint8_t junk[3] = {0xFF, 0xFF, 0x01};
    sendto(raw, shortPing, sizeof(shortPing), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    sendto(raw, longPing.data(), longPing.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    sendto(raw, junk, sizeof(junk), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    close(raw);
    // The target still answers and accepts afterwards, and queued nothing for the junk.
    ASSERT_TRUE(pinger.Ping("127.0.0.1", PortOf(target)));
    ASSERT_TRUE(pinger.Connect("127.0.0.1", PortOf(target), "", 0));
    PeerPump pump{&target, &pinger};
    EXPECT_TRUE(pump.WaitFor(pinger, ID_PONG));
    EXPECT_TRUE(pump.WaitFor(target, ID_NEW_INCOMING_CONNECTION));
    for (const Received& r : pump.Other())
        EXPECT_TRUE(r.id == ID_CONNECTION_REQUEST_ACCEPTED) << int(r.id);
}

struct RPCLog
{
    std::vector<std::vector<uint8_t>> parameters;
    std::vector<uint64_t> timestamps;
    std::vector<SystemAddress> senders;
};

RPCLog* s_RPCLog = nullptr;

void RecordRPC(RPCParameters* parameters)
{
    const size_t bytes = (parameters->numberOfBitsOfData + 7) / 8;
    s_RPCLog->parameters.emplace_back(parameters->input, parameters->input + bytes);
    s_RPCLog->timestamps.push_back(parameters->remoteTimestamp);
    s_RPCLog->senders.push_back(parameters->sender);
}

TEST(NetworkPeer, RPCsByNameKeepTheirTimeStamp)
{
    RPCLog log;
    s_RPCLog = &log;
    NetworkPeer server, client;
    ASSERT_TRUE(server.Startup(4, 0));
    server.SetMaximumIncomingConnections(4);
    ASSERT_TRUE(client.Startup(2, 0));
    server.RegisterAsRemoteProcedureCall("Shout", &RecordRPC);
    PeerPump pump{&server, &client};
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), "", 0));
    ASSERT_TRUE(pump.WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED));

    BitStream parameters;
    parameters.WriteInt32(77);
    parameters.Write1();
    const uint64_t stamp = 0x123456789Aull;
    ASSERT_TRUE(client.RPC("Shout", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false, &stamp));
    Received call;
    ASSERT_TRUE(pump.WaitFor(server, ID_TIMESTAMP, &call));
    EXPECT_EQ(call.data[9], ID_RPC);
    uint64_t onWire = 0;
    for (int i = 1; i <= 8; ++i)
        onWire = (onWire << 8) | call.data[i];
    EXPECT_EQ(onWire, stamp);
    EXPECT_TRUE(server.HandleRPCPacket(call.data.data(), call.data.size(), call.address).empty());
    ASSERT_EQ(log.parameters.size(), 1u);
    EXPECT_EQ(log.parameters[0], (std::vector<uint8_t>{0, 0, 0, 77, 0x80}));
    EXPECT_EQ(log.timestamps[0], stamp);
    EXPECT_TRUE(log.senders[0] == call.address);

    // Without a time stamp, and with a relay header in front.
    ASSERT_TRUE(client.RPC("Shout", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false, nullptr));
    ASSERT_TRUE(pump.WaitFor(server, ID_RPC, &call));
    EXPECT_TRUE(server.HandleRPCPacket(call.data.data(), call.data.size(), call.address).empty());
    EXPECT_EQ(log.timestamps[1], 0u);
    RelayHeader relay;
    relay.kind = RelayHeader::kToClient;
    relay.receiver = SystemAddress("10.1.2.3", 4567);
    ASSERT_TRUE(client.RPC("Shout", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false, &stamp, &relay));
    ASSERT_TRUE(pump.WaitFor(server, RelayHeader::kToClient, &call));
    BitStream relayed(call.data.data(), call.data.size());
    relayed.IgnoreBytes(1);
    SystemAddress receiver;
    ASSERT_TRUE(receiver.Read(relayed));
    EXPECT_TRUE(receiver == relay.receiver);
    EXPECT_EQ(call.data[7], ID_TIMESTAMP);
    EXPECT_TRUE(server.HandleRPCPacket(call.data.data() + 7, call.data.size() - 7, receiver).empty());
    EXPECT_EQ(log.parameters.size(), 3u);

    // Unknown names and damaged packets give an error text and call nothing.
    ASSERT_TRUE(client.RPC("Whisper", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false, nullptr));
    ASSERT_TRUE(pump.WaitFor(server, ID_RPC, &call));
    EXPECT_FALSE(server.HandleRPCPacket(call.data.data(), call.data.size(), call.address).empty());
    const uint8_t claimsMore[] = {ID_RPC, 0, 1, 0, 0, 0, 0, 200};
    EXPECT_FALSE(server.HandleRPCPacket(claimsMore, sizeof(claimsMore), call.address).empty());
    const uint8_t shortStamp[] = {ID_TIMESTAMP, 1, 2};
    EXPECT_FALSE(server.HandleRPCPacket(shortStamp, sizeof(shortStamp), call.address).empty());
    EXPECT_EQ(log.parameters.size(), 3u);
    s_RPCLog = nullptr;
}
}

namespace NetworkPeerTests
{
// A flood of half-open connections from one process on 127.0.0.1: attempts that never finish the
// transport's handshake, ones that finish it and never send ours, and ones that finish ours and
// then say nothing. A real client still joins, and stays once it has spoken.
TEST(NetworkPeer, AFloodOfHalfOpenConnectionsLeavesRoomForAClient)
{
    NetworkPeer server;
    ASSERT_TRUE(server.Startup(4, 0));
    server.SetMaximumIncomingConnections(4);
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = PortOf(server);
    // Never serviced after its connects leave: the transport's handshake never finishes.
    const int kTransportAttempts = 600;
    ENetHost* mute = enet_host_create(nullptr, kTransportAttempts, 2, 0, 0);
    // Serviced, so the transport connects, but our handshake is never sent.
    const int kSilentTransport = 200;
    ENetHost* silent = enet_host_create(nullptr, kSilentTransport, 2, 0, 0);
    ASSERT_TRUE(mute != nullptr && silent != nullptr);
    // Finish our handshake and then send nothing.
    std::vector<std::unique_ptr<NetworkPeer>> quiet(24);
    for (std::unique_ptr<NetworkPeer>& peer : quiet)
    {
        peer.reset(new NetworkPeer);
        ASSERT_TRUE(peer->Startup(1, 0));
    }
    int sent = 0;
    const auto flood = [&] {
        for (int i = 0; i < 4 && sent < kTransportAttempts; ++i, ++sent)
        {
            enet_host_connect(mute, &address, 2, 0x56504E31u);
            if (sent % 3 == 0 && sent / 3 < kSilentTransport)
                enet_host_connect(silent, &address, 2, 0x56504E31u);
            if (sent % 25 == 0 && size_t(sent / 25) < quiet.size())
                quiet[size_t(sent / 25)]->Connect("127.0.0.1", PortOf(server), "", 0);
        }
        enet_host_flush(mute);
        ENetEvent event;
        while (enet_host_service(silent, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        for (std::unique_ptr<NetworkPeer>& peer : quiet)
            while (Packet* packet = peer->Receive())
                peer->DeallocatePacket(packet);
        while (Packet* packet = server.Receive())
            server.DeallocatePacket(packet);
        usleep(1000);
    };
    // The flood fills the server first.
    ASSERT_TRUE(PollUntil([&] { return sent >= kTransportAttempts / 3; }, flood));

    NetworkPeer client;
    ASSERT_TRUE(client.Startup(2, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), "", 0));
    bool accepted = false, refused = false;
    ASSERT_TRUE(PollUntil([&] { return accepted || refused; }, [&] {
        flood();
        while (Packet* packet = client.Receive())
        {
            accepted = accepted || packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED;
            refused = refused || packet->data[0] != ID_CONNECTION_REQUEST_ACCEPTED;
            client.DeallocatePacket(packet);
        }
    }));
    ASSERT_TRUE(accepted) << "the client was refused during the flood";
    const uint8_t hello[] = {kFirstUserMessage};
    ASSERT_TRUE(client.Send(hello, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Loopback(PortOf(server)), false));
    // The rest of the flood does not push it out.
    ASSERT_TRUE(PollUntil([&] { return sent >= kTransportAttempts; }, [&] {
        flood();
        while (Packet* packet = client.Receive())
            client.DeallocatePacket(packet);
    }));
    EXPECT_TRUE(client.IsConnected(Loopback(PortOf(server))));
    enet_host_destroy(mute);
    enet_host_destroy(silent);
}
}  // namespace NetworkPeerTests
