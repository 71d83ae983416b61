// VornaFacilitator [-port N]: a local stand-in of the NAT facilitator on 127.0.0.1 (port 50005
// unless told; 0 lets the system pick). It knows every connected peer by its GUID. A
// punch-through request (63 with the target's GUID) from a connected peer is answered with 69
// and the GUID when the target is not connected; otherwise both sides get 64 with the other
// side's address as the facilitator sees it, the other side's GUID and 1 for the side that asked,
// 0 for the other, after which they punch through to each other.
#include <map>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Tools/NetworkStandIns/StandInArguments.h"

namespace
{
constexpr long kDefaultFacilitatorPort = 50005;
constexpr unsigned kMaxConnections = 256;

class FacilitatorStandIn
{
public:
    explicit FacilitatorStandIn(NetworkPeer& peer) : m_Peer(peer) {}

    void Handle(const Packet& packet)
    {
        switch (packet.data[0])
        {
        case ID_NEW_INCOMING_CONNECTION: m_Peers[packet.guid.g] = packet.systemAddress; break;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST: m_Peers.erase(packet.guid.g); break;
        case ID_NAT_PUNCHTHROUGH_REQUEST:
        {
            BitStream request(packet.data, packet.length);
            request.IgnoreBytes(1);
            PeerGUID target;
            if (!target.Read(request) || m_Peers.find(packet.guid.g) == m_Peers.end())
                break;
            std::map<uint64_t, SystemAddress>::const_iterator found = m_Peers.find(target.g);
            if (found == m_Peers.end())
            {
                BitStream answer;
                answer.WriteUInt8(ID_NAT_TARGET_NOT_CONNECTED);
                target.Write(answer);
                m_Peer.Send(answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.systemAddress, false);
                break;
            }
            SendConnectAt(packet.systemAddress, found->second, target, true);
            SendConnectAt(found->second, packet.systemAddress, packet.guid, false);
            break;
        }
        default: break;
        }
    }

private:
    void SendConnectAt(SystemAddress to, SystemAddress other, PeerGUID otherGUID, bool asked)
    {
        BitStream message;
        message.WriteUInt8(ID_NAT_CONNECT_AT_ADDRESS);
        other.Write(message);
        otherGUID.Write(message);
        message.WriteUInt8(asked ? 1 : 0);
        m_Peer.Send(message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
    }

    NetworkPeer& m_Peer;
    std::map<uint64_t, SystemAddress> m_Peers;
};
}  // namespace

int main(int argc, char** argv)
{
    long port = 0;
    if (!StandIn::ReadOption(argc, argv, "-port", 0, 65535, kDefaultFacilitatorPort, port))
        return 2;
    NetworkPeer peer;
    if (!StandIn::Listen(peer, "Facilitator", kMaxConnections, port))
        return 1;
    FacilitatorStandIn facilitator(peer);
    StandIn::Run(peer, [&](const Packet& packet) { facilitator.Handle(packet); });
    return 0;
}
