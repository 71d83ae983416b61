/*
 * Runs a message peer on top of an ENet host: it connects, shakes hands, sends, receives, pings,
 * punches through NATs and dispatches RPCs. Receive drives it: when its queue is empty it calls
 * Service, which handles the ENet events, then deadlines and punches, and queues packets and
 * status messages for the caller. Each known connection has a Connection record hanging from its
 * ENet peer's data pointer, and the record's state decides what the peer may do. Handshakes use
 * their own channel, and user data passes only once a handshake has been accepted. Pings and
 * punches travel as raw datagrams on the same socket and are picked out by a hook before ENet
 * parses them.
 */
#include "Runtime/Network/Peer/NetworkPeer.h"
#include <enet/enet.h>
#include <netdb.h>
#include <arpa/inet.h>
#include <sys/random.h>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Network/Peer/StringCompressor.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Sections: connection records and wire constants; start-up and shutdown; connecting and
// closing; sending and receiving; the handshake; unconnected pings; RPCs.

namespace
{
// The data word of every ENet connect: names this protocol and its version.
constexpr enet_uint32 kNetworkPeerProtocolWord = 0x56504E31u;  // "VPN1"
// The data word of a disconnect that the other side should report as a notice (19).
constexpr enet_uint32 kNetworkPeerDisconnectNotice = 0x56444953u;
// The data word of a disconnect that the other side should report as a refused password (23).
constexpr enet_uint32 kNetworkPeerPasswordRefusal = 0x56505752u;
// Channels: engine traffic, and the handshake of the layer.
constexpr enet_uint8 kNetworkPeerUserChannel = 0;
// Handshake messages have their own channel, so user data can never be parsed as a handshake or
// the reverse.
constexpr enet_uint8 kNetworkPeerControlChannel = 1;
constexpr size_t kNetworkPeerChannelCount = 2;
// Connection slots beyond the caller's maximum, so that a full peer can still answer "full".
constexpr size_t kNetworkPeerSpareSlots = 4;
// Control messages.
constexpr uint8_t kNetworkPeerHandshakeRequest = 1;
constexpr uint8_t kNetworkPeerHandshakeReply = 2;
// Unconnected datagrams: 4 magic bytes, a kind byte, the 8-byte ping time, the sender's GUID.
constexpr uint8_t kNetworkPeerDatagramMagic[4] = {0xF7, 'V', 'P', 'G'};
constexpr uint8_t kNetworkPeerPing = 1;
constexpr uint8_t kNetworkPeerPong = 2;
// NAT punch-through datagrams: the first ones sent, and the answer to one that arrived.
constexpr uint8_t kNetworkPeerPunch = 3;
constexpr uint8_t kNetworkPeerPunchReply = 4;
// 21 bytes in all. The hook takes only this exact size, so a change to SendDatagram's or the
// pong's layout must change this sum too.
constexpr size_t kNetworkPeerDatagramBytes = 4 + 1 + 8 + 8;

// IDs below the engine's range that other peers send on the wire: RPCs, the facilitator's NAT
// messages, the master server's database messages and the connection tester's NAT type test.
// Every other such ID is a status this layer raises itself (connected, refused, lost, pong,
// punch-through results) and is never taken from a packet.
bool NetworkPeerIsWireID(uint8_t id)
{
    return id == ID_RPC || (id >= ID_NAT_PUNCHTHROUGH_REQUEST && id <= ID_NAT_ALREADY_IN_PROGRESS) ||
           (id >= ID_DATABASE_QUERY_REQUEST && id <= ID_DATABASE_INCORRECT_PASSWORD) ||
           id == ID_NAT_TYPE_DETECTION_REQUEST || id == ID_NAT_TYPE_DETECTION_RESULT || id >= 127;
}

// The ID a data packet acts as: the one behind a time stamp when it has one.
uint8_t NetworkPeerEffectiveID(const uint8_t* data, size_t length)
{
    // Needs at least one byte; HandleReceive drops empty messages first. A time stamp takes bytes
    // 0 to 8 (the ID and 8 bytes of time), so the real ID is at index 9. A message that ends
    // before it counts as a bare time stamp, which HandleReceive then judges like any other ID.
    if (data[0] != ID_TIMESTAMP)
        return data[0];
    return length > 9 ? data[9] : uint8_t(ID_TIMESTAMP);
}

SystemAddress NetworkPeerAddressOf(const ENetAddress& address) { return SystemAddress(address.host, address.port); }

ENetAddress NetworkPeerENetAddressOf(SystemAddress address)
{
    ENetAddress result;
    result.host = address.binaryAddress;
    result.port = address.port;
    return result;
}

bool NetworkPeerENetInitialized()
{
    // The static runs enet_initialize once per process, and its result is kept: after a failure
    // later calls fail as well.
    static const bool initialized = enet_initialize() == 0;
    return initialized;
}
}

// One record per connection, owned through ENetPeer::data. A null pointer there means that this
// layer does not know the peer yet, or no longer does. Whoever deletes the record must also clear
// the pointer, because the scans over the peers read it.
struct NetworkPeer::Connection
{
    // An outgoing connection starts as kConnecting and stays so until the handshake reply; an
    // incoming one starts as kAwaitingHandshake. Both end up as kConnected or kRefused. kRefused
    // also marks a connection closed from this side, whose disconnect event must not be reported.
    enum State { kConnecting, kAwaitingHandshake, kConnected, kRefused };
    State state = kConnecting;
    bool outgoing = false;
    SystemAddress address;
    SystemAddress externalAddress;  // ours, as the other side saw it
    PeerGUID guid;
    // Also kept for an incoming connection that has finished its handshake but is still silent:
    // HalfOpenSince subtracts the time limit from it to find when the wait began.
    uint64_t deadlineMs = 0;        // connecting or awaiting the handshake until then
    EngineString password;          // what an outgoing connection presents
    bool forgedStatusLogged = false;  // a status ID it sent was dropped and logged
    // Only incoming connections that have spoken count against m_MaximumIncoming.
    bool spoken = false;            // an incoming one sent a message after its handshake
};

// Start-up and shutdown -----------------------------------------------------------------------

NetworkPeer::NetworkPeer()
{
    uint64_t value = 0;
    while (getrandom(&value, sizeof(value), 0) != ssize_t(sizeof(value)) || value == ~uint64_t(0))
        value = uint64_t(std::time(nullptr)) ^ reinterpret_cast<uintptr_t>(this);
    m_GUID = PeerGUID(value);
}

NetworkPeer::~NetworkPeer()
{
    // With no blocking time the notices are flushed once and no reply is awaited.
    Shutdown(0);
}

bool NetworkPeer::Startup(unsigned maxConnections, uint16_t port)
{
    if (m_Host != nullptr || !NetworkPeerENetInitialized())
        return false;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Half-open connections get slots of their own on top of the allowed connections. With
    // maxConnections 32 and m_MaximumHalfOpen 16 the bound is 32, and the host gets 32 + 4 + 32 =
    // 68 slots.
    m_HalfOpenBound = std::max(m_MaximumHalfOpen, maxConnections);
    m_Host = enet_host_create(&address, maxConnections + kNetworkPeerSpareSlots + m_HalfOpenBound, kNetworkPeerChannelCount, 0, 0);
    if (m_Host == nullptr)
        return false;
    // Indexed by slot like m_Host->peers, so both must have the same length.
    m_TransportHalfOpen.assign(m_Host->peerCount, TransportHalfOpen());
    // From here on the hook sees each raw datagram before ENet does. It needs the thread-local
    // pointer that Service sets, and lets everything through without it.
    m_Host->intercept = reinterpret_cast<ENetInterceptCallback>(&NetworkPeer::InterceptDatagram);
    // ENet refuses incoming packets above this size, which is the same limit that Send applies to
    // outgoing ones.
    m_Host->maximumPacketSize = kMaxPacketBytes;
    m_Host->duplicatePeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
    return true;
}

// Says goodbye to the connected peers, waits up to blockDurationMs for them to confirm, then frees
// everything. Events are handled here and not by Service, so no status messages are queued.
// Calling it again, or without Startup, does nothing.
void NetworkPeer::Shutdown(unsigned blockDurationMs)
{
    if (m_Host == nullptr)
        return;
    size_t waiting = 0;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        Connection* connection = static_cast<Connection*>(peer->data);
        if (connection != nullptr && connection->state == Connection::kConnected)
        {
            enet_peer_disconnect(peer, kNetworkPeerDisconnectNotice);
            ++waiting;
        }
    }
    enet_host_flush(m_Host);
    const uint64_t deadline = GetTime() + blockDurationMs;
    ENetEvent event;
    while (waiting > 0 && GetTime() < deadline)
    {
        const int result = enet_host_service(m_Host, &event, 1);
        if (result < 0)
            break;
        if (result > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)
            --waiting;
        // A received packet belongs to whoever took the event, so it must be destroyed even though
        // nobody reads it any more.
        if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    // The records must go before enet_host_destroy, which frees the peer array that holds the only
    // pointers to them.
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        VORNA_DELETE(static_cast<Connection*>(peer->data), kMemNetwork);
        peer->data = nullptr;
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    // Starts at m_QueueHead: the packets before it were handed out by Receive and belong to the
    // caller.
    for (size_t i = m_QueueHead; i < m_Queue.size(); ++i)
        DeallocatePacket(m_Queue[i]);
    m_Queue.clear();
    m_QueueHead = 0;
    m_Punches.clear();
}

void NetworkPeer::SetIncomingPassword(const char* data, size_t length)
{
    // Null data sets the empty password, which then matches clients that send none.
    m_IncomingPassword.assign(data != nullptr ? data : "", data != nullptr ? length : 0);
}

uint64_t NetworkPeer::GetTime()
{
    // The monotonic clock does not jump when the system time is changed, so deadlines stay valid.
    // 5 s and 250000000 ns give 5250 ms.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

// Connecting and closing ----------------------------------------------------------------------

bool NetworkPeer::ResolveHost(const char* host, uint16_t port, SystemAddress& out) const
{
    if (host == nullptr || *host == '\0')
        return false;
    ENetAddress address;
    // A numeric address is tried first, which needs no name lookup; the lookup that follows for
    // other names can block. The call fails only when both do, and out is then left unchanged.
    if (enet_address_set_host_ip(&address, host) != 0 && enet_address_set_host(&address, host) != 0)
        return false;
    out = SystemAddress(address.host, port);
    return true;
}

bool NetworkPeer::Connect(const char* host, uint16_t port, const char* password, size_t passwordLength,
                          unsigned attempts, unsigned intervalMs)
{
    SystemAddress target;
    // The password limit is the one the accepting side checks; a longer password would only get
    // the connection dropped there.
    if (m_Host == nullptr || passwordLength > kMaxPasswordLength || !ResolveHost(host, port, target))
        return false;
    ENetAddress address = NetworkPeerENetAddressOf(target);
    ENetPeer* peer = enet_host_connect(m_Host, &address, kNetworkPeerChannelCount, kNetworkPeerProtocolWord);
    if (peer == nullptr)
        return false;
    Connection* connection = VORNA_NEW(Connection, kMemNetwork)();
    connection->state = Connection::kConnecting;
    connection->outgoing = true;
    connection->address = target;
    // ENet resends the connect request by itself, so attempts and interval only set the total
    // time: 12 attempts of 500 ms give a deadline 6000 ms from now. It covers the handshake too.
    // True means the attempt has begun; its outcome arrives as a status message from Receive.
    connection->deadlineMs = GetTime() + uint64_t(attempts) * intervalMs;
    if (password != nullptr)
        connection->password.assign(password, passwordLength);
    // Must be set before the next Service: HandleConnect tells an outgoing connection from an
    // incoming one by this record.
    peer->data = connection;
    enet_host_flush(m_Host);
    return true;
}

void NetworkPeer::CloseConnection(SystemAddress target, bool sendNotification)
{
    CloseWith(target, sendNotification ? kNetworkPeerDisconnectNotice : 0);
}

void NetworkPeer::RefuseForPassword(SystemAddress target) { CloseWith(target, kNetworkPeerPasswordRefusal); }

// A connected peer with a notice word is closed gently: what is queued still goes out, then the
// word tells the other side why. Without a word, or in any other state, the connection is dropped
// at once and the other side is told nothing. Closing a peer a second time while its notice is
// still pending therefore cuts the notice off.
void NetworkPeer::CloseWith(SystemAddress target, uint32_t noticeWord)
{
    if (m_Host == nullptr)
        return;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        Connection* connection = static_cast<Connection*>(peer->data);
        if (connection == nullptr || connection->address != target)
            continue;
        if (noticeWord != 0 && connection->state == Connection::kConnected)
        {
            // The record goes with the disconnect event, which reports nothing for a closed one.
            connection->state = Connection::kRefused;
            enet_peer_disconnect_later(peer, noticeWord);
            enet_host_flush(m_Host);
        }
        else
            DropConnection(peer);
    }
}

void NetworkPeer::SetTimeoutTime(unsigned timeoutMs)
{
    // Kept for later connections as well, which get it in HandleConnect. For existing ones it is
    // applied below; the 0 selects ENet's default retry limit, and both time bounds are the same
    // value.
    m_TimeoutMs = timeoutMs;
    if (m_Host == nullptr)
        return;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
        if (m_Host->peers[i].data != nullptr)
            enet_peer_timeout(&m_Host->peers[i], 0, m_TimeoutMs, m_TimeoutMs);
}

void NetworkPeer::DropConnection(ENetPeer* peer)
{
    // enet_peer_reset sends nothing and raises no disconnect event, so the record has to be freed
    // here and a caller that owes the application a status must queue it first. References to the
    // record are dead after this call.
    VORNA_DELETE(static_cast<Connection*>(peer->data), kMemNetwork);
    peer->data = nullptr;
    enet_peer_reset(peer);
}

ENetPeer* NetworkPeer::FindConnected(SystemAddress address) const
{
    if (m_Host == nullptr)
        return nullptr;
    // Only finished handshakes count: a connection in progress or refused to the same address is
    // passed over.
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        const Connection* connection = static_cast<const Connection*>(peer->data);
        if (connection != nullptr && connection->state == Connection::kConnected && connection->address == address)
            return peer;
    }
    return nullptr;
}

bool NetworkPeer::IsConnected(SystemAddress target, bool includeInProgress) const
{
    if (m_Host == nullptr)
        return false;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const Connection* connection = static_cast<const Connection*>(m_Host->peers[i].data);
        if (connection == nullptr || connection->address != target)
            continue;
        if (connection->state == Connection::kConnected)
            return true;
        if (includeInProgress && (connection->state == Connection::kConnecting || connection->state == Connection::kAwaitingHandshake))
            return true;
    }
    return false;
}

unsigned NetworkPeer::NumberOfConnections() const
{
    unsigned count = 0;
    if (m_Host != nullptr)
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            const Connection* connection = static_cast<const Connection*>(m_Host->peers[i].data);
            count += connection != nullptr && connection->state == Connection::kConnected ? 1 : 0;
        }
    return count;
}

int NetworkPeer::GetLastPing(SystemAddress target) const
{
    const ENetPeer* peer = FindConnected(target);
    // ENet's latest measured round trip in milliseconds, or -1 when the target is not connected.
    return peer != nullptr ? int(peer->lastRoundTripTime) : -1;
}

int NetworkPeer::GetAveragePing(SystemAddress target) const
{
    const ENetPeer* peer = FindConnected(target);
    return peer != nullptr ? int(peer->roundTripTime) : -1;
}

PeerGUID NetworkPeer::GetGuidFromSystemAddress(SystemAddress address) const
{
    const ENetPeer* peer = FindConnected(address);
    return peer != nullptr ? static_cast<const Connection*>(peer->data)->guid : kUnassignedPeerGUID;
}

SystemAddress NetworkPeer::GetInternalID() const
{
    if (m_Host == nullptr)
        return kUnassignedSystemAddress;
    ENetAddress address;
    // Asks the socket itself, so the port is the one the system picked when Startup was given port
    // 0.
    if (enet_socket_get_address(m_Host->socket, &address) != 0)
        return kUnassignedSystemAddress;
    return NetworkPeerAddressOf(address);
}

SystemAddress NetworkPeer::GetExternalID(SystemAddress target) const
{
    // Known only for connections opened from this side, because the address comes with the
    // handshake reply.
    const ENetPeer* peer = FindConnected(target);
    return peer != nullptr ? static_cast<const Connection*>(peer->data)->externalAddress : kUnassignedSystemAddress;
}

// Sending and receiving -----------------------------------------------------------------------

bool NetworkPeer::Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
                       int orderingChannel, SystemAddress target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel, target, broadcast);
}

// Sends to one connected peer or, with broadcast, to all connected ones except target. The
// priority has no effect, and only ordering channel 0 is accepted. A broadcast with nobody to
// reach still counts as sent: with a single connection that is the excluded target, 1 <= 1 gives
// true. A single send to an unknown address returns false.
bool NetworkPeer::Send(const uint8_t* data, size_t length, PacketPriority, PacketReliability reliability,
                       int orderingChannel, SystemAddress target, bool broadcast)
{
    if (m_Host == nullptr || length == 0 || length > kMaxPacketBytes || orderingChannel != kNetworkPeerUserChannel)
        return false;
    const bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED || reliability == RELIABLE_SEQUENCED;
    const enet_uint32 flags = reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    bool sent = false;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        const Connection* connection = static_cast<const Connection*>(peer->data);
        if (connection == nullptr || connection->state != Connection::kConnected)
            continue;
        // The target has opposite meanings: the one to leave out in a broadcast, the only one to
        // reach otherwise.
        if (broadcast ? connection->address == target : connection->address != target)
            continue;
        ENetPacket* packet = enet_packet_create(data, length, flags);
        if (packet == nullptr)
            continue;
        // ENet takes over the packet only when the send succeeds; after a failure it is still ours
        // to destroy.
        if (enet_peer_send(peer, kNetworkPeerUserChannel, packet) != 0)
            enet_packet_destroy(packet);
        else
            sent = true;
        if (!broadcast)
            break;
    }
    // Queued sends leave together with the next Receive (or Shutdown), as few datagrams.
    return sent || (broadcast && NumberOfConnections() <= (IsConnected(target) ? 1u : 0u));
}

// Hands out one packet at a time and goes back to the network only when the queue is used up. The
// caller owns the packet and returns it through DeallocatePacket. Handshakes, deadlines and
// punches advance only through this call, so a peer that is not polled stands still.
Packet* NetworkPeer::Receive()
{
    if (m_QueueHead >= m_Queue.size())
    {
        m_Queue.clear();
        m_QueueHead = 0;
        Service();
    }
    if (m_QueueHead >= m_Queue.size())
        return nullptr;
    return m_Queue[m_QueueHead++];
}

void NetworkPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    VORNA_FREE(kMemNetwork, packet->data);
    VORNA_DELETE(packet, kMemNetwork);
}

void NetworkPeer::QueuePacket(const uint8_t* data, size_t length, SystemAddress address, PeerGUID guid)
{
    Packet* packet = VORNA_NEW(Packet, kMemNetwork)();
    // The data is copied because the source is an ENet packet or a local buffer that is gone soon
    // after. At least one byte is requested, so a null result means a failed allocation, and the
    // message is then dropped.
    packet->data = static_cast<uint8_t*>(VORNA_MALLOC_NULL(kMemNetwork, length > 0 ? length : 1));
    if (packet->data == nullptr)
    {
        VORNA_DELETE(packet, kMemNetwork);
        return;
    }
    if (length > 0)
        std::memcpy(packet->data, data, length);
    packet->length = uint32_t(length);
    packet->bitSize = uint32_t(length * 8);
    packet->systemAddress = address;
    packet->guid = guid;
    m_Queue.push_back(packet);
}

void NetworkPeer::QueueStatus(uint8_t id, SystemAddress address, PeerGUID guid)
{
    QueuePacket(&id, 1, address, guid);
}

namespace
{
// The peer whose host is being serviced on this thread: the datagram hook has only the host.
thread_local NetworkPeer* t_NetworkPeerServicing = nullptr;
}

void NetworkPeer::Service()
{
    if (m_Host == nullptr)
        return;
    // The old value is restored afterwards, so servicing one peer from within another's does not
    // leave the hook with the wrong one.
    NetworkPeer* previous = t_NetworkPeerServicing;
    t_NetworkPeerServicing = this;
    ENetEvent event;
    while (m_Host != nullptr && enet_host_service(m_Host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT: HandleConnect(event.peer); break;
        case ENET_EVENT_TYPE_RECEIVE:
            // The packet is destroyed right after handling, whether or not the message was
            // accepted; QueuePacket has made its own copy by then.
            HandleReceive(event.peer, event.packet->data, event.packet->dataLength, event.channelID);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnect(event.peer, event.data); break;
        default: break;
        }
    }
    t_NetworkPeerServicing = previous;
    // Runs after the events, so a reply that came in during this pass still counts before its
    // deadline is checked. The flush at the end sends out the answers and punches without waiting
    // for the next call.
    CheckDeadlines();
    UpdatePunches();
    if (m_Host != nullptr)
        enet_host_flush(m_Host);
}

void NetworkPeer::CheckDeadlines()
{
    if (m_Host == nullptr)
        return;
    const uint64_t now = GetTime();
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        Connection* connection = static_cast<Connection*>(peer->data);
        // A connected peer can be past its deadline too, but neither branch below applies to it.
        if (connection == nullptr || now < connection->deadlineMs)
            continue;
        if (connection->state == Connection::kConnecting)
        {
            // The application asked for this connection and must hear that it failed. An incoming
            // one that never finished its handshake was never announced, so it goes without a
            // status.
            QueueStatus(ID_CONNECTION_ATTEMPT_FAILED, connection->address, kUnassignedPeerGUID);
            DropConnection(peer);
        }
        else if (connection->state == Connection::kAwaitingHandshake)
            DropConnection(peer);  // connected at the ENet level but never said who it is
    }
    BoundHalfOpenConnections(now);
}

namespace
{
// An incoming connection the transport is still setting up (no connection of ours yet).
bool NetworkPeerIsTransportHalfOpen(const ENetPeer& peer)
{
    // Needs an empty data pointer, which leaves out our own attempts: Connect gives them a record
    // at once.
    return peer.data == nullptr && (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
                                    peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
                                    peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED);
}
}

// Gives the time since when a slot has been half open, or kNotHalfOpen. Half open are transport
// connections still being set up, incoming ones awaiting the handshake and accepted ones that have
// not spoken. With a limit of 10000 ms, a deadline of 25000 means half open since 15000. The
// search for the oldest slot relies on kNotHalfOpen comparing greater than any real time.
uint64_t NetworkPeer::HalfOpenSince(size_t slot) const
{
    const ENetPeer& peer = m_Host->peers[slot];
    if (NetworkPeerIsTransportHalfOpen(peer))
        return m_TransportHalfOpen[slot].sinceMs;
    const Connection* connection = static_cast<const Connection*>(peer.data);
    if (connection != nullptr && !connection->outgoing &&
        (connection->state == Connection::kAwaitingHandshake || (connection->state == Connection::kConnected && !connection->spoken)))
        return connection->deadlineMs - kHalfOpenTimeoutMs;
    return kNotHalfOpen;
}

void NetworkPeer::DropHalfOpen(size_t slot)
{
    ENetPeer* peer = &m_Host->peers[slot];
    const Connection* connection = static_cast<const Connection*>(peer->data);
    // The application heard of a connection that finished the handshake: it hears of its end too.
    if (connection != nullptr && connection->state == Connection::kConnected)
        QueueStatus(ID_CONNECTION_LOST, connection->address, connection->guid);
    // Without a record there is nothing to free, and the ENet peer alone is reset.
    if (connection != nullptr)
        DropConnection(peer);
    else
        enet_peer_reset(peer);
    m_TransportHalfOpen[slot] = TransportHalfOpen();
}

// Needs a running host. Connections opened from this side are left out, since they take none of
// the incoming places.
unsigned NetworkPeer::CountSpokenIncoming() const
{
    unsigned spoken = 0;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const Connection* connection = static_cast<const Connection*>(m_Host->peers[i].data);
        spoken += connection != nullptr && connection->state == Connection::kConnected && !connection->outgoing &&
                  connection->spoken;
    }
    return spoken;
}

void NetworkPeer::BoundHalfOpenConnections(uint64_t now)
{
    size_t halfOpen = 0;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        // Transport-level ones are timed from when they were first seen in their slot.
        TransportHalfOpen& seen = m_TransportHalfOpen[i];
        if (!NetworkPeerIsTransportHalfOpen(m_Host->peers[i]))
            seen = TransportHalfOpen();
        else if (seen.sinceMs == 0 || seen.connectID != m_Host->peers[i].connectID)
        {
            // A new connect ID in the same slot is a new attempt, so its time starts afresh
            // instead of being inherited from the one before.
            seen.connectID = m_Host->peers[i].connectID;
            seen.sinceMs = now;
        }
        const uint64_t since = HalfOpenSince(i);
        if (since == kNotHalfOpen)
            continue;
        // A connection that finished the handshake lives on until it is the oldest silent one too many.
        const Connection* connection = static_cast<const Connection*>(m_Host->peers[i].data);
        // Only transport connections and those without a handshake expire by time. What remains is
        // counted for the bound below.
        if (now - since >= kHalfOpenTimeoutMs && (connection == nullptr || connection->state != Connection::kConnected))
            DropHalfOpen(i);
        else
            ++halfOpen;
    }
    // Beyond the bound the oldest go, so that a new client always finds a slot and finishes first.
    for (; halfOpen > m_HalfOpenBound; --halfOpen)
    {
        // With a bound of 32 and 34 half-open slots, this runs twice and drops the two oldest. A
        // dropped slot reports kNotHalfOpen, so the next round finds the next oldest; of two
        // equally old ones the lower slot goes first.
        size_t oldest = 0;
        for (size_t i = 1; i < m_Host->peerCount; ++i)
            if (HalfOpenSince(i) < HalfOpenSince(oldest))
                oldest = i;
        DropHalfOpen(oldest);
    }
}

// The handshake -------------------------------------------------------------------------------

bool NetworkPeer::SendControl(ENetPeer* peer, const BitStream& message)
{
    // The handshake must arrive, so it is always sent reliably. As in Send, the packet is ours
    // again when ENet does not take it.
    ENetPacket* packet = enet_packet_create(message.GetData(), message.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr)
        return false;
    if (enet_peer_send(peer, kNetworkPeerControlChannel, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void NetworkPeer::HandleConnect(ENetPeer* peer)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    enet_peer_timeout(peer, 0, m_TimeoutMs, m_TimeoutMs);
    // The record made by Connect marks this as our own attempt. Its state stays kConnecting until
    // the reply arrives, so the original deadline keeps running.
    if (connection != nullptr && connection->outgoing)
    {
        // Our request reached the other side: say who we are. It answers on the control channel.
        BitStream request;
        request.WriteUInt8(kNetworkPeerHandshakeRequest);
        m_GUID.Write(request);
        request.WriteUInt16(uint16_t(connection->password.size()));
        request.WriteBytes(connection->password.data(), connection->password.size());
        SendControl(peer, request);
        return;
    }
    // An incoming connection with another data word speaks a different protocol. It is reset
    // before a record exists, so nothing has to be freed.
    if (peer->eventData != kNetworkPeerProtocolWord)
    {
        enet_peer_reset(peer);
        return;
    }
    connection = VORNA_NEW(Connection, kMemNetwork)();
    connection->state = Connection::kAwaitingHandshake;
    connection->address = NetworkPeerAddressOf(peer->address);
    // From here the client has this long to send its handshake request before CheckDeadlines drops
    // it.
    connection->deadlineMs = GetTime() + kHalfOpenTimeoutMs;
    peer->data = connection;
}

void NetworkPeer::HandleControl(ENetPeer* peer, Connection& connection, BitStream& message)
{
    uint8_t kind = 0;
    if (!message.ReadUInt8(kind))
        return;
    // The state is part of the condition, so a second request on the same connection is ignored.
    if (kind == kNetworkPeerHandshakeRequest && connection.state == Connection::kAwaitingHandshake)
    {
        PeerGUID guid;
        uint16_t passwordLength = 0;
        // The length is compared with both the buffer size and the bits left. Only after that can
        // the ReadBytes below neither overrun the buffer nor fail. The connection reference is
        // dead after the drop, hence the immediate return.
        if (!guid.Read(message) || !message.ReadUInt16(passwordLength) || passwordLength > kMaxPasswordLength ||
            passwordLength * 8u > message.GetNumberOfUnreadBits())
        {
            DropConnection(peer);
            return;
        }
        char password[kMaxPasswordLength];
        message.ReadBytes(password, passwordLength);
        uint8_t result = ID_CONNECTION_REQUEST_ACCEPTED;
        // Compared with its length, so a password may contain zero bytes. It is checked first: a
        // client with the wrong one does not learn whether the peer is full or its GUID is already
        // connected.
        if (EngineString(password, passwordLength) != m_IncomingPassword)
            result = ID_INVALID_PASSWORD;
        else
        {
            bool duplicate = false;
            for (size_t i = 0; i < m_Host->peerCount; ++i)
            {
                const Connection* other = static_cast<const Connection*>(m_Host->peers[i].data);
                duplicate = duplicate || (other != nullptr && other->state == Connection::kConnected && other->guid == guid);
            }
            // Only connections that spoke take the places: the silent ones are half open, bounded
            // apart (the oldest go), so that a newcomer always gets in and has time to speak.
            if (duplicate)
                result = ID_ALREADY_CONNECTED;
            else if (CountSpokenIncoming() >= m_MaximumIncoming)
                result = ID_NO_FREE_INCOMING_CONNECTIONS;
        }
        BitStream reply;
        reply.WriteUInt8(kNetworkPeerHandshakeReply);
        reply.WriteUInt8(result);
        m_GUID.Write(reply);
        // Tells the client the address it is seen under here, which its GetExternalID then
        // returns.
        connection.address.Write(reply);
        SendControl(peer, reply);
        connection.guid = guid;
        if (result == ID_CONNECTION_REQUEST_ACCEPTED)
        {
            // Half open until its first message.
            connection.state = Connection::kConnected;
            // The deadline no longer drops the connection; it only records when the silence began,
            // for finding the oldest half-open one.
            connection.deadlineMs = GetTime() + kHalfOpenTimeoutMs;
            QueueStatus(ID_NEW_INCOMING_CONNECTION, connection.address, guid);
        }
        else
        {
            // The delayed disconnect lets the reply with the refusal reason go out first. Because
            // of the state, the disconnect event that follows is not reported to the application.
            connection.state = Connection::kRefused;
            enet_peer_disconnect_later(peer, 0);
        }
        return;
    }
    if (kind == kNetworkPeerHandshakeReply && connection.outgoing && connection.state == Connection::kConnecting)
    {
        uint8_t result = 0;
        PeerGUID guid;
        SystemAddress seenAs;
        // A cut-off reply ends the attempt. The status is queued before the drop, which frees the
        // record the address is read from.
        if (!message.ReadUInt8(result) || !guid.Read(message) || !seenAs.Read(message))
        {
            QueueStatus(ID_CONNECTION_ATTEMPT_FAILED, connection.address, kUnassignedPeerGUID);
            DropConnection(peer);
            return;
        }
        connection.guid = guid;
        connection.externalAddress = seenAs;
        if (result == ID_CONNECTION_REQUEST_ACCEPTED)
        {
            connection.state = Connection::kConnected;
            QueueStatus(ID_CONNECTION_REQUEST_ACCEPTED, connection.address, guid);
            return;
        }
        // The result byte comes from the other side, so only the refusals expected here are passed
        // on; any other value is reported as a failed attempt.
        const bool known = result == ID_INVALID_PASSWORD || result == ID_NO_FREE_INCOMING_CONNECTIONS ||
                           result == ID_ALREADY_CONNECTED || result == ID_CONNECTION_BANNED;
        QueueStatus(known ? result : uint8_t(ID_CONNECTION_ATTEMPT_FAILED), connection.address, guid);
        // The outcome has now been reported. The record stays until the disconnect event, which
        // then only frees it.
        connection.state = Connection::kRefused;
    }
}

void NetworkPeer::HandleReceive(ENetPeer* peer, const uint8_t* data, size_t length, int channel)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    // Without a record there is no state to judge the message by. An empty message has no ID to
    // look at.
    if (connection == nullptr || length == 0)
        return;
    if (channel == kNetworkPeerControlChannel)
    {
        BitStream message(data, length);
        HandleControl(peer, *connection, message);
        return;
    }
    // Engine traffic only from connections that completed the handshake.
    if (channel != kNetworkPeerUserChannel || connection->state != Connection::kConnected)
        return;
    // Places are taken at the first message and not at the handshake. With m_MaximumIncoming 1 and
    // two silent clients, the first to speak gets the place; the other's first message is
    // discarded and the application hears that the connection was lost.
    if (!connection->spoken && !connection->outgoing && CountSpokenIncoming() >= m_MaximumIncoming)
    {
        // Others spoke first and took the last place meanwhile: this one ends as a dropped half-open one.
        DropHalfOpen(size_t(peer - m_Host->peers));
        return;
    }
    // Set even if the message is dropped below. For an outgoing connection it has no effect on the
    // count.
    connection->spoken = true;
    const uint8_t id = NetworkPeerEffectiveID(data, length);
    if (!NetworkPeerIsWireID(id))
    {
        // A forged status (say 19 or 20) would make the other side believe this connection
        // left while it stays open.
        if (!connection->forgedStatusLogged)
        {
            // Logged once per connection, so a peer that keeps sending such messages cannot flood
            // the log.
            connection->forgedStatusLogged = true;
            ErrorString(Format("Dropped status message %d sent by %s: status messages are raised only by the local peer.",
                               int(id), connection->address.ToString().c_str()));
        }
        return;
    }
    // Looks at the first byte only, so a facilitator message behind a time stamp goes to the
    // application instead. With no punch-through client attached, it is queued like other
    // messages.
    if (m_NatPunchthroughClient && data[0] == ID_NAT_CONNECT_AT_ADDRESS)
        HandleConnectAtAddress(data, length);
    else
        QueuePacket(data, length, connection->address, connection->guid);
}

void NetworkPeer::HandleDisconnect(ENetPeer* peer, uint32_t data)
{
    Connection* connection = static_cast<Connection*>(peer->data);
    if (connection != nullptr)
    {
        // The data word picks the status. A timeout carries 0 and so counts as a lost connection,
        // as does any unknown word. Connections awaiting the handshake or refused end without a
        // status.
        if (connection->state == Connection::kConnected)
            QueueStatus(data == kNetworkPeerDisconnectNotice   ? uint8_t(ID_DISCONNECTION_NOTIFICATION)
                        : data == kNetworkPeerPasswordRefusal ? uint8_t(ID_INVALID_PASSWORD)
                                                              : uint8_t(ID_CONNECTION_LOST),
                        connection->address, connection->guid);
        else if (connection->state == Connection::kConnecting)
            QueueStatus(ID_CONNECTION_ATTEMPT_FAILED, connection->address, kUnassignedPeerGUID);
        VORNA_DELETE(connection, kMemNetwork);
    }
    peer->data = nullptr;
}

// Unconnected pings ---------------------------------------------------------------------------

bool NetworkPeer::Ping(const char* host, uint16_t port)
{
    SystemAddress target;
    if (m_Host == nullptr || !ResolveHost(host, port, target))
        return false;
    // Needs no connection. True only says that the datagram went to the socket; the answer, if
    // any, comes later from Receive as an ID_PONG message holding the time that was sent.
    return SendDatagram(target, kNetworkPeerPing);
}

// Called by ENet for each raw datagram. Returning 1 means it was consumed here, 0 passes it on to
// ENet. The length is tested before the magic bytes are compared, so a very short datagram is
// never read past its end.
int NetworkPeer::InterceptDatagram(ENetHost* host, void*)
{
    NetworkPeer* self = t_NetworkPeerServicing;
    if (self == nullptr || self->m_Host != host || host->receivedDataLength < 4 ||
        std::memcmp(host->receivedData, kNetworkPeerDatagramMagic, 4) != 0)
        return 0;
    // Ours from here on: a datagram of the wrong size is dropped, never handed to ENet.
    if (host->receivedDataLength != kNetworkPeerDatagramBytes)
        return 1;
    // The exact size was checked above, so the reads below cannot run short.
    BitStream datagram(host->receivedData, host->receivedDataLength);
    datagram.IgnoreBytes(4);
    uint8_t kind = 0;
    uint64_t time = 0;
    PeerGUID guid;
    datagram.ReadUInt8(kind);
    datagram.ReadUInt64(time);
    guid.Read(datagram);
    const SystemAddress sender = NetworkPeerAddressOf(host->receivedAddress);
    if (kind == kNetworkPeerPing)
    {
        BitStream pong;
        pong.WriteBytes(kNetworkPeerDatagramMagic, 4);
        pong.WriteUInt8(kNetworkPeerPong);
        // The time is echoed unchanged: it comes from the pinging side's clock and means something
        // only there.
        pong.WriteUInt64(time);
        self->m_GUID.Write(pong);
        ENetBuffer buffer;
        buffer.data = const_cast<uint8_t*>(pong.GetData());
        buffer.dataLength = pong.GetNumberOfBytesUsed();
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    }
    else if (kind == kNetworkPeerPunch || kind == kNetworkPeerPunchReply)
    {
        // Only a first punch is answered. If replies were answered as well, two peers would go on
        // sending to each other without end.
        if (kind == kNetworkPeerPunch)
            self->SendDatagram(sender, kNetworkPeerPunchReply);
        self->PunchArrived(sender);
    }
    else if (kind == kNetworkPeerPong)
    {
        BitStream packet;
        packet.WriteUInt8(ID_PONG);
        packet.WriteUInt64(time);
        self->QueuePacket(packet.GetData(), packet.GetNumberOfBytesUsed(), sender, guid);
    }
    return 1;
}

// NAT punch-through -----------------------------------------------------------------------------

void NetworkPeer::SetNatPunchthroughClient(bool attached)
{
    // Detaching forgets the punches under way without reporting them as failed.
    m_NatPunchthroughClient = attached;
    if (!attached)
        m_Punches.clear();
}

// Only asks the facilitator to introduce the two peers. The punching starts when its answer
// reaches HandleConnectAtAddress, and true just means that the request was queued.
bool NetworkPeer::OpenNAT(PeerGUID target, SystemAddress facilitator)
{
    if (!m_NatPunchthroughClient || !IsConnected(facilitator))
        return false;
    BitStream request;
    request.WriteUInt8(ID_NAT_PUNCHTHROUGH_REQUEST);
    target.Write(request);
    return Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
}

void NetworkPeer::HandleConnectAtAddress(const uint8_t* data, size_t length)
{
    BitStream message(data, length);
    message.IgnoreBytes(1);
    Punch punch;
    uint8_t weStarted = 0;
    if (!punch.address.Read(message) || !punch.guid.Read(message) || !message.ReadUInt8(weStarted))
        return;
    punch.weStarted = weStarted != 0;
    const uint64_t now = GetTime();
    punch.deadlineMs = now + kPunchTimeoutMs;
    // Due at once, so UpdatePunches sends the first punch in the same Service pass.
    punch.nextSendMs = now;
    // A repeated introduction to the same address restarts the punch with a new deadline instead
    // of adding a second entry, which would report its result twice.
    for (Punch& existing : m_Punches)
        if (existing.address == punch.address)
        {
            existing = punch;
            return;
        }
    m_Punches.push_back(punch);
}

bool NetworkPeer::SendDatagram(SystemAddress target, uint8_t kind)
{
    if (m_Host == nullptr)
        return false;
    BitStream datagram;
    datagram.WriteBytes(kNetworkPeerDatagramMagic, 4);
    datagram.WriteUInt8(kind);
    // Only a ping needs the time, but punches carry it too so that all kinds keep the one size the
    // hook accepts.
    datagram.WriteUInt64(GetTime());
    m_GUID.Write(datagram);
    ENetAddress address = NetworkPeerENetAddressOf(target);
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(datagram.GetData());
    buffer.dataLength = datagram.GetNumberOfBytesUsed();
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) >= 0;
}

void NetworkPeer::PunchArrived(SystemAddress sender)
{
    // Matched by address and port; a sender with no open punch is ignored. The entry is erased
    // with the first arrival, so a punch and a punch reply from the same peer give one success
    // message.
    for (size_t i = 0; i < m_Punches.size(); ++i)
        if (m_Punches[i].address == sender)
        {
            const uint8_t succeeded[2] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, uint8_t(m_Punches[i].weStarted ? 1 : 0)};
            QueuePacket(succeeded, 2, sender, m_Punches[i].guid);
            m_Punches.erase(m_Punches.begin() + long(i));
            return;
        }
}

void NetworkPeer::UpdatePunches()
{
    const uint64_t now = GetTime();
    // Runs backwards so that an erase moves only entries already visited. An empty list ends the
    // loop at once.
    for (size_t i = m_Punches.size(); i-- > 0;)
    {
        Punch& punch = m_Punches[i];
        if (now >= punch.deadlineMs)
        {
            BitStream failed;
            failed.WriteUInt8(ID_NAT_PUNCHTHROUGH_FAILED);
            failed.WriteBit(punch.weStarted);
            // Must come before the erase, which ends the life of the entry that punch refers to.
            QueuePacket(failed.GetData(), failed.GetNumberOfBytesUsed(), punch.address, punch.guid);
            m_Punches.erase(m_Punches.begin() + long(i));
            continue;
        }
        if (now >= punch.nextSendMs)
        {
            SendDatagram(punch.address, kNetworkPeerPunch);
            punch.nextSendMs = now + kPunchIntervalMs;
        }
    }
}

// RPCs ----------------------------------------------------------------------------------------

void NetworkPeer::RegisterAsRemoteProcedureCall(const char* name, RPCFunction function)
{
    // Registering a name again replaces its function.
    if (name != nullptr && function != nullptr)
        m_RPCs[name] = function;
}

void NetworkPeer::UnregisterAsRemoteProcedureCall(const char* name)
{
    if (name != nullptr)
        m_RPCs.erase(name);
}

bool NetworkPeer::RPC(const char* name, const BitStream* parameters, PacketPriority priority,
                      PacketReliability reliability, int orderingChannel, SystemAddress target, bool broadcast,
                      const uint64_t* includedTimestamp, const RelayHeader* relay)
{
    if (name == nullptr || *name == '\0')
        return false;
    BitStream packet;
    // The optional relay header goes before everything else, as a kind byte and, for one client,
    // the receiver. HandleRPCPacket expects a time stamp or ID_RPC first, so the header must be
    // gone before the packet gets there.
    if (relay != nullptr && relay->kind != RelayHeader::kNone)
    {
        packet.WriteUInt8(uint8_t(relay->kind));
        if (relay->kind == RelayHeader::kToClient)
            relay->receiver.Write(packet);
    }
    if (includedTimestamp != nullptr)
    {
        packet.WriteUInt8(ID_TIMESTAMP);
        packet.WriteUInt64(*includedTimestamp);
    }
    packet.WriteUInt8(ID_RPC);
    StringCompressor::EncodeString(name, packet);
    // The exact bit count is sent, while the data follows as whole bytes: 13 bits are announced as
    // 13 and take 2 bytes. The whole parameter stream is sent, wherever its read position is.
    const uint32_t bits = parameters != nullptr ? uint32_t(parameters->GetNumberOfBitsUsed()) : 0u;
    packet.WriteUInt32(bits);
    packet.AlignWriteToByteBoundary();
    if (parameters != nullptr)
        packet.WriteBytes(parameters->GetData(), parameters->GetNumberOfBytesUsed());
    return Send(packet, priority, reliability, orderingChannel, target, broadcast);
}

// Unpacks an RPC packet and calls the registered function on the spot. An empty result means the
// function was called; otherwise the text says why it was not.
EngineString NetworkPeer::HandleRPCPacket(const uint8_t* data, size_t length, SystemAddress sender)
{
    BitStream packet(data, length);
    uint8_t id = 0;
    uint64_t timestamp = 0;
    if (!packet.ReadUInt8(id))
        return "Empty RPC packet";
    if (id == ID_TIMESTAMP && (!packet.ReadUInt64(timestamp) || !packet.ReadUInt8(id)))
        return "Truncated RPC time stamp";
    if (id != ID_RPC)
        return "Not an RPC packet";
    EngineString name;
    uint32_t bits = 0;
    if (!StringCompressor::DecodeString(name, packet) || !packet.ReadUInt32(bits))
        return "Malformed RPC packet";
    // Mirrors the padding that RPC writes after the bit count. The parameters then start on a
    // whole byte, which the pointer below depends on.
    packet.AlignReadToByteBoundary();
    if (bits > packet.GetNumberOfUnreadBits())
        return "RPC parameters longer than the packet";
    const auto found = m_RPCs.find(name);
    if (found == m_RPCs.end())
        return "Unknown RPC function " + name;
    RPCParameters parameters;
    // Points into the local packet, so the function must copy whatever it wants to keep after it
    // returns. With no parameters the pointer is null and the bit count 0.
    parameters.input = bits > 0 ? packet.GetData() + packet.GetReadOffset() / 8 : nullptr;
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.remoteTimestamp = timestamp;
    parameters.functionName = found->first.c_str();
    parameters.recipient = this;
    found->second(&parameters);
    return EngineString();
}
