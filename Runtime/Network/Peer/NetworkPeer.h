#pragma once
// NetworkPeer: the reliable-UDP peer every networking part talks through, over ENet.
//
// One ENet host per started peer, one socket. Connections are ENet peers plus a handshake of our
// own on the control channel: the connecting side sends its GUID and password, the accepting side
// answers with a result (accepted, wrong password, full, already connected), so the connecting
// side reports 14, 23, 18 or 16 and the accepting side 17. Engine traffic uses channel 0.
// Unconnected pings and pongs are single datagrams taken from the socket before ENet sees them.
// RPCs travel by function name (ID 11) with an optional time stamp (ID 27 and 8 bytes in front).
//
// Single-threaded: the peer does its work inside Receive (and Shutdown); call it from one thread,
// regularly. Every packet from the network is checked for length before it is read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Runtime/Network/Peer/SystemAddress.h"
#include "Runtime/Utilities/EngineString.h"

struct _ENetHost;
struct _ENetPeer;

// One received packet; its data is owned by the peer until DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    PeerGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

class NetworkPeer;

// What an RPC function receives.
struct RPCParameters
{
    const uint8_t* input;
    uint32_t numberOfBitsOfData;
    SystemAddress sender;
    uint64_t remoteTimestamp;  // 0 when the call carried none
    const char* functionName;
    NetworkPeer* recipient;
};

typedef void (*RPCFunction)(RPCParameters* parameters);

// The relayed forms of a send: 133 alone in front (to the server behind a proxy) or 134 and the
// final receiver's address (to one client behind the proxy).
struct RelayHeader
{
    enum Kind { kNone = 0, kToServer = 133, kToClient = 134 };
    Kind kind = kNone;
    SystemAddress receiver;
};

class NetworkPeer
{
public:
    // Connect attempts unless told otherwise.
    enum { kDefaultConnectAttempts = 12, kDefaultConnectIntervalMs = 500 };
    // Longest password accepted in a handshake, and largest packet accepted or sent.
    enum { kMaxPasswordLength = 256, kMaxPacketBytes = 1 << 20 };

    NetworkPeer();
    ~NetworkPeer();

    // Opens the socket on port (0 = the OS picks) for up to maxConnections connections, incoming
    // and outgoing. False when the socket cannot be opened or the peer already runs.
    bool Startup(unsigned maxConnections, uint16_t port);
    // Notifies every connection, waits at most blockDurationMs for the notices to leave, then
    // closes the socket and drops queued packets. Nothing when not active.
    void Shutdown(unsigned blockDurationMs);
    bool IsActive() const { return m_Host != nullptr; }

    // Incoming connections that have not finished their handshake (at the transport level or
    // ours) or have not sent a message since are half open: at most this many, or as many as the
    // connections of Startup when those are more (so that every client of a full server can join
    // at once), are kept (the oldest goes first), and those still in a handshake for at most
    // kHalfOpenTimeoutMs, so that a flood of them never takes the slot of a real client. Only
    // connections that spoke count against the maximum of incoming connections; a silent one
    // speaking when the others have taken the places is dropped. A dropped connection that had
    // finished the handshake reports 20. The socket gets that many slots beyond the connections;
    // a change takes effect at the next Startup.
    enum { kDefaultMaximumHalfOpenConnections = 16, kHalfOpenTimeoutMs = 3000 };
    void SetMaximumHalfOpenConnections(unsigned count) { m_MaximumHalfOpen = count > 0 ? count : 1; }
    unsigned GetMaximumHalfOpenConnections() const { return m_MaximumHalfOpen; }
    void SetMaximumIncomingConnections(unsigned count) { m_MaximumIncoming = count; }
    unsigned GetMaximumIncomingConnections() const { return m_MaximumIncoming; }
    // The password an incoming connection must give; empty = none.
    void SetIncomingPassword(const char* data, size_t length);
    const EngineString& GetIncomingPassword() const { return m_IncomingPassword; }

    // Starts a connection; false when the peer is not active, the host does not resolve, the
    // password is too long or no connection slot is free. The result arrives as a packet: 14, or
    // 15 when attempts x intervalMs passed without an answer, or the refusal (16, 18, 23).
    bool Connect(const char* host, uint16_t port, const char* password, size_t passwordLength,
                 unsigned attempts = kDefaultConnectAttempts, unsigned intervalMs = kDefaultConnectIntervalMs);
    // Closes one connection; with sendNotification the other side gets 19, else it finds 20 once
    // the connection times out there.
    void CloseConnection(SystemAddress target, bool sendNotification);
    // Closes one connection as refused for its password: the other side gets 23 instead of 19.
    // A relay closes this way a client that the server behind it refused.
    void RefuseForPassword(SystemAddress target);
    // True for a connected address; with includeInProgress also while connecting.
    bool IsConnected(SystemAddress target, bool includeInProgress = false) const;
    unsigned NumberOfConnections() const;
    // Sets how long an unanswered connection lives before 20 (all connections, also later ones).
    void SetTimeoutTime(unsigned timeoutMs);

    // Queues the stream's bytes for one address (or, with broadcast, every connection except
    // that address); they leave with the next Receive. False when nothing could be queued. Reliabilities map to ENet's reliable
    // (ordered) and unreliable (sequenced) modes on the given channel.
    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability, int orderingChannel,
              SystemAddress target, bool broadcast);
    bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
              int orderingChannel, SystemAddress target, bool broadcast);

    // The next packet (status or data), or null. Does the peer's work first.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);

    // Sends one unconnected ping; the answer arrives as 28 with the ping's time. The target
    // answers whether or not it accepts connections. False when the host does not resolve.
    bool Ping(const char* host, uint16_t port);

    // NAT punch-through ---------------------------------------------------------------------
    // While attached, the facilitator's 64 messages are taken in: both sides send punch
    // datagrams to each other's address until one arrives (then 74 with a second byte of 1 on
    // the side that asked, 0 on the other, from the other side's address) or kPunchTimeoutMs
    // passed (73 and one bit, set on the side that asked, with the target's GUID).
    enum { kPunchTimeoutMs = 10000, kPunchIntervalMs = 100 };
    void SetNatPunchthroughClient(bool attached);
    bool HasNatPunchthroughClient() const { return m_NatPunchthroughClient; }
    // Asks the facilitator (a connected address) for a route to the target; false when the
    // client is detached or the facilitator is not connected.
    bool OpenNAT(PeerGUID target, SystemAddress facilitator);

    // Most recent round-trip time to a connected address in ms; -1 when there is none.
    int GetLastPing(SystemAddress target) const;
    int GetAveragePing(SystemAddress target) const;
    // The millisecond clock time stamps are taken from (the same on every process of a machine).
    static uint64_t GetTime();

    PeerGUID GetMyGUID() const { return m_GUID; }
    PeerGUID GetGuidFromSystemAddress(SystemAddress address) const;
    // The bound socket's address (0.0.0.0 when bound to every interface); unassigned when inactive.
    SystemAddress GetInternalID() const;
    // Our address as the given connection's other side saw it in the handshake; unassigned
    // when unknown.
    SystemAddress GetExternalID(SystemAddress target) const;

    // RPCs ------------------------------------------------------------------------------------
    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function);
    void UnregisterAsRemoteProcedureCall(const char* name);
    bool IsRegisteredRemoteProcedureCall(const char* name) const { return name != nullptr && m_RPCs.find(name) != m_RPCs.end(); }
    // Sends an RPC packet: the name, the parameters (null = none) and, when includedTimestamp is
    // given, the time stamp in front. With a relay header the packet gets it in front of
    // everything and goes to target (the proxy).
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             int orderingChannel, SystemAddress target, bool broadcast, const uint64_t* includedTimestamp,
             const RelayHeader* relay = nullptr);
    // Runs the function of an RPC packet (11, possibly time-stamped) as coming from sender.
    // Returns an error text, empty when the call ran.
    EngineString HandleRPCPacket(const uint8_t* data, size_t length, SystemAddress sender);

private:
    struct Connection;

    void Service();
    void HandleConnect(_ENetPeer* enetPeer);
    void HandleReceive(_ENetPeer* enetPeer, const uint8_t* data, size_t length, int channel);
    void HandleDisconnect(_ENetPeer* enetPeer, uint32_t data);
    void HandleControl(_ENetPeer* enetPeer, Connection& connection, BitStream& message);
    void CheckDeadlines();
    void BoundHalfOpenConnections(uint64_t now);
    // When the connection in that slot became half open; kNotHalfOpen when it is not.
    static constexpr uint64_t kNotHalfOpen = ~uint64_t(0);
    uint64_t HalfOpenSince(size_t slot) const;
    void DropHalfOpen(size_t slot);
    // Incoming connections that finished the handshake and sent a message since: they take the places.
    unsigned CountSpokenIncoming() const;
    void DropConnection(_ENetPeer* enetPeer);
    // Closes the connections to target, telling the other side the word (0 = without notice).
    void CloseWith(SystemAddress target, uint32_t noticeWord);
    void QueueStatus(uint8_t id, SystemAddress address, PeerGUID guid);
    void QueuePacket(const uint8_t* data, size_t length, SystemAddress address, PeerGUID guid);
    bool SendControl(_ENetPeer* enetPeer, const BitStream& message);
    _ENetPeer* FindConnected(SystemAddress address) const;
    bool ResolveHost(const char* host, uint16_t port, SystemAddress& out) const;
    static int InterceptDatagram(_ENetHost* host, void* event);
    void HandleConnectAtAddress(const uint8_t* data, size_t length);
    // One datagram of ours (ping, pong or punch) with the current time and our GUID.
    bool SendDatagram(SystemAddress target, uint8_t kind);
    void UpdatePunches();
    void PunchArrived(SystemAddress sender);

    struct Punch
    {
        SystemAddress address;
        PeerGUID guid;
        bool weStarted = false;
        uint64_t deadlineMs = 0;
        uint64_t nextSendMs = 0;
    };

    _ENetHost* m_Host = nullptr;
    PeerGUID m_GUID;
    unsigned m_MaximumIncoming = 0;
    unsigned m_TimeoutMs = 10000;
    unsigned m_MaximumHalfOpen = kDefaultMaximumHalfOpenConnections;
    unsigned m_HalfOpenBound = kDefaultMaximumHalfOpenConnections;  // the bound since Startup
    // Per slot: when a connection that the transport has not finished was first seen there.
    struct TransportHalfOpen
    {
        uint32_t connectID = 0;
        uint64_t sinceMs = 0;
    };
    std::vector<TransportHalfOpen, stl_allocator<TransportHalfOpen, kMemNetworkId, sizeof(void*)> > m_TransportHalfOpen;
    EngineString m_IncomingPassword;
    bool m_NatPunchthroughClient = false;
    std::vector<Punch, stl_allocator<Punch, kMemNetworkId, sizeof(void*)> > m_Punches;
    std::vector<Packet*, stl_allocator<Packet*, kMemNetworkId, sizeof(void*)> > m_Queue;
    size_t m_QueueHead = 0;
    std::map<EngineString, RPCFunction, std::less<EngineString>,
             stl_allocator<std::pair<const EngineString, RPCFunction>, kMemNetworkId, sizeof(void*)> >
        m_RPCs;
};
