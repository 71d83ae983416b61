// The connection tester against a service scripted by the test on 127.0.0.1: the public-address
// test (no server, a blocked port, the service reaching the game port), the NAT type results, a
// kept result, and the time-out on a fake clock.
#include <gtest/gtest.h>
#include <ctime>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Network/NetworkManagerFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace NetworkManagerTests
{
namespace
{
std::time_t s_FakeNow = 1000000;
std::time_t FakeNow() { return s_FakeNow; }
bool Public() { return true; }
bool NotPublic() { return false; }
}  // namespace

class ConnectionTesterTest : public NetworkManagerTest
{
protected:
    // A manager whose tester asks the scripted service, with the given public-address verdict.
    NetworkManager& MakeTested(bool (*havePublicAddress)())
    {
        NetworkManager& manager = Make();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
        m_Service = &MakePeer(4);
        manager.SetConnectionTesterAddress(SystemAddress("127.0.0.1", m_Service->GetInternalID().port));
        ConnectionTester* tester = manager.GetConnectionTester();
        tester->SetPublicAddressTest(havePublicAddress);
        tester->SetClock(&FakeNow);
        return manager;
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        NetworkManagerTest::TearDown();
    }
    // Runs the updates until the manager's status is a result; the service answers the request
    // with the given bytes (none: it stays silent).
    bool UntilResult(NetworkManager& manager, uint8_t request, std::vector<uint8_t> answer)
    {
        bool answered = false;
        const size_t seen = m_PeerPackets.size();
        return UpdateUntil([&] {
            for (size_t i = seen; !answered && i < m_PeerPackets.size(); ++i)
                if (m_PeerPackets[i].peer == m_Service && !m_PeerPackets[i].data.empty() && m_PeerPackets[i].data[0] == request)
                {
                    if (!answer.empty())
                        m_Service->Send(answer.data(), answer.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_PeerPackets[i].from, false);
                    answered = true;
                }
            return manager.GetConnectionTestStatus() != kConnTestUndetermined;
        });
    }

    NetworkPeer* m_Service = nullptr;
};

TEST_F(ConnectionTesterTest, APublicAddressWithoutAServerGives4AtOnce)
{
    NetworkManager& manager = MakeTested(&Public);
    EXPECT_EQ(manager.TestConnection(false, false), kPublicIPNoServerStarted);
    EXPECT_FALSE(manager.GetConnectionTester()->GetPeer().IsActive());
    // The result stays until a forced test.
    EXPECT_EQ(manager.TestConnection(true, false), kPublicIPNoServerStarted);
}

TEST_F(ConnectionTesterTest, APublicServerIsBlockedOrReachedOnItsPort)
{
    NetworkManager& manager = MakeTested(&Public);
    ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestUndetermined);
    ASSERT_TRUE(UntilResult(manager, ConnectionTester::kConnTestRequestPortTest, {ConnectionTester::kConnTestPortBlocked}));
    EXPECT_EQ(manager.GetConnectionTestStatus(), kPublicIPPortBlocked);
    // The request named the game port.
    std::vector<uint8_t> request;
    ASSERT_TRUE(PeerGot(*m_Service, ConnectionTester::kConnTestRequestPortTest, &request));
    ASSERT_EQ(request.size(), 5u);
    EXPECT_EQ((request[3] << 8) | request[4], manager.GetLocalPort());

    // Forced again: this time the service connects to the game port.
    EXPECT_EQ(manager.TestConnection(false, true), kConnTestUndetermined);
    const size_t seen = m_PeerPackets.size();
    bool connected = false;
    ASSERT_TRUE(UpdateUntil([&] {
        for (size_t i = seen; !connected && i < m_PeerPackets.size(); ++i)
            if (m_PeerPackets[i].peer == m_Service && m_PeerPackets[i].data[0] == ConnectionTester::kConnTestRequestPortTest)
                connected = m_Service->Connect("127.0.0.1", manager.GetLocalPort(), "", 0);
        return manager.GetConnectionTestStatus() != kConnTestUndetermined;
    }));
    EXPECT_EQ(manager.GetConnectionTestStatus(), kPublicIPIsConnectable);
    EXPECT_EQ(manager.GetConnectionTester()->GetTestState(), ConnectionTester::kIdle);
}

TEST_F(ConnectionTesterTest, NATTypeResultsGiveTheirStatus)
{
    NetworkManager& manager = MakeTested(&NotPublic);
    struct Case
    {
        uint8_t natType;
        int status;
    };
    const Case cases[] = {{0, kPublicIPIsConnectable}, {1, kNATPunchthroughFullCone}, {2, kNATPunchthroughAddressRestrictedCone},
                          {3, kLimitedNATPunchthroughPortRestricted}, {4, kLimitedNATPunchthroughSymmetric}, {9, kConnTestError}};
    for (const Case& c : cases)
    {
        LogCapture log;
        // An error is kept for 60 s before a new test starts.
        s_FakeNow += 61;
        EXPECT_EQ(manager.TestConnection(false, true), kConnTestUndetermined) << int(c.natType);
        ASSERT_TRUE(UntilResult(manager, ID_NAT_TYPE_DETECTION_REQUEST, {ID_NAT_TYPE_DETECTION_RESULT, c.natType}));
        EXPECT_EQ(manager.GetConnectionTestStatus(), c.status) << int(c.natType);
        EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type."), c.status == kConnTestError) << int(c.natType);
    }
    // Within 60 s of the error a forced test reports the error again without starting.
    EXPECT_EQ(manager.TestConnection(false, true), kConnTestError);
    EXPECT_FALSE(manager.GetConnectionTester()->GetPeer().IsActive());
}

TEST_F(ConnectionTesterTest, ATestWithoutAnswerTimesOutAfter60Seconds)
{
    NetworkManager& manager = MakeTested(&NotPublic);
    LogCapture log;
    EXPECT_EQ(manager.TestConnection(true, false), kConnTestUndetermined);
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(*m_Service, ID_NAT_TYPE_DETECTION_REQUEST); }));
    s_FakeNow += 60;
    manager.NetworkUpdate();
    EXPECT_EQ(manager.GetConnectionTestStatus(), kConnTestUndetermined) << "60 s are not over yet";
    s_FakeNow += 1;
    manager.NetworkUpdate();
    EXPECT_EQ(manager.GetConnectionTestStatus(), kConnTestError);
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    // The next poll reports the stored status again.
    manager.NetworkUpdate();
    EXPECT_EQ(manager.GetConnectionTestStatus(), kConnTestUndetermined);
}
}  // namespace NetworkManagerTests
