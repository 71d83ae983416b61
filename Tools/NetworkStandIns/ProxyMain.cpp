// VornaProxy [-port N] [-relayports N] [-firstrelayport N] [-password TEXT]: a local stand-in of
// the proxy server on 127.0.0.1 (port 10746 unless told; 0 lets the system pick). A server's 136
// (i32 1) gets 136 back with the proxy version and a relay port of its own from a pool of
// -relayports ports (8 unless told, from -firstrelayport, 47000 unless told), or 0 when the pool
// is used up. A client's 132 names its server, by the server's address as the proxy sees it or by
// the relay port the server was given; the proxy then speaks for the client: the server receives
// 135 with the client's address and 131 with the proxy version. The client's 133 packets reach its
// server as 135 with the client's address in front; a server's 134 packets reach the named client
// (one of that server's own) without the header. A client that leaves is announced to its server
// as a relayed 19; a server that leaves takes its clients' connections with it. With -password
// the proxy's own connections need that password. The server password a client sends in its 132
// goes on to the server behind the version of the relayed 131 (in the 132's form: a bit, then
// i32 length and bytes when set); a server that refuses it sends 134 with 23, and the proxy
// closes that client's connection as refused for its password.
#include <map>
#include <set>
#include <vector>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Tools/NetworkStandIns/StandInArguments.h"

namespace
{
constexpr long kDefaultProxyPort = 10746;
constexpr unsigned kMaxConnections = 256;
constexpr int32_t kProxyVersion = 1;
constexpr uint8_t kProxiedClientInit = 132, kRelayToServer = 133, kRelayToClient = 134, kRelayedPacket = 135,
                  kProxyInit = 136, kServerInit = 131;
// The relayed header: the ID and the 6-byte address.
constexpr size_t kRelayHeaderBytes = 7;

class ProxyStandIn
{
public:
    ProxyStandIn(NetworkPeer& peer, long firstRelayPort, long relayPorts) : m_Peer(peer)
    {
        for (long i = 0; i < relayPorts; ++i)
            m_FreeRelayPorts.insert(uint16_t(firstRelayPort + i));
    }

    void Handle(const Packet& packet)
    {
        switch (packet.data[0])
        {
        case kProxyInit: ServerInit(packet); break;
        case kProxiedClientInit: ClientInit(packet); break;
        case kRelayToServer: RelayToServer(packet); break;
        case kRelayToClient: RelayToClient(packet); break;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST: Gone(packet.systemAddress); break;
        default: break;
        }
    }

private:
    void ServerInit(const Packet& packet)
    {
        BitStream request(packet.data, packet.length);
        request.IgnoreBytes(1);
        int32_t one = 0;
        if (!request.ReadInt32(one) || m_Clients.count(packet.systemAddress) != 0)
            return;
        std::map<SystemAddress, uint16_t>::iterator server = m_Servers.find(packet.systemAddress);
        if (server == m_Servers.end() && !m_FreeRelayPorts.empty())
        {
            server = m_Servers.emplace(packet.systemAddress, *m_FreeRelayPorts.begin()).first;
            m_FreeRelayPorts.erase(m_FreeRelayPorts.begin());
        }
        const uint16_t port = server != m_Servers.end() ? server->second : 0;
        BitStream answer;
        answer.WriteUInt8(kProxyInit);
        answer.WriteInt32(kProxyVersion);
        answer.WriteUInt16(port);
        Send(answer, packet.systemAddress);
        std::printf("server %s relayed on port %u\n", packet.systemAddress.ToString().c_str(), unsigned(port));
        std::fflush(stdout);
    }

    void ClientInit(const Packet& packet)
    {
        BitStream request(packet.data, packet.length);
        request.IgnoreBytes(1);
        int32_t one = 0;
        SystemAddress named;
        bool hasPassword = false;
        if (!request.ReadInt32(one) || !named.Read(request) || !request.ReadBit(hasPassword))
            return;
        std::vector<uint8_t> password;
        if (hasPassword)
        {
            int32_t length = 0;
            if (!request.ReadInt32(length) || length < 0 || length > NetworkPeer::kMaxPasswordLength ||
                size_t(length) * 8 > request.GetNumberOfUnreadBits())
                return;
            password.resize(size_t(length));
            request.ReadBytes(password.data(), password.size());
        }
        const SystemAddress client = packet.systemAddress;
        if (m_Servers.count(client) != 0 || m_Clients.count(client) != 0)
            return;
        const SystemAddress* server = FindServer(named);
        if (server == nullptr)
        {
            std::printf("client %s names no server (%s)\n", client.ToString().c_str(), named.ToString().c_str());
            std::fflush(stdout);
            m_Peer.CloseConnection(client, true);
            return;
        }
        m_Clients[client] = *server;
        BitStream init;
        init.WriteUInt8(kServerInit);
        init.WriteInt32(kProxyVersion);
        init.WriteBit(hasPassword);
        if (hasPassword)
        {
            init.WriteInt32(int32_t(password.size()));
            init.WriteBytes(password.data(), password.size());
        }
        SendRelayed(client, init.GetData(), init.GetNumberOfBytesUsed());
    }

    void RelayToServer(const Packet& packet)
    {
        if (m_Clients.count(packet.systemAddress) != 0 && packet.length > 1)
            SendRelayed(packet.systemAddress, packet.data + 1, packet.length - 1);
    }

    void RelayToClient(const Packet& packet)
    {
        BitStream header(packet.data, packet.length);
        header.IgnoreBytes(1);
        SystemAddress client;
        if (!client.Read(header) || packet.length <= kRelayHeaderBytes)
            return;
        std::map<SystemAddress, SystemAddress>::const_iterator found = m_Clients.find(client);
        // A server speaks only to its own clients.
        if (found == m_Clients.end() || found->second != packet.systemAddress)
            return;
        if (packet.length == kRelayHeaderBytes + 1 && packet.data[kRelayHeaderBytes] == ID_INVALID_PASSWORD)
        {
            m_Peer.RefuseForPassword(client);
            m_Clients.erase(client);
            return;
        }
        m_Peer.Send(packet.data + kRelayHeaderBytes, packet.length - kRelayHeaderBytes, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                    client, false);
    }

    void Gone(SystemAddress address)
    {
        std::map<SystemAddress, SystemAddress>::iterator client = m_Clients.find(address);
        if (client != m_Clients.end())
        {
            const uint8_t notice[1] = {ID_DISCONNECTION_NOTIFICATION};
            SendRelayed(address, notice, 1);
            m_Clients.erase(client);
            return;
        }
        std::map<SystemAddress, uint16_t>::iterator server = m_Servers.find(address);
        if (server == m_Servers.end())
            return;
        for (std::map<SystemAddress, SystemAddress>::iterator i = m_Clients.begin(); i != m_Clients.end();)
        {
            if (i->second == address)
            {
                m_Peer.CloseConnection(i->first, true);
                i = m_Clients.erase(i);
            }
            else
                ++i;
        }
        m_FreeRelayPorts.insert(server->second);
        m_Servers.erase(server);
    }

    // The server a client's 132 names: its address as the proxy sees it, else its relay port.
    const SystemAddress* FindServer(SystemAddress named) const
    {
        std::map<SystemAddress, uint16_t>::const_iterator exact = m_Servers.find(named);
        if (exact != m_Servers.end())
            return &exact->first;
        for (const std::pair<const SystemAddress, uint16_t>& server : m_Servers)
            if (server.second == named.port)
                return &server.first;
        return nullptr;
    }

    // 135, the client's address and the client's packet, to the client's server.
    void SendRelayed(SystemAddress client, const uint8_t* data, size_t length)
    {
        BitStream relayed;
        relayed.WriteUInt8(kRelayedPacket);
        client.Write(relayed);
        relayed.WriteBytes(data, length);
        Send(relayed, m_Clients[client]);
    }

    void Send(const BitStream& stream, SystemAddress to)
    {
        m_Peer.Send(stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
    }

    NetworkPeer& m_Peer;
    std::map<SystemAddress, uint16_t> m_Servers;        // server -> its relay port
    std::map<SystemAddress, SystemAddress> m_Clients;   // client -> its server
    std::set<uint16_t> m_FreeRelayPorts;
};
}  // namespace

int main(int argc, char** argv)
{
    long port = 0, relayPorts = 0, firstRelayPort = 0;
    const char* password = nullptr;
    if (!StandIn::ReadOption(argc, argv, "-port", 0, 65535, kDefaultProxyPort, port) ||
        !StandIn::ReadOption(argc, argv, "-relayports", 0, 1024, 8, relayPorts) ||
        !StandIn::ReadOption(argc, argv, "-firstrelayport", 1, 65535 - relayPorts, 47000, firstRelayPort) ||
        !StandIn::ReadTextOption(argc, argv, "-password", NetworkPeer::kMaxPasswordLength, password))
        return 2;
    NetworkPeer peer;
    if (password != nullptr)
        peer.SetIncomingPassword(password, std::strlen(password));
    if (!StandIn::Listen(peer, "Proxy", kMaxConnections, port))
        return 1;
    ProxyStandIn proxy(peer, firstRelayPort, relayPorts);
    StandIn::Run(peer, [&](const Packet& packet) { proxy.Handle(packet); });
    return 0;
}
