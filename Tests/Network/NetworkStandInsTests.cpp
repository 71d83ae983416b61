// The master-server, connection-tester, facilitator and proxy stand-ins as processes on 127.0.0.1
// (ports the system picks), used by this player's own interfaces: a host registers, is listed and
// leaves; the tester answers the NAT type it was given and reaches a public server's game port; a
// client reaches a server known only by its GUID through NAT punch-through; a proxied client
// joins a proxied server and their calls travel through the proxy.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Tests/Network/NetworkManagerFixture.h"
#include "Tests/Network/StandInProcess.h"
#include "Tests/Utilities/LogCapture.h"

namespace NetworkManagerTests
{
namespace
{
// SetPublicAddressTest takes a plain function, so these two fix the answer whatever addresses the
// machine really has.
bool StandInPublic() { return true; }
bool StandInNotPublic() { return false; }

// Calls that arrived through the proxy: the name, the sender as the receiving peer has it, and
// whether the receiver was a client already.
struct ProxiedCall
{
    // Held as a std::string of its own, so the record can be read after the call's RPCParameters
    // are gone.
    std::string name;
    SystemAddress sender;
    bool receiverWasClient;
};
// An RPC handler is a plain function with no context argument, so what it records has to live at
// file scope. The list outlasts a test, which is why the proxy test clears it before it registers
// the handler.
std::vector<ProxiedCall> s_ProxiedCalls;
// The one manager whose IsClient() is sampled, whichever peer ran the handler. While it is null,
// receiverWasClient is recorded as false.
NetworkManager* s_ProxiedCallReceiver = nullptr;

// The same handler serves the server under "Report" and the client under "Greet"; the recorded
// name tells the two apart. IsClient() is read here, during the call, because by the time a test
// looks at the record the client has finished joining either way.
void RecordProxiedCall(RPCParameters* parameters)
{
    s_ProxiedCalls.push_back({parameters->functionName, parameters->sender, s_ProxiedCallReceiver != nullptr && s_ProxiedCallReceiver->IsClient()});
}

int CountProxiedCalls(const char* name)
{
    int count = 0;
    for (const ProxiedCall& call : s_ProxiedCalls)
        count += call.name == name ? 1 : 0;
    return count;
}
}  // namespace

// Gives each test one network manager, placed in the manager context, and room for a master-server
// interface that a test creates only if it needs one. Further managers come from Make() inside the
// tests. Progress is made only while a test runs UpdateUntil, so each request is followed by a
// wait for its result.
class NetworkStandInsTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Manager = &Make(1);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
    }
    // A test that stops at a failed ASSERT still comes through here. Each context pointer is
    // cleared while its object still exists, so that no lookup through the context can return a
    // destroyed one. The base fixture goes last.
    void TearDown() override
    {
        if (m_Interface != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
            DestroySingleObject(m_Interface);
        }
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        NetworkManagerTest::TearDown();
    }
    // Updates the interface along with the manager, so that the same UpdateUntil loop also carries
    // the master-server traffic. Without it GetRowIdentifier() would stay at -1 and the
    // registration wait would run out.
    void UpdateManager(NetworkManager& manager) override
    {
        manager.NetworkUpdate();
        if (m_Interface != nullptr)
            m_Interface->NetworkUpdate();
    }

    NetworkManager* m_Manager = nullptr;
    MasterServerInterface* m_Interface = nullptr;
};

// Follows one row through its life: registration, a query that finds it, removal, then queries
// until the list comes back empty.
TEST_F(NetworkStandInsTest, AHostRegisteredWithTheMasterServerIsListedUntilItLeaves)
{
    StandInProcess masterServer(VORNA_MASTER_SERVER_STAND_IN);
    // Port 0 means the process gave no port to connect to; its output is then the only clue, so it
    // goes into the failure message.
    ASSERT_NE(masterServer.GetPort(), 0) << masterServer.Output();
    m_Interface = CreateObjectFromCode<MasterServerInterface>();
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Interface);
    m_Interface->SetIPAddress("127.0.0.1");
    m_Interface->SetPort(masterServer.GetPort());

    // Port 0 lets the system choose, so tests do not compete for a fixed port. The chosen one is
    // read back with GetLocalPort() and compared with the listed port below.
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Interface->RegisterHost("vorna-stand-in", "Arena", "hello");
    // The row identifier is -1 until the master server has answered the registration. Querying
    // earlier could give a list without this host.
    ASSERT_TRUE(UpdateUntil([&] { return m_Interface->GetRowIdentifier() != -1; }));
    EXPECT_EQ(Count("OnMasterServerEvent", kRegistrationSucceeded), 1);

    m_Interface->QueryHostList("vorna-stand-in");
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnMasterServerEvent", kHostListReceived) == 1; }));
    const MasterServerInterface::HostList hosts = m_Interface->GetHostList();
    char addresses[kIPAddressBlockBytes];
    const int addressCount = GetIPAddresses(addresses);
    if (addressCount == 0)
    {
        // A host without addresses is not listed (its row has no address block).
        EXPECT_TRUE(hosts.empty());
        return;
    }
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_STREQ(hosts[0].gameType.c_str(), "vorna-stand-in");
    EXPECT_STREQ(hosts[0].gameName.c_str(), "Arena");
    EXPECT_STREQ(hosts[0].comment.c_str(), "hello");
    // The host counts as a player itself: with no client connected the list shows 1, and the 4
    // connections passed to InitializeServer become a limit of 5.
    EXPECT_EQ(hosts[0].connectedPlayers, 1);
    EXPECT_EQ(hosts[0].playerLimit, 5);
    EXPECT_EQ(hosts[0].port, m_Manager->GetLocalPort());
    EXPECT_EQ(hosts[0].guid, m_Manager->GetPeer().GetMyGUID().ToString());
    ASSERT_EQ(hosts[0].IP.size(), size_t(addressCount));
    // The block starts with its first entry as a terminated string, so the array itself can be
    // compared with the first listed address.
    EXPECT_STREQ(hosts[0].IP[0].c_str(), addresses);

    // Unregistered, the host leaves the list (queried until the removal has arrived).
    m_Interface->UnregisterHost();
    // Taken before the new query, so that its reply shows as a higher count. With one reply so far
    // this is 1, and the wait below reacts when the count reaches 2.
    int replies = Count("OnMasterServerEvent", kHostListReceived);
    m_Interface->QueryHostList("vorna-stand-in");
    ASSERT_TRUE(UpdateUntil([&] {
        const int received = Count("OnMasterServerEvent", kHostListReceived);
        // No new reply yet, so no new query either: a fresh one goes out only after the last was
        // answered, which keeps the updates from flooding the master server.
        if (received == replies)
            return false;
        replies = received;
        if (m_Interface->GetHostList().empty())
            return true;
        m_Interface->QueryHostList("vorna-stand-in");
        return false;
    }));
}

// Runs the tester twice on one manager: first as a machine without a public address, where the NAT
// type is the answer, then as a public one, where the answer depends on the game port being
// reached.
TEST_F(NetworkStandInsTest, TheConnectionTesterAnswersItsNATTypeAndReachesAPublicServersPort)
{
    StandInProcess tester(VORNA_CONNECTION_TESTER_STAND_IN, {"-nattype", "3"});
    ASSERT_NE(tester.GetPort(), 0) << tester.Output();
    m_Manager->SetConnectionTesterAddress(SystemAddress("127.0.0.1", tester.GetPort()));
    m_Manager->GetConnectionTester()->SetPublicAddressTest(&StandInNotPublic);
    // TestConnection only starts the test; undetermined means still running, and the result
    // appears in the status during later updates.
    EXPECT_EQ(m_Manager->TestConnection(false, false), kConnTestUndetermined);
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetConnectionTestStatus() != kConnTestUndetermined; }));
    EXPECT_EQ(m_Manager->GetConnectionTestStatus(), kLimitedNATPunchthroughPortRestricted);

    // The second round needs a listening server, since the tester connects to its game port.
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Manager->GetConnectionTester()->SetPublicAddressTest(&StandInPublic);
    // The status still holds the first round's result. Passing true starts a new test all the
    // same, which the undetermined return value confirms; otherwise the wait below could end on
    // the old answer.
    EXPECT_EQ(m_Manager->TestConnection(false, true), kConnTestUndetermined);
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetConnectionTestStatus() != kConnTestUndetermined; }));
    EXPECT_EQ(m_Manager->GetConnectionTestStatus(), kPublicIPIsConnectable);
}
TEST_F(NetworkStandInsTest, AClientPunchesThroughToAServerKnownByItsGUID)
{
    StandInProcess facilitator(VORNA_FACILITATOR_STAND_IN);
    ASSERT_NE(facilitator.GetPort(), 0) << facilitator.Output();
    const SystemAddress facilitatorAddress("127.0.0.1", facilitator.GetPort());
    m_Manager->StoreFacilitatorAddress(facilitatorAddress);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, true), 0);
    // The facilitator can only introduce peers that are connected to it, so the server must have
    // arrived there before a client asks for its GUID.
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetPeer().IsConnected(facilitatorAddress); }));

    NetworkManager& client = Make(1);
    client.StoreFacilitatorAddress(facilitatorAddress);
    LogCapture log;
    // A GUID nobody has: the facilitator says so.
    ASSERT_EQ(client.ConnectToGUID("12345", 0, ""), 0);
    // ConnectToGUID returned 0 even for this unknown GUID: the refusal comes later, as an event.
    // The same client is used again below, so a failed attempt must leave it able to connect.
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnFailedToConnect", ID_NAT_TARGET_NOT_CONNECTED) == 1; }));
    EXPECT_TRUE(log.Contains("NAT target 12345 not connected to NAT facilitator"));

    ASSERT_EQ(client.ConnectToGUID(m_Manager->GetPeer().GetMyGUID().ToString(), 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return client.IsClient() && Count("OnPlayerConnected", 1) == 1; }));
    EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:"));
    EXPECT_TRUE(log.Contains("Successfully accepted NAT punchthrough connection from 127.0.0.1:"));
    // After the punch-through the client talks to the server's game port directly, so its server
    // address is not the facilitator's.
    EXPECT_EQ(client.GetServerAddress(), SystemAddress("127.0.0.1", m_Manager->GetLocalPort()));
}

// Covers the proxied path from start to end. The order matters: the server takes the relay port,
// then a second server and a client with no password are turned away, and only then does the real
// client join, call and leave.
TEST_F(NetworkStandInsTest, ThroughTheProxyAClientJoinsAServerAndTheirCallsAreRelayed)
{
    // One relay port, starting at 47100: the first server gets 47100 and nothing is left for the
    // second.
    StandInProcess proxy(VORNA_PROXY_STAND_IN, {"-relayports", "1", "-firstrelayport", "47100", "-password", "relay"});
    ASSERT_NE(proxy.GetPort(), 0) << proxy.Output();
    const SystemAddress proxyAddress("127.0.0.1", proxy.GetPort());
    s_ProxiedCalls.clear();
    LogCapture log;
    NetworkManager& server = *m_Manager;
    server.SetUseProxy(true);
    server.SetProxyAddress(proxyAddress);
    server.SetProxyPassword("relay");
    server.RegisterRPC("Report", &RecordProxiedCall);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    // A proxied server is ready when the event carries -2, not the 0 of a direct one, which must
    // not appear at all.
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnServerInitialized", -2) == 1; })) << proxy.Output();
    EXPECT_EQ(server.GetPort(-2), 47100);
    EXPECT_EQ(Count("OnServerInitialized", 0), 0);
    // Buffered before anyone joined: the proxied client gets it after its init.
    BitStream parameters;
    parameters.WriteInt32(5);
    server.PerformRPC("Greet", 6, parameters, NetworkViewID::AllocatedID(3), 0);

    // The only relay port is taken: a second server hears -1.
    NetworkManager& second = Make();
    second.SetUseProxy(true);
    second.SetProxyAddress(proxyAddress);
    second.SetProxyPassword("relay");
    ASSERT_EQ(second.InitializeServer(4, 0, false), 0);
    // A client with the wrong proxy password is refused by the proxy.
    NetworkManager& refused = Make();
    refused.SetUseProxy(true);
    refused.SetProxyAddress(proxyAddress);
    ASSERT_EQ(refused.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
    // Count looks at the messages of all managers together, so both refusals can be awaited at
    // once, in whichever order they arrive.
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnServerInitialized", -1) == 1 && Count("OnFailedToConnect", ID_INVALID_PASSWORD) == 1; }));
    EXPECT_TRUE(log.Contains("The proxy server is using a password and has refused our connection because we did not set it correctly."));

    NetworkManager& client = Make(1);
    client.SetUseProxy(true);
    client.SetProxyAddress(proxyAddress);
    client.SetProxyPassword("relay");
    client.RegisterRPC("Greet", &RecordProxiedCall);
    // Set before Connect, because the buffered "Greet" may arrive in the same update that
    // completes the join.
    s_ProxiedCallReceiver = &client;
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return client.IsClient() && Count("OnPlayerConnected", 1) == 1 && CountProxiedCalls("Greet") == 1; }));
    EXPECT_TRUE(log.Contains("relayed through proxy"));
    EXPECT_EQ(Count("OnConnectedToServer", 0), 1);
    EXPECT_EQ(client.GetPlayerID(), 1);
    // The two ends see different addresses: to the client the server is the proxy, while the
    // server's player entry holds the client's own address and is marked as relayed.
    EXPECT_TRUE(client.GetServerAddress() == proxyAddress);
    const PlayerTable* entry = server.GetPlayerEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->relayed);
    const SystemAddress clientAddress("127.0.0.1", client.GetLocalPort());
    EXPECT_TRUE(entry->playerAddress == clientAddress) << entry->playerAddress.ToString().c_str();
    EXPECT_TRUE(s_ProxiedCalls[0].receiverWasClient) << "the buffered call came after the player init";
    EXPECT_TRUE(s_ProxiedCalls[0].sender == proxyAddress);

    // The client's call to the server arrives as the client's own.
    client.PerformRPC("Report", 0, parameters, NetworkViewID::AllocatedID(60), 0);
    ASSERT_TRUE(UpdateUntil([&] { return CountProxiedCalls("Report") == 1; }));
    EXPECT_TRUE(s_ProxiedCalls.back().sender == clientAddress);

    // The client leaves: the proxy tells the server.
    client.Disconnect(200, true);
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnPlayerDisconnected", 1) == 1; }));
    EXPECT_EQ(server.GetConnectionCount(), 0);
    s_ProxiedCallReceiver = nullptr;
}
}  // namespace NetworkManagerTests

namespace NetworkManagerTests
{
// Here the proxy has no password and the server does, so a refusal has to travel from the server
// back through the relay.
TEST_F(NetworkStandInsTest, APasswordProtectedServerBehindTheProxyRefusesTheWrongPassword)
{
    StandInProcess proxy(VORNA_PROXY_STAND_IN, {"-relayports", "1", "-firstrelayport", "47110"});
    ASSERT_NE(proxy.GetPort(), 0) << proxy.Output();
    const SystemAddress proxyAddress("127.0.0.1", proxy.GetPort());
    LogCapture log;
    NetworkManager& server = *m_Manager;
    server.SetUseProxy(true);
    server.SetProxyAddress(proxyAddress);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    server.SetIncomingPassword("sesame");
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnServerInitialized", -2) == 1; })) << proxy.Output();

    struct Attempt
    {
        const char* password;
        bool admitted;
    };
    // The admitted attempt comes last: that client stays connected, and the refused ones expect a
    // connection count of 0.
    for (const Attempt& attempt : {Attempt{"", false}, Attempt{"guess", false}, Attempt{"sesame", true}})
    {
        SCOPED_TRACE(attempt.password);
        log.Clear();
        // Each attempt waits for a count of exactly 1. With the first refusal still in the list,
        // the second wait would end at once without a refusal of its own.
        s_Messages.clear();
        NetworkManager& client = Make();
        client.SetUseProxy(true);
        client.SetProxyAddress(proxyAddress);
        ASSERT_EQ(client.Connect("127.0.0.1", server.GetLocalPort(), 0, attempt.password), 0);
        if (attempt.admitted)
        {
            ASSERT_TRUE(UpdateUntil([&] { return client.IsClient() && Count("OnPlayerConnected", 1) == 1; }));
            EXPECT_EQ(server.GetConnectionCount(), 1);
            continue;
        }
        ASSERT_TRUE(UpdateUntil([&] { return Count("OnFailedToConnect", ID_INVALID_PASSWORD) == 1; })) << proxy.Output();
        // Both kinds of refusal raise ID_INVALID_PASSWORD; only this text shows that the server
        // refused and not the proxy.
        EXPECT_TRUE(log.Contains("The remote system is using a password and has refused our connection because we did not set the correct password."));
        EXPECT_FALSE(client.IsClient());
        EXPECT_EQ(server.GetConnectionCount(), 0);
        EXPECT_EQ(Count("OnPlayerConnected", 1), 0);
    }
}
}  // namespace NetworkManagerTests
