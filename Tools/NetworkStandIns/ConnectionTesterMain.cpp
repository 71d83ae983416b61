// VornaConnectionTester [-port N] [-nattype T]: a local stand-in of the connection-tester service
// on 127.0.0.1 (port 10737 unless told; 0 lets the system pick). A NAT type detection request
// (107) is answered with 108 and the configured type (0, no NAT, unless told: the stand-in sees
// its clients directly, so it has no NAT of theirs to find). A port test (253 with the game port
// as a 32-bit integer) makes the stand-in connect to the requester's address on that port: the
// game server sees the connection; a connection that fails is answered with 254.
#include <map>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Tools/NetworkStandIns/StandInArguments.h"

namespace
{
constexpr long kDefaultConnectionTesterPort = 10737;
constexpr unsigned kMaxConnections = 64;
constexpr uint8_t kPortTestRequest = 253;
constexpr uint8_t kPortBlocked = 254;

class ConnectionTesterStandIn
{
public:
    ConnectionTesterStandIn(NetworkPeer& peer, uint8_t natType) : m_Peer(peer), m_NATType(natType) {}

    void Handle(const Packet& packet)
    {
        BitStream stream(packet.data, packet.length);
        uint8_t id = 0;
        stream.ReadUInt8(id);
        switch (id)
        {
        case ID_NAT_TYPE_DETECTION_REQUEST:
        {
            BitStream answer;
            answer.WriteUInt8(ID_NAT_TYPE_DETECTION_RESULT);
            answer.WriteUInt8(m_NATType);
            m_Peer.Send(answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.systemAddress, false);
            break;
        }
        case kPortTestRequest:
        {
            int32_t port = 0;
            if (!stream.ReadInt32(port) || port <= 0 || port > 0xFFFF)
                break;
            const SystemAddress target(packet.systemAddress.binaryAddress, uint16_t(port));
            if (m_Peer.Connect(target.ToString(false).c_str(), target.port, "", 0))
                m_PortTests[target] = packet.systemAddress;
            else
                SendBlocked(packet.systemAddress);
            break;
        }
        case ID_CONNECTION_REQUEST_ACCEPTED:
            // The game port was reached; the server has seen the connection.
            if (m_PortTests.erase(packet.systemAddress) != 0)
                m_Peer.CloseConnection(packet.systemAddress, true);
            break;
        case ID_CONNECTION_ATTEMPT_FAILED:
        case ID_NO_FREE_INCOMING_CONNECTIONS:
        {
            std::map<SystemAddress, SystemAddress>::iterator test = m_PortTests.find(packet.systemAddress);
            if (test != m_PortTests.end())
            {
                SendBlocked(test->second);
                m_PortTests.erase(test);
            }
            break;
        }
        default: break;
        }
    }

private:
    void SendBlocked(SystemAddress requester)
    {
        BitStream answer;
        answer.WriteUInt8(kPortBlocked);
        m_Peer.Send(answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, requester, false);
    }

    NetworkPeer& m_Peer;
    uint8_t m_NATType;
    // Game-server address under test -> the tester client that asked.
    std::map<SystemAddress, SystemAddress> m_PortTests;
};
}  // namespace

int main(int argc, char** argv)
{
    long port = 0, natType = 0;
    if (!StandIn::ReadOption(argc, argv, "-port", 0, 65535, kDefaultConnectionTesterPort, port) ||
        !StandIn::ReadOption(argc, argv, "-nattype", 0, 255, 0, natType))
        return 2;
    NetworkPeer peer;
    if (!StandIn::Listen(peer, "Connection tester", kMaxConnections, port))
        return 1;
    ConnectionTesterStandIn tester(peer, uint8_t(natType));
    StandIn::Run(peer, [&](const Packet& packet) { tester.Handle(packet); });
    return 0;
}
