// The master-server, connection-tester and facilitator stand-ins as processes on 127.0.0.1 (ports
// the system picks), used by this player's own interfaces: a host registers, is listed and
// leaves; the tester answers the NAT type it was given and reaches a public server's game port; a
// client reaches a server known only by its GUID through NAT punch-through.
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
bool StandInPublic() { return true; }
bool StandInNotPublic() { return false; }
}  // namespace

class NetworkStandInsTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Manager = &Make(1);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
    }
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
    void UpdateManager(NetworkManager& manager) override
    {
        manager.NetworkUpdate();
        if (m_Interface != nullptr)
            m_Interface->NetworkUpdate();
    }

    NetworkManager* m_Manager = nullptr;
    MasterServerInterface* m_Interface = nullptr;
};

TEST_F(NetworkStandInsTest, AHostRegisteredWithTheMasterServerIsListedUntilItLeaves)
{
    StandInProcess masterServer(VORNA_MASTER_SERVER_STAND_IN);
    ASSERT_NE(masterServer.GetPort(), 0) << masterServer.Output();
    m_Interface = CreateObjectFromCode<MasterServerInterface>();
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Interface);
    m_Interface->SetIPAddress("127.0.0.1");
    m_Interface->SetPort(masterServer.GetPort());

    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Interface->RegisterHost("vorna-stand-in", "Arena", "hello");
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
    EXPECT_EQ(hosts[0].connectedPlayers, 1);
    EXPECT_EQ(hosts[0].playerLimit, 5);
    EXPECT_EQ(hosts[0].port, m_Manager->GetLocalPort());
    EXPECT_EQ(hosts[0].guid, m_Manager->GetPeer().GetMyGUID().ToString());
    ASSERT_EQ(hosts[0].IP.size(), size_t(addressCount));
    EXPECT_STREQ(hosts[0].IP[0].c_str(), addresses);

    // Unregistered, the host leaves the list (queried until the removal has arrived).
    m_Interface->UnregisterHost();
    int replies = Count("OnMasterServerEvent", kHostListReceived);
    m_Interface->QueryHostList("vorna-stand-in");
    ASSERT_TRUE(UpdateUntil([&] {
        const int received = Count("OnMasterServerEvent", kHostListReceived);
        if (received == replies)
            return false;
        replies = received;
        if (m_Interface->GetHostList().empty())
            return true;
        m_Interface->QueryHostList("vorna-stand-in");
        return false;
    }));
}

TEST_F(NetworkStandInsTest, TheConnectionTesterAnswersItsNATTypeAndReachesAPublicServersPort)
{
    StandInProcess tester(VORNA_CONNECTION_TESTER_STAND_IN, {"-nattype", "3"});
    ASSERT_NE(tester.GetPort(), 0) << tester.Output();
    m_Manager->SetConnectionTesterAddress(SystemAddress("127.0.0.1", tester.GetPort()));
    m_Manager->GetConnectionTester()->SetPublicAddressTest(&StandInNotPublic);
    EXPECT_EQ(m_Manager->TestConnection(false, false), kConnTestUndetermined);
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetConnectionTestStatus() != kConnTestUndetermined; }));
    EXPECT_EQ(m_Manager->GetConnectionTestStatus(), kLimitedNATPunchthroughPortRestricted);

    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Manager->GetConnectionTester()->SetPublicAddressTest(&StandInPublic);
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
    ASSERT_TRUE(UpdateUntil([&] { return m_Manager->GetPeer().IsConnected(facilitatorAddress); }));

    NetworkManager& client = Make(1);
    client.StoreFacilitatorAddress(facilitatorAddress);
    LogCapture log;
    // A GUID nobody has: the facilitator says so.
    ASSERT_EQ(client.ConnectToGUID("12345", 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnFailedToConnect", ID_NAT_TARGET_NOT_CONNECTED) == 1; }));
    EXPECT_TRUE(log.Contains("NAT target 12345 not connected to NAT facilitator"));

    ASSERT_EQ(client.ConnectToGUID(m_Manager->GetPeer().GetMyGUID().ToString(), 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return client.IsClient() && Count("OnPlayerConnected", 1) == 1; }));
    EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:"));
    EXPECT_TRUE(log.Contains("Successfully accepted NAT punchthrough connection from 127.0.0.1:"));
    EXPECT_EQ(client.GetServerAddress(), SystemAddress("127.0.0.1", m_Manager->GetLocalPort()));
}
}  // namespace NetworkManagerTests
