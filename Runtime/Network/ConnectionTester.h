#pragma once
// ConnectionTester: asks an outside connection-tester service how this machine is reachable.
// With a public address the service is asked to connect back to the game server's port (253,
// answered by the connection itself or by 254); otherwise, or when asked for, the service detects
// the NAT type. The test runs over a peer of its own that the network manager polls every frame.
// Main thread only.
#include <cstdint>
#include <ctime>
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/SystemAddress.h"

enum ConnectionTesterStatus
{
    kConnTestError = -2,
    kConnTestUndetermined = -1,
    kPublicIPIsConnectable = 2,
    kPublicIPPortBlocked = 3,
    kPublicIPNoServerStarted = 4,
    kLimitedNATPunchthroughPortRestricted = 5,
    kLimitedNATPunchthroughSymmetric = 6,
    kNATPunchthroughFullCone = 7,
    kNATPunchthroughAddressRestrictedCone = 8,
};

class ConnectionTester
{
public:
    // The service's messages beside NAT type detection: the tester's port-test request and its
    // failure answer.
    enum
    {
        kConnTestRequestPortTest = 253,
        kConnTestPortBlocked = 254,
    };
    enum TestState { kIdle = 0, kNATTest = 1, kPublicAddressTest = 2 };
    enum { kTestTimeoutSeconds = 60 };

    explicit ConnectionTester(SystemAddress serviceAddress);
    ~ConnectionTester();

    // Sets the service, forgets any result and stops a running test.
    void SetAddress(SystemAddress serviceAddress);
    int RunTest(bool natTest);
    int Update();
    void StartTest();
    void ReportTestSucceeded();

    int GetStatus() const { return m_Status; }
    int GetTestState() const { return m_TestState; }
    NetworkPeer& GetPeer() { return m_Peer; }
    // What decides between the two tests and when a test has run too long (the machine's public
    // address test and calendar clock unless given).
    void SetPublicAddressTest(bool (*havePublicAddress)()) { m_HavePublicAddress = havePublicAddress; }
    void SetClock(std::time_t (*now)()) { m_Now = now; }

private:
    void EndTest(int status);

    int m_Status;
    int m_TestState;
    NetworkPeer m_Peer;
    SystemAddress m_Address;
    std::time_t m_StartTime;
    bool (*m_HavePublicAddress)();
    std::time_t (*m_Now)();
};
