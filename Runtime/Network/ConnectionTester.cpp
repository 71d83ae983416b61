/*
 * Runs one reachability test at a time over a peer of its own, with m_TestState saying which test
 * runs and m_Status holding the last result. RunTest picks the NAT test or the port test and opens
 * the connection; once the service accepts it, Update calls StartTest, which sends the request
 * that fits the state. Further packets come through Update as well, and a final one leads to
 * EndTest, which stores the result, goes idle and shuts the peer down. Success of the port test
 * arrives through ReportTestSucceeded instead of a packet. A test moves on just as long as Update
 * is polled.
 */
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const unsigned kTesterShutdownMs = 200;

std::time_t CalendarNow() { return std::time(nullptr); }
bool MachineHasPublicAddress() { return HavePublicAddress(); }
}  // namespace

ConnectionTester::ConnectionTester(SystemAddress serviceAddress)
    : m_Status(kConnTestUndetermined),
      m_TestState(kIdle),
      m_Address(serviceAddress),
      m_StartTime(0),
      m_HavePublicAddress(&MachineHasPublicAddress),
      m_Now(&CalendarNow)
{
}

ConnectionTester::~ConnectionTester() { m_Peer.Shutdown(0); }

void ConnectionTester::SetAddress(SystemAddress serviceAddress)
{
    // Resetting the status also lifts the waiting time that RunTest applies after an error, so the
    // new service can be tested at once.
    m_Address = serviceAddress;
    m_Status = kConnTestUndetermined;
    m_TestState = kIdle;
    m_Peer.Shutdown(kTesterShutdownMs);
}

int ConnectionTester::RunTest(bool natTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The wait counts from the start of the failed test, not from the failure. A test begun at
    // second 100 that fails at 105 keeps this returning the error up to second 160; a call at 161
    // starts anew.
    if (m_Status == kConnTestError)
    {
        // The error stays visible for a while before a new test may start.
        if (m_Now() - m_StartTime <= kTestTimeoutSeconds)
            return kConnTestError;
        m_StartTime = m_Now();
        m_Status = kConnTestUndetermined;
    }
    else if (m_TestState != kIdle)
        return kConnTestUndetermined;

    // The failures returned from here on are not stored in m_Status, so the next call may try
    // again without the wait above.
    if (!m_Peer.IsActive() && !m_Peer.Startup(2, 0))
    {
        ErrorString("Failed to initialize network connection before NAT test.");
        return kConnTestError;
    }
    m_StartTime = m_Now();
    const EngineString host = m_Address.ToString(false);
    // natTest forces NAT detection even on a machine with a public address.
    if (!m_HavePublicAddress() || natTest)
    {
        if (!m_Peer.IsConnected(m_Address))
        {
            if (manager != nullptr)
                manager->NetworkInfo(nullptr, "Connecting to connection tester at %s", m_Address.ToString().c_str());
            if (!m_Peer.Connect(host.c_str(), m_Address.port, "", 0, 12, 500))
            {
                ErrorString("Failed to connect to connection tester during NAT test.");
                return kConnTestError;
            }
            // The request is not sent yet: Update calls StartTest when the service accepts the
            // connection.
            m_TestState = kNATTest;
        }
        else
        {
            // With the connection already open no acceptance will follow, so the request goes out
            // here. The state must be set first because StartTest chooses the request by it.
            m_TestState = kNATTest;
            StartTest();
        }
    }
    else
    {
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "Starting public address connection test.");
        // The service is to connect back to the game server, so without a running server the
        // result is known before anything is sent.
        if (manager == nullptr || !manager->IsServer())
        {
            m_Status = kPublicIPNoServerStarted;
            m_TestState = kIdle;
            m_Peer.Shutdown(kTesterShutdownMs);
            return m_Status;
        }
        if (!m_Peer.Connect(host.c_str(), m_Address.port, "", 0, 12, 500))
        {
            ErrorString("Failed to connect the connection tester.");
            return kConnTestError;
        }
        m_TestState = kPublicAddressTest;
    }
    m_Status = kConnTestUndetermined;
    return m_Status;
}

// Expects m_TestState to be set and the service to be connected. In the idle state it sends
// nothing.
void ConnectionTester::StartTest()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (m_TestState == kNATTest)
    {
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "Starting NAT connection test.");
        BitStream request;
        request.WriteUInt8(ID_NAT_TYPE_DETECTION_REQUEST);
        m_Peer.Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Address, false);
    }
    else if (m_TestState == kPublicAddressTest)
    {
        // Port 0 is sent when no game peer is active.
        const int port = manager != nullptr && manager->GetPeer().IsActive() ? int(manager->GetLocalPort()) : 0;
        BitStream request;
        request.WriteUInt8(kConnTestRequestPortTest);
        request.WriteInt32(port);
        m_Peer.Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Address, false);
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "Connection Tester requesting test on external IP and port %d", port);
    }
}

// Going idle ends the loop in Update and lets RunTest begin another test.
void ConnectionTester::EndTest(int status)
{
    m_Status = status;
    m_TestState = kIdle;
    m_Peer.Shutdown(kTesterShutdownMs);
}

// Handles the packets that are waiting and returns without blocking. The loop ends when the queue
// is empty, or when a packet has finished the test.
int ConnectionTester::Update()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (m_TestState != kIdle && m_Now() - m_StartTime > kTestTimeoutSeconds)
    {
        LogString("Timeout during connection test");
        m_TestState = kIdle;
        return kConnTestError;
    }
    if (!m_Peer.IsActive() || m_TestState == kIdle)
        return m_Status;
    while (m_TestState != kIdle && m_Peer.IsActive())
    {
        Packet* packet = m_Peer.Receive();
        if (packet == nullptr)
            break;
        // What the switch needs is copied out first, since the packet is released before it. A
        // missing second byte becomes -1, which the NAT case turns into an error.
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const EngineString sender = packet->systemAddress.ToString();
        const int natType = packet->length > 1 ? packet->data[1] : -1;
        m_Peer.DeallocatePacket(packet);
        switch (id)
        {
            // The service still holds an earlier connection, so the request can be sent as if it
            // had just been accepted.
            case ID_ALREADY_CONNECTED:
                if (manager != nullptr)
                    manager->NetworkInfo(nullptr, "Already connected to connection tester, attempting to trigger new test.");
                StartTest();
                break;
            case ID_CONNECTION_REQUEST_ACCEPTED:
                StartTest();
                break;
            case ID_CONNECTION_ATTEMPT_FAILED:
                if (manager != nullptr)
                    manager->NetworkInfo(nullptr, "Failed to connect to connection tester at %s", sender.c_str());
                EndTest(kConnTestError);
                break;
            case ID_NO_FREE_INCOMING_CONNECTIONS:
                if (manager != nullptr)
                    manager->NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
                EndTest(kConnTestError);
                break;
            case ID_DISCONNECTION_NOTIFICATION:
                if (manager != nullptr)
                    manager->NetworkInfo(nullptr, "Disconnected from connection tester.");
                EndTest(kConnTestError);
                break;
            case ID_CONNECTION_LOST:
                if (manager != nullptr)
                    manager->NetworkError(nullptr, "Lost connection to connection tester.");
                EndTest(kConnTestError);
                break;
            case ID_CONNECTION_BANNED:
                if (manager != nullptr)
                    manager->NetworkInfo(nullptr, "The connection tester has banned this connection.");
                EndTest(kConnTestError);
                break;
            case ID_NAT_TYPE_DETECTION_RESULT:
            {
                // NAT types: none, full cone, address restricted, port restricted, symmetric.
                static const int kStatusOfNATType[] = {kPublicIPIsConnectable, kNATPunchthroughFullCone,
                                                       kNATPunchthroughAddressRestrictedCone,
                                                       kLimitedNATPunchthroughPortRestricted, kLimitedNATPunchthroughSymmetric};
                // The number comes from the network and indexes the table, so it is checked first.
                // Type 3 gives kLimitedNATPunchthroughPortRestricted, while 5 ends the test with
                // an error.
                if (natType >= 0 && natType < 5)
                    EndTest(kStatusOfNATType[natType]);
                else
                {
                    if (manager != nullptr)
                        manager->NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
                    EndTest(kConnTestError);
                }
                break;
            }
            case kConnTestPortBlocked:
                EndTest(kPublicIPPortBlocked);
                break;
            // An unknown message is logged and the test goes on waiting.
            default:
                if (manager != nullptr)
                    manager->NetworkInfo(nullptr, "Received invalid message type %d from connection tester at %s", int(id), sender.c_str());
                break;
        }
    }
    return m_Status;
}

// Ends a port test as connectable. No message handled in Update reports this for the port test, so
// whoever sees the service's connection arrive has to call it.
void ConnectionTester::ReportTestSucceeded()
{
    m_Status = kPublicIPIsConnectable;
    m_TestState = kIdle;
    m_Peer.Shutdown(kTesterShutdownMs);
}
