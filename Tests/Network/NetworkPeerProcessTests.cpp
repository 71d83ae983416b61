// A server in a network namespace of its own and a scripted peer in a second process (this test
// program run again inside the namespace): the peer joins as a player, then forges what it may not
// say (relayed packets and proxy replies from a peer that is not the proxy, a player init to the
// server, a removal of every player's buffered calls, a second init, cut packets), throws raw
// datagrams at the socket, and holds every free connection slot with connections that never
// finish their handshake. The server drops all of it, frees the held slots, and finds the player
// lost once the second process is killed.
#include <gtest/gtest.h>
#include <enet/enet.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Network/NetworkManagerFixture.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/NetworkNamespace.h"
#include "Tests/Utilities/PollUntil.h"

namespace NetworkManagerTests
{
namespace
{
// The data word every connect of the peer layer carries (its protocol and version).
constexpr enet_uint32 kForgerProtocolWord = 0x56504E31u;
constexpr uint8_t kForgerMarker = 203;

// Drains the peer into a list of first bytes.
void ForgerDrain(NetworkPeer& peer, std::vector<uint8_t>& ids)
{
    while (Packet* packet = peer.Receive())
    {
        ids.push_back(packet->data[0]);
        peer.DeallocatePacket(packet);
    }
}

bool ForgerGot(const std::vector<uint8_t>& ids, uint8_t id)
{
    for (uint8_t got : ids)
        if (got == id)
            return true;
    return false;
}

void ForgerSend(NetworkPeer& peer, SystemAddress to, const std::vector<uint8_t>& bytes)
{
    peer.Send(bytes.data(), bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}
}  // namespace

// The second process: runs only when the namespace test starts it.
TEST(NetworkForger, ForgesPacketsAndHoldsSlotsForTheServerThatStartedIt)
{
    const char* port = std::getenv("VORNA_FORGE_SERVER_PORT");
    const char* report = std::getenv("VORNA_FORGE_REPORT_FD");
    const char* held = std::getenv("VORNA_FORGE_HELD_SLOTS");
    if (port == nullptr || report == nullptr || held == nullptr)
        GTEST_SKIP() << "started by ForgedPacketsFromASecondProcessInsideANamespaceAreDropped";
    const SystemAddress server("127.0.0.1", uint16_t(std::atoi(port)));
    const int reportFd = std::atoi(report);
    const int heldSlots = std::atoi(held);

    NetworkPeer peer;
    ASSERT_TRUE(peer.Startup(2, 0));
    std::vector<uint8_t> ids;
    ASSERT_TRUE(peer.Connect("127.0.0.1", server.port, "", 0));
    ASSERT_TRUE(PollUntil([&] { return ForgerGot(ids, ID_CONNECTION_REQUEST_ACCEPTED); }, [&] { ForgerDrain(peer, ids); }));
    ForgerSend(peer, server, {kServerInit, 0, 0, 0, 1});
    ASSERT_TRUE(PollUntil([&] { return ForgerGot(ids, kClientInit); }, [&] { ForgerDrain(peer, ids); }));

    // Relayed packets speaking for another player, and a proxy's relay port, from a non-proxy.
    BitStream relayed;
    relayed.WriteUInt8(kRelayedPacket);
    SystemAddress("10.0.0.9", 999).Write(relayed);
    relayed.WriteUInt8(kServerInit);
    relayed.WriteInt32(1);
    peer.Send(relayed, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
    ForgerSend(peer, server, {kProxyInit, 0, 0, 0, 1, 0x13, 0x88});
    // A player init to the server, a removal of every player's calls, a second init.
    ForgerSend(peer, server, {kClientInit, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 9});
    BitStream removal;
    removal.WriteUInt8(kRemoveRPCs);
    removal.WriteInt32(-1);
    NetworkViewID::GetUnassignedViewID().Write(removal);
    removal.WriteUInt32(0xFFFFFFFFu);
    peer.Send(removal, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
    ForgerSend(peer, server, {kServerInit, 0, 0, 0, 1});
    // Cut packets: a removal, a relayed header, a time stamp.
    ForgerSend(peer, server, {kRemoveRPCs, 0xFF, 0xFF});
    ForgerSend(peer, server, {kRelayedPacket, 1, 2});
    ForgerSend(peer, server, {ID_TIMESTAMP, 0, 0, 0});

    // Raw datagrams at the socket: empty, one byte, junk, a cut unconnected ping, one far too long.
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.port);
    const std::vector<std::vector<uint8_t>> datagrams = {
        {}, {0x80}, {0xFF, 0xFF, 0x01, 0x02}, {0xF7, 'V', 'P', 'G', 1, 0}, std::vector<uint8_t>(60000, 0xA5)};
    for (const std::vector<uint8_t>& datagram : datagrams)
        sendto(raw, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    close(raw);
    ForgerSend(peer, server, {kForgerMarker});

    // Connections that finish at the transport level and then never say who they are.
    ENetHost* holder = enet_host_create(nullptr, size_t(heldSlots), 2, 0, 0);
    ASSERT_NE(holder, nullptr);
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = server.port;
    for (int i = 0; i < heldSlots; ++i)
        ASSERT_NE(enet_host_connect(holder, &address, 2, kForgerProtocolWord), nullptr);
    int connected = 0;
    ENetEvent event;
    ASSERT_TRUE(PollUntil([&] { return connected == heldSlots; }, [&] {
        ForgerDrain(peer, ids);
        while (enet_host_service(holder, &event, 1) > 0)
            connected += event.type == ENET_EVENT_TYPE_CONNECT ? 1 : 0;
    }));
    ASSERT_EQ(write(reportFd, "H", 1), 1);
    // Answers the transport until the server's process kills this one.
    for (;;)
    {
        ForgerDrain(peer, ids);
        enet_host_service(holder, &event, 1);
    }
}

TEST_F(NetworkManagerTest, ForgedPacketsFromASecondProcessInsideANamespaceAreDropped)
{
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(results[0]);
        EnterNetworkNamespaceOrExit("ip link set lo up");
        std::string failures;
        const auto check = [&](bool ok, const char* what) {
            if (!ok)
                failures += std::string(what) + "\n";
        };
        LogCapture log;
        NetworkManager& server = Make();
        // One player: the peer's transport has 1 + 2 + 4 spare slots, the forger holds all but one.
        if (server.InitializeServer(1, 0, false) != 0)
            _exit(2);
        server.GetPeer().SetTimeoutTime(2000);
        server.SetUseProxy(true);
        server.SetProxyAddress(SystemAddress("127.0.0.1", 1));
        BitStream parameters;
        parameters.WriteInt32(1);
        server.AddRPC("Server", 0, NetworkViewID::AllocatedID(1), 0, parameters);
        server.AddRPC("Own", 1, NetworkViewID::AllocatedID(60), 0, parameters);

        int report[2];
        if (pipe(report) != 0)
            _exit(3);
        const pid_t forger = fork();
        if (forger == 0)
        {
            close(report[0]);
            setenv("VORNA_FORGE_SERVER_PORT", std::to_string(server.GetLocalPort()).c_str(), 1);
            setenv("VORNA_FORGE_REPORT_FD", std::to_string(report[1]).c_str(), 1);
            setenv("VORNA_FORGE_HELD_SLOTS", "6", 1);
            execl("/proc/self/exe", "NetworkTests", "--gtest_filter=NetworkForger.*", "--gtest_brief=1",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(report[1]);
        fcntl(report[0], F_SETFL, O_NONBLOCK);
        bool holding = false;
        const bool forged = UpdateUntil([&] {
            char byte = 0;
            holding = holding || read(report[0], &byte, 1) == 1;
            int status = 0;
            return (holding && log.Contains("Unhandled message 203")) || waitpid(forger, &status, WNOHANG) == forger;
        });
        check(forged && holding, "the forger did not finish its packets and hold its slots");
        check(server.GetConnectionCount() == 1, "the forger is the one player");
        check(log.Contains("Relayed packet from 127.0.0.1"), "a relayed packet from a non-proxy was not refused");
        check(log.Contains("Proxy init from 127.0.0.1"), "a proxy reply from a non-proxy was not refused");
        check(server.GetPort(-2) == 0 && Count("OnServerInitialized", -2) == 0, "a forged relay port was taken");
        check(log.Contains("Player initialization from 127.0.0.1"), "a player init to the server was not refused");
        check(log.Contains("the player is already connected"), "a second init was not refused");
        check(server.GetRPCBuffer().size() == 1 && server.GetRPCBuffer().front().name == "Server",
              "the removal reached another player's calls");
        check(server.GetPeer().IsActive(), "the server stopped");

        // The held connections are dropped: a newcomer then gets a slot and hears "full".
        bool full = false;
        for (int attempt = 0; attempt < 3 && !full; ++attempt)
        {
            NetworkPeer& newcomer = MakePeer();
            newcomer.Connect("127.0.0.1", server.GetLocalPort(), "", 0);
            UpdateUntil([&] { return PeerGot(newcomer, ID_NO_FREE_INCOMING_CONNECTIONS) || PeerGot(newcomer, ID_CONNECTION_ATTEMPT_FAILED); });
            full = PeerGot(newcomer, ID_NO_FREE_INCOMING_CONNECTIONS);
        }
        check(full, "the connections that never finished their handshake kept their slots");

        kill(forger, SIGKILL);
        waitpid(forger, nullptr, 0);
        check(UpdateUntil([&] { return Count("OnPlayerDisconnected", 1) == 1; }), "the killed player was not found lost");
        check(server.GetConnectionCount() == 0, "the killed player is still listed");
        if (!failures.empty() && write(results[1], failures.data(), failures.size()) < 0)
            _exit(4);
        _exit(failures.empty() ? 0 : 1);
    }
    close(results[1]);
    std::string failures;
    char buffer[256];
    for (ssize_t got; (got = read(results[0], buffer, sizeof buffer)) > 0;)
        failures.append(buffer, size_t(got));
    close(results[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (NoNetworkNamespace(WEXITSTATUS(status)))
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(failures, "");
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace NetworkManagerTests
