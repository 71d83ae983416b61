/*
 * Runs one side of a multiplayer session, as server or client, over a NetworkPeer that the manager
 * owns. NetworkUpdate drives it: it takes packets from the peer one at a time, and ProcessPacket
 * picks a handler by the ID byte, which changes the player table, the role or a view.
 * InitializeServer takes the server role at once, while a connect call just starts a handshake
 * that ends when MsgClientInit receives a player ID. The handlers share m_Packet and m_BitStream,
 * so they depend on running one after another inside the update loop. Disconnect is the common
 * reset, and buffered remote calls are replayed to players who join later.
 */
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Sections: construction and serialization; connection life cycle; settings and queries; the
// per-frame update and the quit step; packet dispatch; engine messages; RPC routing and buffer;
// log functions.

IMPLEMENT_CLASS(NetworkManager)

namespace
{
// The service ports are known from the start, while the matching addresses stay at 0 until a host
// name is resolved or an address is set.
constexpr uint16_t kDefaultFacilitatorPort = 50005;
constexpr uint16_t kDefaultConnectionTesterPort = 10737;
constexpr uint16_t kDefaultProxyPort = 10746;
// Written right after the kServerInit byte as an int32; MsgNewConnection must read it with the
// same width.
constexpr int kNetworkProtocolVersion = 1;
// View IDs are handed to players in batches of this size. Clients take the size from the init
// message, not from this constant, so the server's value decides.
constexpr int kServerBatchSize = 50;
// Internal connects wait this many whole seconds for a pong.
constexpr time_t kInternalConnectTimeoutSeconds = 5;
// The most batches a client accepts in one player-init message.
constexpr int kMaxBatchesInClientInit = 4096;

// Service host names: settings of this implementation.
EngineString s_FacilitatorHost = "facilitator.vorna3d.invalid";
EngineString s_ProxyHost = "proxy.vorna3d.invalid";
EngineString s_ConnectionTesterHost = "connectiontester.vorna3d.invalid";

// Gives a service address its starting form, IP 0 with the default port, so that the port is in
// place before the host name is resolved.
SystemAddress NetworkManagerUnsetAddress(uint16_t port) { return SystemAddress(0u, port); }
}

// Replaces just the names that are given: a null pointer keeps the current one. The names are
// shared by the whole file, not held per manager, and are read when a service address is next
// resolved.
void NetworkManager::SetServiceHostNames(const char* facilitator, const char* proxy, const char* connectionTester)
{
    if (facilitator != nullptr)
        s_FacilitatorHost = facilitator;
    if (proxy != nullptr)
        s_ProxyHost = proxy;
    if (connectionTester != nullptr)
        s_ConnectionTesterHost = connectionTester;
}

// Construction and serialization --------------------------------------------------------------

NetworkManager::NetworkManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_MessageQueueRunning(true),
      m_Sendrate(15.0f),
      m_LastSendTime(-1.0),
      m_PeerType(kDisconnected),
      m_PlayerID(-1),
      m_HighestPlayerID(0),
      m_MinimumAllocatableViewIDs(100),
      m_Peer(VORNA_NEW(NetworkPeer, kMemNetwork)()),
      m_Packet(nullptr),
      m_LevelPrefix(0),
      m_DebugLevel(0),
      m_SendingEnabled(0),
      m_UseNat(false),
      m_FacilitatorID(NetworkManagerUnsetAddress(kDefaultFacilitatorPort)),
      m_DoingInternalConnect(false),
      m_InternalConnectStart(0),
      m_ConnStatus(-1),
      m_ConnTesterAddress(NetworkManagerUnsetAddress(kDefaultConnectionTesterPort)),
      m_ConnTester(nullptr),
      m_MaxConnections(0),
      m_ProxyAddress(NetworkManagerUnsetAddress(kDefaultProxyPort)),
      m_UseProxy(false),
      m_RelayPort(0)
{
    m_PingThread.SetName("VornaPing");
    // Needs m_Peer, which the initializer list has created by now. It also sets state that the
    // list leaves out, such as m_ProxiedInitSent and the view ID allocator, and it sends no
    // disconnect message because the role is still kDisconnected.
    Disconnect(0, true);
    RegisterEngineRPCs();
    NetworkView::RegisterScriptRPCNames(*this);
}

NetworkManager::~NetworkManager()
{
    // The ping thread works on this object's queue, so it must have ended before the members go
    // away. Its loop returns when the queue is empty, so a running thread first works through the
    // pings still waiting.
    m_PingThread.WaitForExit();
    {
        // Records can remain if one was queued just as the thread had found the queue empty and
        // was returning. Each still holds the reference that PingWrapper took.
        Mutex::AutoLock lock(m_PingQueueLock);
        for (PingRecord* ping : m_PingQueue)
            ping->Release();
        m_PingQueue.clear();
    }
    // The buffer owns the streams made in AddRPC. RPCMsg is copied with its plain pointer and does
    // not free it, so code that drops an entry has to delete the stream first.
    for (RPCMsg& message : m_RPCBuffer)
        VORNA_DELETE(message.stream, kMemNetwork);
    m_RPCBuffer.clear();
    VORNA_DELETE(m_ConnTester, kMemNetwork);
    VORNA_DELETE(m_Peer, kMemNetwork);
}

// Stores the debug level, the send rate and the asset-to-prefab map. Session state such as the
// players and the role is not saved and starts from the constructor's values.
template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", int(kMetaHidden));
}

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // The reverse map is not serialized, so it is rebuilt from the loaded one. Clearing it first
    // removes entries from an earlier load; if two assets name the same prefab, the one visited
    // last wins.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

INSTANTIATE_TEMPLATE_TRANSFER(NetworkManager)

NetworkManager* GetNetworkManagerPtr()
{
    // The cast gives null for a missing manager as well as for one of another type, so callers of
    // this form have to check the result.
    return dynamic_cast<NetworkManager*>(GetManagerFromContext(ManagerContext::kNetworkManager));
}

// For callers that know the manager exists: a missing one trips the Assert instead of being
// returned as null.
NetworkManager& GetNetworkManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

void RegisterNetworkManagerClass() { SetClassRegistrationWithTransferSlots<NetworkManager>(); }

// Connection life cycle ----------------------------------------------------------------------

void NetworkManager::ResolveFacilitatorAddress()
{
    ResolveAddress(m_FacilitatorID, s_FacilitatorHost.c_str(), nullptr,
                   "Cannot resolve facilitator address, make sure you are connected to the internet before connecting "
                   "to a server with NAT punchthrough enabled");
}

// ResolveFacilitatorAddress reports through m_FacilitatorID and not through a return value, hence
// the two steps.
SystemAddress NetworkManager::GetResolvedFacilitatorAddress()
{
    ResolveFacilitatorAddress();
    return m_FacilitatorID;
}

void NetworkManager::SetConnectionTesterAddress(SystemAddress address)
{
    m_ConnTesterAddress = address;
    // An existing tester is kept and pointed at the new address; one is created only when there is
    // none yet.
    if (m_ConnTester == nullptr)
        m_ConnTester = VORNA_NEW(ConnectionTester, kMemNetwork)(m_ConnTesterAddress);
    m_ConnTester->SetAddress(m_ConnTesterAddress);
    // Forgets the answer obtained from the previous address. Otherwise TestConnection would go on
    // returning it without running a test.
    m_ConnStatus = kConnTestUndetermined;
}

// Returns the remembered status unless it is undetermined or a new test is forced. A test goes on
// over several frames: the value returned here is what RunTest reports at the start, and
// NetworkUpdate replaces m_ConnStatus with the tester's progress, so callers poll this method.
int NetworkManager::TestConnection(bool natTest, bool forceTest)
{
    if (m_ConnStatus != kConnTestUndetermined && !forceTest)
        return m_ConnStatus;
    // The tester is created on first use, so the host name is not looked up in games that never
    // ask for a test. An address set through SetConnectionTesterAddress has already created it and
    // skips the lookup.
    if (m_ConnTester == nullptr)
    {
        ResolveAddress(m_ConnTesterAddress, s_ConnectionTesterHost.c_str(), nullptr,
                       "Cannot resolve connection tester address, you must be connected to the internet before performing this or "
                       "set the address to something accessible to you.");
        m_ConnTester = VORNA_NEW(ConnectionTester, kMemNetwork)(m_ConnTesterAddress);
    }
    m_ConnStatus = m_ConnTester->RunTest(natTest);
    return m_ConnStatus;
}

void NetworkManager::ResolveProxyAddress()
{
    ResolveAddress(m_ProxyAddress, s_ProxyHost.c_str(), nullptr,
                   "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
}

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Passing false leaves out the password reset in Disconnect, so an incoming password set
    // before this call is not cleared there. The old session ends even if the arguments below turn
    // out to be invalid.
    Disconnect(200, false);
    if (connections < 0 || listenPort < 0 || listenPort > 0xFFFF)
    {
        ErrorString("Failed to initialize network interface. Is the listen port already in use?");
        return kFailedToCreatedSocketOrThread;
    }
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // Asks for two slots more than the players need: 32 players give 34 slots, and the incoming
    // limit set below is 32. The other two leave room for connections this peer opens itself, to
    // the facilitator and the proxy.
    if (!m_Peer->Startup(unsigned(connections) + 2, uint16_t(listenPort)))
    {
        ErrorString("Failed to initialize network interface. Is the listen port already in use?");
        return kFailedToCreatedSocketOrThread;
    }
    m_Peer->SetMaximumIncomingConnections(unsigned(connections));
    // The server is player 0. MsgNewConnection raises m_HighestPlayerID before using it, so the
    // first client becomes player 1.
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_SendingEnabled = 0xFFFFFFFFu;
    // The server takes the first batch for itself, recorded under owner 0, before any client can
    // be given one. MsgStateUpdate later relies on these owner records to decide who may update a
    // view.
    m_NetworkViewIDAllocator.Clear(kServerBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    m_NetworkViewIDAllocator.AddOwnBatch(m_NetworkViewIDAllocator.AllocateBatch(0));
    m_PeerType = kServer;
    NetworkInfo(nullptr, "Running as server. Player ID is 0.");

    // A facilitator that cannot be reached is reported but does not undo the start: the server is
    // already running, and the method still returns kNoError.
    if (m_UseNat && !m_Peer->IsConnected(m_FacilitatorID))
    {
        ResolveFacilitatorAddress();
        if (!m_Peer->Connect(m_FacilitatorID.ToString(false).c_str(), m_FacilitatorID.port, "", 0))
            ErrorString("Failed to connect to NAT facilitator\n");
    }
    // Without a proxy the server is ready now and scripts are told with 0. With a proxy the
    // kServerInitialized message waits for the proxy's answer, and MsgProxyInit sends it with -2
    // for success or -1 for failure.
    if (!m_UseProxy)
    {
        SendMessageToEveryoneWithInt(kServerInitialized, 0);
        return kNoError;
    }
    ResolveProxyAddress();
    if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                         m_ProxyPassword.size()))
        ErrorString(Format("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str()));
    return kNoError;
}

int NetworkManager::Connect(const EngineString& ip, int port, int clientPort, const EngineString& password)
{
    // Must come before Startup, because Disconnect shuts the peer down. It also clears the
    // incoming password and the stored server password.
    Disconnect(200, true);
    // The range is checked before the narrowing cast, since 65536 would otherwise turn into port
    // 0. A bad port also keeps Startup from being called at all.
    if (clientPort < 0 || clientPort > 0xFFFF || !m_Peer->Startup(2, uint16_t(clientPort)))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return kFailedToCreatedSocketOrThread;
    }
    return ConnectInternal(ip, port, password);
}

// Expects a started peer: Connect has just started it, and the pong branch of ProcessPacket comes
// here after ConnectToIPs did. kNoError means that the request went out, not that a session
// exists; the role changes in MsgClientInit.
int NetworkManager::ConnectInternal(const EngineString& ip, int port, const EngineString& password)
{
    // HandleConnectionAccepted reads this flag to decide whether the facilitator's acceptance
    // should start a punchthrough, which a direct connection does not use.
    SetUseNat(false);
    if (m_UseProxy)
    {
        ResolveProxyAddress();
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             m_ProxyPassword.size()))
        {
            ErrorString(Format("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return kFailedToCreatedSocketOrThread;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // The peer itself connects to the proxy, so the real server's address and password are put
        // aside here. HandleConnectionAccepted writes them into the init message for the proxy.
        m_ServerAddress = SystemAddress(ip.c_str(), uint16_t(port));
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (port < 0 || port > 0xFFFF ||
             !m_Peer->Connect(ip.c_str(), uint16_t(port), password.c_str(), password.size()))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return kIncorrectParameters;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return kNoError;
}

// Pings every usable address and connects to whichever answers first. The connection itself is
// made in the pong branch of ProcessPacket; if no pong comes in time, NetworkUpdate reports the
// failure.
int NetworkManager::ConnectToIPs(const std::vector<EngineString>& ips, int port, int clientPort, const EngineString& password)
{
    // With a single address there is nothing to choose between, so the ping round is skipped.
    if (ips.size() == 1)
        return Connect(ips[0], port, clientPort, password);
    if (ips.empty())
    {
        ErrorString("Empty host IP list given in Connect\n");
        return kEmptyConnectTarget;
    }
    // Kept for the pong branch, which makes the actual connection after this call has returned.
    if (!password.empty())
        m_ServerPassword = password;
    for (const EngineString& ip : ips)
    {
        if (ip.empty())
            continue;
        // The peer is started at the first non-empty address. Later rounds find it active and skip
        // the port check and Startup.
        if (!m_Peer->IsActive() && (clientPort < 0 || clientPort > 0xFFFF || !m_Peer->Startup(2, uint16_t(clientPort))))
        {
            ErrorString("Failed to initialize network connection before connecting.");
            return kFailedToCreatedSocketOrThread;
        }
        // A port out of range sends no ping, yet the wait below still starts, so the caller hears
        // of the failure through the timeout.
        if (port >= 0 && port <= 0xFFFF)
            m_Peer->Ping(ip.c_str(), uint16_t(port));
        m_DoingInternalConnect = true;
        m_InternalConnectStart = std::time(nullptr);
    }
    return kNoError;
}

int NetworkManager::ConnectToGUID(const EngineString& guid, int clientPort, const EngineString& password)
{
    // Disconnect does not touch this flag, so it can be set ahead of it. HandleConnectionAccepted
    // needs it to treat the facilitator's acceptance as the start of a punchthrough.
    SetUseNat(true);
    Disconnect(200, true);
    if (clientPort < 0 || clientPort > 0xFFFF || !m_Peer->Startup(2, uint16_t(clientPort)))
    {
        ErrorString("Failed to initialize network connection before connecting.");
        return kFailedToCreatedSocketOrThread;
    }
    ResolveFacilitatorAddress();
    // The target is not contacted yet. Once the facilitator accepts, HandleConnectionAccepted
    // opens the NAT path to m_NATTarget, and the success packet for that makes ProcessPacket
    // connect to the target itself.
    if (!m_Peer->Connect(m_FacilitatorID.ToString(false).c_str(), m_FacilitatorID.port, "", 0))
    {
        ErrorString(Format("Failed to connect to NAT facilitator at %s\n", m_FacilitatorID.ToString().c_str()));
        return kFailedToCreatedSocketOrThread;
    }
    NetworkInfo(nullptr, "Sent connect request to facilitator at %s\n", m_FacilitatorID.ToString().c_str());
    // Has to follow Disconnect, which empties m_ServerPassword. The value is used when the
    // punchthrough has succeeded.
    if (!password.empty())
        m_ServerPassword = password;
    m_NATTarget.FromString(guid.c_str());
    return kNoError;
}

// Ends a session and returns the session state to its starting values. It also works when no
// session exists, as in the constructor. The resetParams argument decides only whether the
// incoming password goes too; NAT and proxy settings are left alone.
void NetworkManager::Disconnect(int timeoutMs, bool resetParams)
{
    if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
    {
        masterServer->UnregisterHost();
        masterServer->ShutdownQueryPeer();
    }
    // Negative timeouts become 0 first, since a direct cast to unsigned would turn -1 into an
    // enormous wait.
    m_Peer->Shutdown(timeoutMs > 0 ? unsigned(timeoutMs) : 0u);
    // The role still has its old value here, so the message goes out only if there was a session.
    // It is sent before the resets below, so a script that reacts to it still finds the old role
    // and player list.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendMessageToEveryoneWithInt(kDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION);
    if (resetParams)
        m_Peer->SetIncomingPassword("", 0);
    m_Players.clear();
    m_PeerType = kDisconnected;
    // Message handling may have been paused during the session. Left off, it would keep
    // NetworkUpdate from receiving anything in the next one.
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    for (RPCMsg& message : m_RPCBuffer)
        VORNA_DELETE(message.stream, kMemNetwork);
    m_RPCBuffer.clear();
    m_ServerAddress = kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_ProxiedInitSent = false;
    m_DoingInternalConnect = false;
    m_LastSendTime = -1.0;
    m_HighestPlayerID = 0;
    m_PlayerID = -1;
    m_UsedInitIndices.clear();
    // Views outlive the session, so each has to drop what it kept for it. The walk uses the list
    // of all views, not just those in m_Sources.
    for (ListNode* node = m_AllNetworkViews.front(); node != m_AllNetworkViews.end(); node = node->GetNext())
        static_cast<NetworkViewListNode*>(node)->GetView()->ResetOnDisconnect();
    // Batches given out in the old session lose their meaning here. The last two arguments are the
    // server's index and this peer's own, with -1 for a peer that has no player ID.
    m_NetworkViewIDAllocator.Clear(kServerBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
}

void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
        ErrorString("You may not be connected when initializing security layer.");
}

void NetworkManager::CloseConnection(int player, bool sendNotification)
{
    const SystemAddress address = GetPlayerAddress(player);
    // GetPlayerAddress answers an unknown player with the unassigned address, so this is the test
    // for a player who is not in the table.
    if (address.IsUnassigned())
    {
        ErrorString("Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(address, sendNotification);
}

// Settings and queries -----------------------------------------------------------------------

void NetworkManager::SetMaxConnections(int connections)
{
    // The value -1 freezes the session at its present size: with 3 players in the table the limit
    // becomes 3. Other negative values are ignored, as the cast to unsigned would make them a huge
    // limit.
    if (connections == -1)
        connections = int(m_Players.size());
    if (connections < 0)
        return;
    m_Peer->SetMaximumIncomingConnections(unsigned(connections));
    m_MaxConnections = connections;
}

// The peer keeps this password, and RelayedPasswordMatches reads it back to check proxied clients.
// It is separate from m_ServerPassword, which this side presents when it connects to someone else.
void NetworkManager::SetIncomingPassword(const EngineString& password)
{
    m_Peer->SetIncomingPassword(password.c_str(), password.size());
}

EngineString NetworkManager::GetIncomingPassword() const { return m_Peer->GetIncomingPassword(); }

void NetworkManager::SetFacilitatorAddress(SystemAddress address)
{
    m_Peer->CloseConnection(m_FacilitatorID, true);
    // Remembered so that HandleDisconnection on a server can ignore the loss of a connection it
    // closed on purpose, instead of looking for a player at that address.
    m_OldFacilitatorID = m_FacilitatorID;
    m_FacilitatorID = address;
    if (m_Peer->IsConnected(m_OldFacilitatorID) &&
        !m_Peer->Connect(m_FacilitatorID.ToString(false).c_str(), m_FacilitatorID.port, "", 0))
        ErrorString("Internal problem connecting to new facilitator address");
}

// Groups are bits of a 32-bit mask: group 3 is 1 << 3, or 8. The range test comes first because
// shifting by 32 or more, or by a negative number, is undefined. This mask governs the view states
// sent by SendViewStates, for all players together.
void NetworkManager::SetSendingGlobal(int group, bool enabled)
{
    if (group < 0 || group > 31)
        return;
    if (enabled)
        m_SendingEnabled |= 1u << group;
    else
        m_SendingEnabled &= ~(1u << group);
}

// Changes what this peer accepts from one player; MsgStateUpdate drops updates for views whose
// group is off. An unknown player is reported as an error, while a group outside 0 to 31 is
// ignored silently.
void NetworkManager::SetReceivingEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = FindPlayerEntry(player);
    if (entry == nullptr)
    {
        ErrorString("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group > 31)
        return;
    if (enabled)
        entry->receiveGroupMask |= 1u << group;
    else
        entry->receiveGroupMask &= ~(1u << group);
}

// The per-player counterpart of SetSendingGlobal. Broadcasts, targeted calls and the replay of
// buffered calls consult this mask, so switching a group off before a call is buffered or sent
// keeps it from this player.
void NetworkManager::SetSendingEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = FindPlayerEntry(player);
    if (entry == nullptr)
    {
        ErrorString("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group > 31)
        return;
    if (enabled)
    {
        entry->sendGroupMask |= 1u << group;
        NetworkInfo(nullptr, "Enabling sending group %d for player %d", group, player);
    }
    else
    {
        entry->sendGroupMask &= ~(1u << group);
        NetworkInfo(nullptr, "Disabling sending group %d for player %d", group, player);
    }
}

// The result points into m_Players itself and holds only until a player is added or removed. Do
// not keep it across a message to scripts, which may change the table.
PlayerTable* NetworkManager::FindPlayerEntry(int player)
{
    for (PlayerTable& entry : m_Players)
        if (entry.playerIndex == player)
            return &entry;
    return nullptr;
}

// The search changes nothing, so the cast merely lets both forms share one loop; the result is
// const again.
const PlayerTable* NetworkManager::GetPlayerEntry(int player) const
{
    return const_cast<NetworkManager*>(this)->FindPlayerEntry(player);
}

PlayerTable* NetworkManager::FindPlayerEntryByAddress(SystemAddress address)
{
    for (PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return &entry;
    return nullptr;
}

// On a client the table holds the entry that MsgClientInit made for the server, so the list names
// the server and not the other clients.
std::vector<int> NetworkManager::GetConnectedPlayers() const
{
    std::vector<int> players;
    for (const PlayerTable& entry : m_Players)
        players.push_back(entry.playerIndex);
    return players;
}

SystemAddress NetworkManager::GetPlayerAddress(int player) const
{
    const PlayerTable* entry = GetPlayerEntry(player);
    return entry != nullptr ? entry->playerAddress : kUnassignedSystemAddress;
}

// Returns -1 for an address not in the table. Real players start at 0, so callers can use a
// negative result as the sign of an unknown sender.
int NetworkManager::FindPlayerByAddress(SystemAddress address) const
{
    for (const PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return entry.playerIndex;
    return -1;
}

EngineString NetworkManager::GetIPAddress(int player) const
{
    // Index -2 means this server as seen through the proxy. It is the same number that
    // MsgProxyInit passes to scripts when the relay is ready, so they can hand it straight back to
    // these queries.
    if (player == -2 && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const PlayerTable* entry = GetPlayerEntry(player);
    return entry != nullptr ? entry->playerAddress.ToString(false) : EngineString();
}

uint16_t NetworkManager::GetPort(int player) const
{
    // Here -2 is answered for any server: the relay port with a proxy, and 0 without one, which is
    // also the answer for an unknown player.
    if (player == -2 && IsServer())
        return m_UseProxy ? m_RelayPort : 0;
    const PlayerTable* entry = GetPlayerEntry(player);
    return entry != nullptr ? entry->playerAddress.port : 0;
}

EngineString NetworkManager::GetPlayerGUID(int player) const
{
    if (player == -2 && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    const PlayerTable* entry = GetPlayerEntry(player);
    return entry != nullptr ? entry->guid : EngineString("0");
}

int NetworkManager::GetLastPing(int player) const
{
    const PlayerTable* entry = GetPlayerEntry(player);
    // A relayed player has no direct connection to this peer, so the time measured is that to the
    // proxy, not the whole way to the player. An unknown player gives -1.
    return entry != nullptr ? m_Peer->GetLastPing(entry->relayed ? m_ProxyAddress : entry->playerAddress) : -1;
}

uint16_t NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

EngineString NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(m_ServerAddress).ToString(false);
}

uint16_t NetworkManager::GetExternalPort() const { return m_Peer->GetExternalID(m_ServerAddress).port; }

// Answers for one player's own send mask; the global mask is not part of it. An address missing
// from the table counts as not allowed and is logged.
bool NetworkManager::MaySendToPlayer(SystemAddress address, int group) const
{
    for (const PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return group >= 0 && group < 32 && (entry.sendGroupMask & (1u << group)) != 0;
    // The log functions are not const, hence the cast.
    const_cast<NetworkManager*>(this)->NetworkInfo(
        nullptr, "NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
    return false;
}

bool NetworkManager::MayReceiveGroup(SystemAddress address, int group) const
{
    for (const PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return group >= 0 && group < 32 && (entry.receiveGroupMask & (1u << group)) != 0;
    return false;
}

// Pings ----------------------------------------------------------------------------------------

void* NetworkManager::PingThreadLoop(void* data)
{
    // Runs on the ping thread. The lock covers just the removal of one record and not the ping
    // itself, so the main thread can add records while a slow ping is under way.
    NetworkManager* self = static_cast<NetworkManager*>(data);
    for (;;)
    {
        PingRecord* ping = nullptr;
        {
            Mutex::AutoLock lock(self->m_PingQueueLock);
            // An empty queue ends the thread instead of making it wait. PingWrapper or
            // NetworkUpdate starts it again when there is more to do.
            if (self->m_PingQueue.empty())
                return nullptr;
            ping = self->m_PingQueue.front();
            self->m_PingQueue.pop_front();
        }
        PingThread(ping);
    }
}

void NetworkManager::PingWrapper(PingRecord* ping)
{
    if (ping == nullptr)
        return;
    // The queue takes its own reference before the record is visible to the thread, which may pick
    // it up as soon as the lock is released.
    ping->AddReference();
    {
        Mutex::AutoLock lock(m_PingQueueLock);
        m_PingQueue.push_back(ping);
    }
    // A thread still at work will normally find the new record itself. If it is just about to
    // return, the record waits until NetworkUpdate notices it.
    if (!m_PingThread.IsRunning())
    {
        // Finishes off the earlier run before the same thread object is started again.
        m_PingThread.WaitForExit();
        m_PingThread.Run(&NetworkManager::PingThreadLoop, this);
    }
}

// The per-frame update and the quit step --------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    PROFILER_AUTO(gNetworkUpdate, this);
    // While message handling is paused nothing is fetched from the peer, so the packet loop below
    // does not run. The rest of the update still does.
    m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;

    // The test is strictly greater, on whole seconds: an attempt started at 100 still stands at
    // 105 and fails at 106. Clearing the flag first means that a late pong is logged but opens no
    // connection.
    if (m_DoingInternalConnect && std::time(nullptr) - m_InternalConnectStart > kInternalConnectTimeoutSeconds)
    {
        m_DoingInternalConnect = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, kInternalDirectConnectFailed);
    }

    if (m_ConnTester != nullptr)
        m_ConnStatus = m_ConnTester->Update();

    // The queued pings run one after the other on the ping thread.
    bool pingWaiting;
    {
        Mutex::AutoLock lock(m_PingQueueLock);
        pingWaiting = !m_PingQueue.empty();
    }
    // Catches a record that was queued while the last run was ending, when PingWrapper still saw
    // the thread as running and did not start it.
    if (pingWaiting && !m_PingThread.IsRunning())
    {
        m_PingThread.WaitForExit();
        m_PingThread.Run(&NetworkManager::PingThreadLoop, this);
    }

    while (m_Packet != nullptr)
    {
        // An empty packet gets ID 0 and goes to no ProcessPacket case because of the length test
        // below, but it is still handed back to the peer.
        uint8_t id = m_Packet->length > 0 ? m_Packet->data[0] : 0;
        // A timestamped packet starts with the ID_TIMESTAMP byte and eight bytes of time, so the
        // real ID is at index 9. The length must be at least 10 for that byte to exist.
        if (id == ID_TIMESTAMP && m_Packet->length > 9)
            id = m_Packet->data[9];
        MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
        // Packets from the master server go to its own interface whatever their ID, so they do not
        // reach the game's handlers.
        if (masterServer != nullptr && m_Packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->HandlePacket(*m_Packet);
        else if (m_Packet->length > 0)
            ProcessPacket(id);
        // The packet's memory goes back to the peer here, so a handler must copy anything it wants
        // to keep beyond its own call.
        m_Peer->DeallocatePacket(m_Packet);
        // The flag is read again each round because a handler can run scripts that pause the
        // queue. The loop then stops and fetches no more packets in this update.
        m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }
    m_Packet = nullptr;

    if (m_Peer->IsActive())
    {
        TimeManager* time = GetTimeManagerPtr();
        const double now = time != nullptr ? time->GetRealtime() : 0.0;
        // At the default rate of 15 a send is due about every 0.067 seconds. The starting value of
        // -1 makes the first one due at once, as -1 + 0.067 is below any time from 0 on. A rate of
        // 0 or less turns sending off and also keeps the division valid.
        if (m_Sendrate > 0.0f && m_LastSendTime + 1.0 / m_Sendrate < now && !m_Players.empty())
        {
            SendViewStates();
            m_LastSendTime = now;
        }
        // A sleep of zero gives up the rest of this thread's turn so that others can run.
        Thread::Sleep(0.0);
    }
}

void NetworkManager::NetworkOnApplicationQuit()
{
    const InputManager* input = GetInputManagerPtr();
    // Acts only on a real request to quit; without an input manager there is none to see, so the
    // session goes on.
    if (input == nullptr || !input->GetShouldQuit())
        return;
    // From here on the settings that Disconnect leaves alone are put back to the constructor's
    // values, so that a later session starts from the defaults.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    SetUseNat(false);
    m_FacilitatorID = NetworkManagerUnsetAddress(kDefaultFacilitatorPort);
    m_ConnTesterAddress = NetworkManagerUnsetAddress(kDefaultConnectionTesterPort);
    VORNA_DELETE(m_ConnTester, kMemNetwork);
    // TestConnection and NetworkUpdate take a non-null pointer for a live tester, so it has to be
    // cleared after the delete.
    m_ConnTester = nullptr;
    m_ConnStatus = -1;
    m_MaxConnections = 0;
    m_PingThread.WaitForExit();
    m_ProxyAddress = NetworkManagerUnsetAddress(kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Packet dispatch -----------------------------------------------------------------------------

void NetworkManager::ProcessPacket(uint8_t id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    const EngineString senderText = sender.ToString();
    switch (id)
    {
    case 1: break;
    case ID_RPC:
    {
        // The peer gets the whole packet, including any timestamp in front; NetworkUpdate stepped
        // past the timestamp only to find the ID.
        const EngineString error = m_Peer->HandleRPCPacket(m_Packet->data, m_Packet->length, sender);
        if (!error.empty())
            NetworkError(nullptr, "%s", error.c_str());
        break;
    }
    case ID_CONNECTION_REQUEST_ACCEPTED: HandleConnectionAccepted(); break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        ErrorString(Format("The connection request to %s failed. Are you sure the server can be connected to?", senderText.c_str()));
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_CONNECTION_ATTEMPT_FAILED);
        break;
    case ID_ALREADY_CONNECTED:
        NetworkError(nullptr,
                     "Failed to connect to %s because this system is already connected. This can occur when the network "
                     "connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     senderText.c_str());
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_ALREADY_CONNECTED);
        break;
    case ID_NEW_INCOMING_CONNECTION:
        if (sender == m_ConnTesterAddress)
        {
            // The service reached the game port: the public-address test succeeded.
            if (m_ConnTester != nullptr)
            {
                m_ConnStatus = kPublicIPIsConnectable;
                m_ConnTester->ReportTestSucceeded();
            }
            break;
        }
        // A server does no more than log here. The newcomer becomes a player when its kServerInit
        // message reaches MsgNewConnection. A peer that is not a server has no use for incoming
        // connections and closes this one.
        if (IsServer())
            NetworkInfo(nullptr, "New connection established (%s)", senderText.c_str());
        else
        {
            m_Peer->CloseConnection(sender, true);
            NetworkError(nullptr, "New incoming connection but not a server.");
        }
        break;
    case ID_NO_FREE_INCOMING_CONNECTIONS:
        ErrorString("The system we attempted to connect to is not accepting new connections.");
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_NO_FREE_INCOMING_CONNECTIONS);
        break;
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST: HandleDisconnection(id); break;
    case ID_RSA_PUBLIC_KEY_MISMATCH:
        ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_RSA_PUBLIC_KEY_MISMATCH);
        break;
    case ID_CONNECTION_BANNED:
        ErrorString("We are banned from the system we attempted to connect to.");
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_CONNECTION_BANNED);
        break;
    case ID_INVALID_PASSWORD:
        // After the proxy took our 132, a refusal through it is the server's.
        if (sender == m_ProxyAddress && !m_ProxiedInitSent)
            ErrorString("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            ErrorString("The remote system is using a password and has refused our connection because we did not set the correct password.");
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_INVALID_PASSWORD);
        break;
    case ID_MODIFIED_PACKET: ErrorString("A packet has been tampered with in transit."); break;
    case ID_PONG:
        LogString(Format("Received pong from %s", senderText.c_str()));
        // The first pong decides which address is used: clearing the flag makes later pongs mere
        // log lines. The password is the one ConnectToIPs put aside.
        if (m_DoingInternalConnect)
        {
            m_DoingInternalConnect = false;
            ConnectInternal(sender.ToString(false), sender.port, m_ServerPassword);
        }
        break;
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        // Both messages carry the target's GUID straight after the ID byte, so they share the
        // reading code and differ only in the text and in the reason passed to scripts.
        m_BitStream.SetData(m_Packet->data, m_Packet->length);
        m_BitStream.IgnoreBytes(1);
        PeerGUID target;
        target.Read(m_BitStream);
        if (id == ID_NAT_TARGET_NOT_CONNECTED)
            ErrorString(Format("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(), senderText.c_str()));
        else
            ErrorString(Format("Connection to target %s lost\n", target.ToString().c_str()));
        SendMessageToEveryoneWithInt(kConnectionAttemptFailed, id);
        break;
    }
    case ID_NAT_PUNCHTHROUGH_FAILED:
    {
        m_BitStream.SetData(m_Packet->data, m_Packet->length);
        m_BitStream.IgnoreBytes(1);
        // The bit tells which side began the attempt. Only the side that began it has a pending
        // connection to report as failed; the other merely logs.
        bool weStarted = false;
        m_BitStream.ReadBit(weStarted);
        if (weStarted)
        {
            ErrorString(Format("Initiating NAT punchthrough attempt to target %s failed\n", m_Packet->guid.ToString().c_str()));
            SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_NAT_PUNCHTHROUGH_FAILED);
        }
        else
            ErrorString(Format("Receiving NAT punchthrough attempt from target %s failed\n", m_Packet->guid.ToString().c_str()));
        break;
    }
    case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        // A nonzero second byte marks the side that asked for the punchthrough. That side now
        // opens the real connection over the new path, while the other logs and leaves the
        // connecting to its partner.
        if (m_Packet->length > 1 && m_Packet->data[1] != 0)
        {
            NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", senderText.c_str());
            m_ServerAddress = sender;
            if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str(), m_ServerPassword.size()))
                ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        }
        else
            NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
        break;
    case kStateUpdate:
    case kStateUpdateInitial:
        // MsgStateUpdate reads m_BitStream and not m_Packet, because MsgRelayedPacket also calls
        // it with a packet nested inside another.
        m_BitStream.SetData(m_Packet->data, m_Packet->length);
        MsgStateUpdate(sender);
        break;
    case kClientInit: MsgClientInit(); break;
    case kRemoveRPCs: MsgRemoveRPCs(); break;
    // The unassigned address stands for a direct connection; MsgRelayedPacket passes the real
    // client's address instead.
    case kServerInit: MsgNewConnection(kUnassignedSystemAddress); break;
    case kRelayedPacket: MsgRelayedPacket(); break;
    case kProxyInit: MsgProxyInit(); break;
    default: NetworkError(nullptr, "Unhandled message %d from %s", int(m_Packet->data[0]), senderText.c_str()); break;
    }
}

// Runs when someone accepted a connection this peer asked for. Who accepted decides the next step:
// the facilitator, the proxy, or the game server itself. The cases that concern services return
// early, and what is left sends a client's init message.
void NetworkManager::HandleConnectionAccepted()
{
    const SystemAddress sender = m_Packet->systemAddress;
    const bool fromFacilitator = sender == m_FacilitatorID;
    const bool fromProxy = sender == m_ProxyAddress;
    if (fromFacilitator && m_UseNat && !IsServer())
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", sender.ToString().c_str());
        NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_NATTarget.ToString().c_str(), sender.ToString().c_str());
        // The facilitator is only a go-between, so no init message is sent to it. A success comes
        // back later as ID_NAT_PUNCHTHROUGH_SUCCEEDED; a refusal to start is reported to scripts
        // right away.
        if (!m_Peer->OpenNAT(m_NATTarget, sender))
        {
            ErrorString(Format("Initiating NAT punchthrough attempt to target %s failed\n", m_NATTarget.ToString().c_str()));
            SendMessageToEveryoneWithInt(kConnectionAttemptFailed, ID_NAT_PUNCHTHROUGH_FAILED);
        }
        return;
    }
    if (fromFacilitator && IsServer())
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (fromProxy && IsServer())
    {
        if (!m_UseProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // Registers this server with the proxy. The answer, with the port the proxy has opened,
        // arrives in MsgProxyInit, and only then are scripts told that the server is ready.
        BitStream message;
        message.WriteUInt8(kProxyInit);
        message.WriteInt32(1);
        if (SendEngineMessage(message, m_ProxyAddress))
            NetworkInfo(nullptr, "Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        else
            ErrorString("Failed to send server init to proxy server.");
        return;
    }
    BitStream message;
    SystemAddress target = sender;
    if (m_UseProxy)
    {
        // The proxy needs to know which server is meant, so the address put aside by
        // ConnectInternal travels in the message, followed by the password.
        message.WriteUInt8(kProxyClientInit);
        message.WriteInt32(1);
        m_ServerAddress.Write(message);
        // A bit says whether a password follows as an int32 length and its bytes.
        // RelayedPasswordMatches reads the same form on the server, so the two must change
        // together.
        if (!m_ServerPassword.empty())
        {
            message.Write1();
            message.WriteInt32(int32_t(m_ServerPassword.size()));
            message.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
        }
        else
            message.Write0();
        message.WriteBit(m_UseNat);
        message.WriteInt32(1);
        target = m_ProxyAddress;
        m_ProxiedInitSent = true;
        NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        message.WriteUInt8(kServerInit);
        message.WriteInt32(kNetworkProtocolVersion);
        // From now on this address is the server: MsgClientInit and MsgStateUpdate refuse messages
        // from others, and direct calls are sent to it.
        m_ServerAddress = sender;
    }
    if (!SendEngineMessage(message, target))
        ErrorString("Failed to send client init to server.");
    NetworkInfo(nullptr, "Connected to %s\n", sender.ToString().c_str());
}

// Sorts a lost connection by who was at the other end. The services are tested before the players
// because they have no entry in the player table, and treating them as clients would end in an
// error.
void NetworkManager::HandleDisconnection(uint8_t id)
{
    const SystemAddress sender = m_Packet->systemAddress;
    // These addresses were replaced on purpose, so their loss needs no action.
    if (IsServer() && (sender == m_OldMasterServerID || sender == m_OldFacilitatorID))
        return;
    if (sender == m_ConnTesterAddress)
        return;
    if (sender == m_FacilitatorID && IsServer())
    {
        // A server keeps its link to the facilitator alive by asking for a new connection straight
        // away. No player is affected, so scripts are not told.
        if (m_Peer->Connect(m_FacilitatorID.ToString(false).c_str(), m_FacilitatorID.port, "", 0))
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
            ErrorString(Format("Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorID.ToString().c_str()));
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkLog(nullptr, "Lost connection to proxy server at %s", sender.ToString().c_str());
        // A client's route to the server ran through the proxy, so for its scripts the session is
        // over. A server merely logs the loss.
        if (IsClient())
            SendMessageToEveryoneWithInt(kDisconnectedFromServer, id);
        return;
    }
    if (!IsServer())
    {
        LogString("The server has disconnected from the client. Most likely the server has shut down.");
        ClientConnectionDisconnected(id);
        return;
    }
    NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s", FindPlayerByAddress(sender),
                sender.ToString().c_str());
    ServerConnectionDisconnected(sender);
}

// Does less than Disconnect: it clears the role and the player table but leaves the peer running.
// The message goes out first, so scripts still see the client role while they handle it.
void NetworkManager::ClientConnectionDisconnected(int reason)
{
    SendMessageToEveryoneWithInt(kDisconnectedFromServer, reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::ServerConnectionDisconnected(SystemAddress address)
{
    PlayerTable* entry = FindPlayerEntryByAddress(address);
    // Covers connections that ended before their init message made them players, as well as an
    // address whose entry is already gone.
    if (entry == nullptr || entry->playerIndex == -1)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Set before scripts hear of it: a call they broadcast in response then skips the player who
    // has left, although the entry is still in the table.
    entry->isDisconnected = true;
    SendMessageToEveryoneWithInt(kPlayerDisconnected, entry->playerIndex);
    // Scripts ran meanwhile: the table is searched again.
    for (size_t i = 0; i < m_Players.size(); ++i)
        if (m_Players[i].playerAddress == address)
        {
            // Gives the slot back so that GetValidInitIndex can reuse it. The range test covers a
            // table that scripts emptied meanwhile, for example through Disconnect.
            const int initIndex = m_Players[i].initIndex;
            if (initIndex >= 0 && size_t(initIndex) < m_UsedInitIndices.size())
                m_UsedInitIndices[size_t(initIndex)] = false;
            m_Players.erase(m_Players.begin() + long(i));
            break;
        }
}

// Finds the lowest free slot in which views keep their per-player flags. With the slots used,
// free, used it returns 1; with none free it adds one at the end. Reuse keeps the indices small
// although player IDs go on rising.
int NetworkManager::GetValidInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            for (ListNode* node = m_AllNetworkViews.front(); node != m_AllNetworkViews.end(); node = node->GetNext())
            {
                NetworkView* view = static_cast<NetworkViewListNode*>(node)->GetView();
                // The slot may carry flags from the player who had it before. Without this reset a
                // view would count the initial state as already sent to the newcomer.
                view->SetInitialStateSentByIndex(int(i), false);
                view->SetScopeByIndex(int(i), true);
            }
            return int(i);
        }
    m_UsedInitIndices.push_back(true);
    const int index = int(m_UsedInitIndices.size() - 1);
    // A slot that was not used before has no sent flag to clear, so the scope alone is set.
    for (ListNode* node = m_AllNetworkViews.front(); node != m_AllNetworkViews.end(); node = node->GetNext())
        static_cast<NetworkViewListNode*>(node)->GetView()->SetScopeByIndex(index, true);
    return index;
}

SystemAddress NetworkManager::GetOwnAddress() const
{
    SystemAddress own = m_Peer->GetInternalID();
    // A peer bound to every interface reports address 0, which views take for "no owner".
    if (own.binaryAddress == 0)
        own.SetBinaryAddress("127.0.0.1");
    return own;
}

void NetworkManager::SendViewStates()
{
    for (ListNode* node = m_Sources.front(); node != m_Sources.end();)
    {
        NetworkView* view = static_cast<NetworkViewListNode*>(node)->GetView();
        // Advanced before the view is used, so the walk can go on even if sending takes this node
        // out of the list.
        node = node->GetNext();
        const uint32_t group = view->GetGroup();
        // The range test has to come first, as it keeps the shift below within 32 bits.
        if (group >= 32 || (m_SendingEnabled & (1u << group)) == 0)
            continue;
        // A server handles every view in the list and passes the owner's address along. A client
        // sends only views that belong to its own address, and only to the server.
        if (IsServer())
            view->SendState(view->GetOwnerAddress(), true);
        else if (IsClient() && view->GetOwnerAddress() == GetOwnAddress())
            view->SendState(m_ServerAddress, false);
    }
}

// Engine messages ------------------------------------------------------------------------------

bool NetworkManager::SendEngineMessage(const BitStream& stream, SystemAddress target)
{
    // Uses reliable ordered delivery on channel 0, the same as SendRPCTo. That is why an init
    // message reaches a new client before the buffered calls sent right after it.
    return m_Peer->Send(stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
}

NetworkView* NetworkManager::ViewIDAtIndex(NetworkViewID viewID)
{
    // Looks through both lists of views one by one, comparing IDs; despite its name the method
    // uses no index. A miss is logged and gives null, which callers must handle.
    for (List* list : {&m_Sources, &m_NonSyncSources})
        for (ListNode* node = list->front(); node != list->end(); node = node->GetNext())
        {
            NetworkView* view = static_cast<NetworkViewListNode*>(node)->GetView();
            if (view->GetViewID() == viewID)
                return view;
        }
    NetworkError(nullptr, "View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

// Expects m_BitStream to stand at the first byte of the update. The sender comes as an argument
// because for a relayed packet it is the client, while m_Packet still names the proxy.
void NetworkManager::MsgStateUpdate(SystemAddress sender)
{
    uint8_t id = 0;
    if (!m_BitStream.ReadUInt8(id))
        return;
    NetworkMessageInfo info;
    if (id == ID_TIMESTAMP)
    {
        uint64_t timestamp = 0;
        if (!m_BitStream.ReadUInt64(timestamp) || !m_BitStream.ReadUInt8(id))
            return;
        // The time is sent in milliseconds and kept in seconds: 2500 becomes 2.5. An update
        // without a timestamp keeps the default value in info.
        info.timestamp = double(int64_t(timestamp)) / 1000.0;
    }
    if (id != kStateUpdate && id != kStateUpdateInitial)
        return;
    NetworkViewID viewID;
    NetworkView* view = viewID.Read(m_BitStream) ? ViewIDAtIndex(viewID) : nullptr;
    if (view == nullptr)
    {
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str());
        return;
    }
    // Fails when SetReceivingEnabled has switched the view's group off for this sender, and also
    // when the sender is not in the player table at all.
    if (!MayReceiveGroup(sender, int(view->GetGroup())))
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), int(view->GetGroup()));
        return;
    }
    const int senderPlayer = FindPlayerByAddress(sender);
    if (IsClient())
    {
        const SystemAddress owner = view->GetOwnerAddress();
        // On a client a real owner address marks a view that this player controls. The server's
        // copy is older than the local state and must not overwrite it.
        if (owner.binaryAddress != 0 && !owner.IsUnassigned())
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != expected)
        {
            NetworkError(view, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer())
    {
        // A client may only update the views whose identifiers come from its own batches.
        const int owner = m_NetworkViewIDAllocator.FindOwner(viewID);
        // If player 3 sends an update for a view whose ID lies in a batch of player 2, it is
        // refused. The separate test for a negative sender keeps an unknown address, which is -1,
        // from matching whatever FindOwner gives for an ID without an owner.
        if (senderPlayer < 0 || owner != senderPlayer)
        {
            NetworkError(view, "State update for view ID %s from player %d ignored: the view belongs to player %d.",
                         viewID.ToString().c_str(), senderPlayer, owner);
            return;
        }
    }
    info.sender = senderPlayer;
    info.viewID = viewID;
    view->UnpackState(m_BitStream, info, id);
}

void NetworkManager::MsgClientInit()
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Only the server this client connected to (or the proxy in front of it) hands out player IDs.
    const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    if (IsServer() || sender != expected)
    {
        NetworkError(nullptr, "Player initialization from %s ignored: it is not the server this client connected to.",
                     sender.ToString().c_str());
        return;
    }
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBytes(1);
    int32_t one = 0, serverIndex = 0, ownIndex = 0, batchSize = 0, batchCount = 0;
    // Everything is checked before any state changes, so a malformed message leaves the peer as it
    // was. Each batch takes 32 bits: a count of 2 needs 64 unread bits, which lets the loop below
    // read without further tests.
    if (!m_BitStream.ReadInt32(one) || !m_BitStream.ReadInt32(serverIndex) || !m_BitStream.ReadInt32(ownIndex) ||
        !m_BitStream.ReadInt32(batchSize) || !m_BitStream.ReadInt32(batchCount) || batchSize <= 0 || batchCount < 0 ||
        batchCount > kMaxBatchesInClientInit || size_t(batchCount) * 32 > m_BitStream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr, "Malformed player initialization from %s ignored.", sender.ToString().c_str());
        return;
    }
    m_PlayerID = ownIndex;
    // The allocator must know the server's batch size before it is fed, because a batch arrives as
    // a single number and its extent follows from the size.
    m_NetworkViewIDAllocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverIndex, ownIndex);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        m_BitStream.ReadUInt32(batch);
        m_NetworkViewIDAllocator.FeedAvailableBatch(batch);
    }
    // The server becomes the client's one player entry, which PerformRPC looks up at index 0. With
    // a proxy its address is the proxy's, since that is where the messages come from.
    PlayerTable server;
    server.playerIndex = serverIndex;
    server.initIndex = 0;
    server.playerAddress = sender;
    m_Players.push_back(server);
    // Role and send mask are set before scripts hear of the connection, so a call they make in
    // response is already sent as a client's.
    m_PeerType = kClient;
    m_SendingEnabled = 0xFFFFFFFFu;
    // The real server address was needed only for the init message to the proxy. From here on
    // messages for the server go to the proxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendMessageToEveryoneNoData(kConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// Registers a player and sends it the init message. An unassigned relayedSender means a direct
// client, whose address is the packet's; otherwise the argument is the real client and the packet
// came from the proxy.
void NetworkManager::MsgNewConnection(SystemAddress relayedSender)
{
    if (!IsServer())
    {
        NetworkError(nullptr, "Unhandled message %d from %s", int(kServerInit), m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // The packet's protocol version follows the ID (for a relayed packet, the inner ID).
    int32_t version = 0;
    if (relayedSender.IsUnassigned())
    {
        m_BitStream.SetData(m_Packet->data, m_Packet->length);
        m_BitStream.IgnoreBytes(1);
        if (!m_BitStream.ReadInt32(version))
            return;
    }
    NetworkLog(nullptr, "Network protocol version %d connected", version);
    const SystemAddress address = relayedSender.IsUnassigned() ? m_Packet->systemAddress : relayedSender;
    // A repeated init is refused before an ID, a slot or view ID batches are spent on it.
    if (FindPlayerEntryByAddress(address) != nullptr)
    {
        NetworkError(nullptr, "Client init from %s ignored: the player is already connected.", address.ToString().c_str());
        return;
    }
    // Player IDs only rise during a session, so a newcomer is not mistaken for a player who left.
    // The init index below is a small slot number and is reused.
    m_HighestPlayerID += 1;
    PlayerTable entry;
    entry.playerIndex = m_HighestPlayerID;
    entry.initIndex = GetValidInitIndex();
    entry.guid = m_Packet->guid.ToString();
    BitStream reply;
    if (!relayedSender.IsUnassigned())
    {
        entry.playerAddress = relayedSender;
        entry.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", relayedSender.ToString().c_str());
        // For a proxied client the reply begins with this byte and the client's address, so the
        // proxy knows whom to pass the rest to. The init message proper follows in the same
        // stream.
        reply.WriteUInt8(kRelayToClient);
        relayedSender.Write(reply);
    }
    else
        entry.playerAddress = m_Packet->systemAddress;
    // The entry is in the table before scripts are told, so they can look the player up by its ID.
    // The local copy remains usable below even if the table changes.
    m_Players.push_back(entry);

    const int batchSize = m_NetworkViewIDAllocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with size 50 gives 99 / 50 + 1 = 2, and 101
    // gives 3. A minimum of 0 still gives 1.
    const int batches = (m_MinimumAllocatableViewIDs - 1) / batchSize + 1;
    // The order and widths from here on must match the reads in MsgClientInit: a 1, the server's
    // index, the new player's index, the batch size, the batch count and then the batches.
    reply.WriteUInt8(kClientInit);
    reply.WriteInt32(1);
    reply.WriteInt32(m_PlayerID);
    reply.WriteInt32(entry.playerIndex);
    reply.WriteInt32(batchSize);
    reply.WriteInt32(batches);
    for (int i = 0; i < batches; ++i)
        reply.WriteUInt32(m_NetworkViewIDAllocator.AllocateBatch(entry.playerIndex));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", batches, batchSize, entry.playerIndex);
    if (SendEngineMessage(reply, m_Packet->systemAddress))
        NetworkInfo(nullptr, "Sent initalization to player %d", entry.playerIndex);
    else
        ErrorString("Failed to send initialization message to new client");
    // Has to follow the init message: the client needs its role and player ID before the buffered
    // calls arrive.
    SendRPCBuffer(entry);
    // Comes last, so calls that scripts make for the new player go out after the init message and
    // the buffered ones.
    SendMessageToEveryoneWithInt(kPlayerConnected, entry.playerIndex);
}

void NetworkManager::MsgRemoveRPCs()
{
    if (!IsServer())
        return;
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBytes(1);
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    // Reads the fields in the order in which RemoveRPCs writes them on the client.
    if (!m_BitStream.ReadInt32(player) || !viewID.Read(m_BitStream) || !m_BitStream.ReadUInt32(groupMask))
    {
        NetworkError(nullptr, "Malformed remove RPCs command from %s ignored.", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // A client may remove only the calls it made itself, whatever player it names.
    const int requester = FindPlayerByAddress(m_Packet->systemAddress);
    // The value -1 must not go any further: RemoveRPCs takes it to mean the calls of all players.
    if (requester == -1)
    {
        NetworkError(nullptr, "Remove RPCs command from %s ignored: it is not a connected player.", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    if (player != requester)
        NetworkInfo(nullptr, "Remove RPCs command of player %d limited to its own calls (it asked for player %d).", requester, player);
    RemoveRPCs(requester, viewID, groupMask);
}

void NetworkManager::MsgRelayedPacket()
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Relayed packets speak for other players: only the proxy this server uses may send them.
    if (!m_UseProxy || sender != m_ProxyAddress)
    {
        NetworkError(nullptr, "Relayed packet from %s ignored: it is not the proxy server in use.", sender.ToString().c_str());
        return;
    }
    // The layout is the kRelayedPacket byte, six bytes of client address at 1 to 6, and the inner
    // packet from index 7. Eight bytes are therefore the least that holds an inner ID.
    if (m_Packet->length < 8)
    {
        NetworkError(nullptr, "Unhandled relayed message %d from %s", -1, sender.ToString().c_str());
        return;
    }
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBytes(1);
    SystemAddress client;
    client.Read(m_BitStream);
    uint8_t inner = m_Packet->data[7];
    size_t innerOffset = 7;
    if (inner == ID_TIMESTAMP)
    {
        // With a timestamp the inner ID is nine bytes further on, at 7 + 9 = 16, so 17 bytes are
        // needed. The offset stays at 7 because the handlers read the timestamp themselves.
        if (m_Packet->length < 17)
        {
            NetworkError(nullptr, "Unhandled relayed message %d from %s", int(inner), sender.ToString().c_str());
            return;
        }
        inner = m_Packet->data[16];
    }
    switch (inner)
    {
    case ID_RPC:
    {
        // Hands over the inner packet as if the client had sent it directly, so the call is
        // credited to the player and not to the proxy.
        const EngineString error = m_Peer->HandleRPCPacket(m_Packet->data + innerOffset, m_Packet->length - innerOffset, client);
        if (!error.empty())
            NetworkError(nullptr, "Error receiving proxy RPC: %s", error.c_str());
        break;
    }
    case ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                    FindPlayerByAddress(client), client.ToString().c_str());
        // The connection to the proxy itself stays open; just this player's entry is removed.
        ServerConnectionDisconnected(client);
        break;
    case kStateUpdate:
    case kStateUpdateInitial:
        NetworkLog(nullptr, "State update from client %s, through proxy", client.ToString().c_str());
        // Points the stream at the start of the inner packet, since MsgStateUpdate reads the ID,
        // and any timestamp, from the beginning.
        m_BitStream.SetData(m_Packet->data + innerOffset, m_Packet->length - innerOffset);
        MsgStateUpdate(client);
        break;
    case kServerInit:
    {
        // The stream stands just behind the client address, so this skips the inner ID. The
        // version comes next, and RelayedPasswordMatches goes on reading from where this leaves
        // off.
        m_BitStream.IgnoreBytes(1);
        int32_t version = 0;
        if (!m_BitStream.ReadInt32(version))
            return;
        NetworkLog(nullptr, "Proxy version %d", version);
        // The peer checked only the proxy's own connection, so the client's password has to be
        // tested here, before it takes an ID and a slot.
        if (!RelayedPasswordMatches(client))
            break;
        MsgNewConnection(client);
        break;
    }
    default: NetworkError(nullptr, "Unhandled relayed message %d from %s", int(inner), sender.ToString().c_str()); break;
    }
}

bool NetworkManager::RelayedPasswordMatches(SystemAddress client)
{
    // The proxy passes on the password of the client's 132 after the version (a bit, then i32
    // length and bytes when set); a client without one presents the empty password.
    bool hasPassword = false;
    int32_t length = 0;
    EngineString password;
    // If any of these tests fails, the password stays empty and matches only when the server has
    // none. The length is checked against the unread bits before the resize, so a false length of
    // 1000 with 80 bits left allocates nothing.
    if (m_BitStream.ReadBit(hasPassword) && hasPassword && m_BitStream.ReadInt32(length) && length > 0 &&
        length <= NetworkPeer::kMaxPasswordLength && size_t(length) * 8 <= m_BitStream.GetNumberOfUnreadBits())
    {
        password.resize(size_t(length));
        m_BitStream.ReadBytes(&password[0], size_t(length));
    }
    if (password == m_Peer->GetIncomingPassword())
        return true;
    // Refused as a direct client would be: the proxy closes the client's connection as refused
    // for its password, and the client reports 23.
    NetworkInfo(nullptr, "Proxied client %s refused: it did not give the incoming password", client.ToString().c_str());
    BitStream refusal;
    refusal.WriteUInt8(kRelayToClient);
    client.Write(refusal);
    refusal.WriteUInt8(ID_INVALID_PASSWORD);
    SendEngineMessage(refusal, m_Packet->systemAddress);
    return false;
}

void NetworkManager::MsgProxyInit()
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (!IsServer() || !m_UseProxy || sender != m_ProxyAddress)
    {
        NetworkError(nullptr, "Proxy init from %s ignored: it is not the proxy server in use.", sender.ToString().c_str());
        return;
    }
    m_BitStream.SetData(m_Packet->data, m_Packet->length);
    m_BitStream.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t port = 0;
    if (!m_BitStream.ReadInt32(version) || !m_BitStream.ReadUInt16(port))
        return;
    NetworkLog(nullptr, "Proxy version %d", version);
    // Port 0 is the proxy's way of saying that it could not open one. Scripts receive -2 for a
    // working relay, an index that GetPort and GetIPAddress accept, and -1 for a failure.
    if (port != 0)
    {
        // Stored before the message, so a script that calls GetPort(-2) in response already gets
        // the relay port.
        m_RelayPort = port;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        SendMessageToEveryoneWithInt(kServerInitialized, -2);
    }
    else
    {
        NetworkLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendMessageToEveryoneWithInt(kServerInitialized, -1);
    }
}

// RPC routing and buffer ----------------------------------------------------------------------

void NetworkManager::RegisterRPC(const char* name, RPCFunction callback)
{
    m_Peer->RegisterAsRemoteProcedureCall(name, callback);
}

// The common exit for outgoing calls. If relayToServer is set or an entry is given, the call goes
// to the proxy with a header that names the receiver, and target is not used. Otherwise it goes
// straight to target.
bool NetworkManager::SendRPCTo(const char* name, const BitStream* stream, SystemAddress target, const uint64_t* timestamp,
                               const PlayerTable* relayedEntry, bool relayToServer)
{
    if (relayToServer || relayedEntry != nullptr)
    {
        RelayHeader relay;
        relay.kind = relayToServer ? RelayHeader::kToServer : RelayHeader::kToClient;
        if (relayedEntry != nullptr)
            relay.receiver = relayedEntry->playerAddress;
        return m_Peer->RPC(name, stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, &relay);
    }
    return m_Peer->RPC(name, stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false, timestamp);
}

// A client sends the call to the server alone, which passes it on where needed. A server sends it
// to all players and, if bit 4 of the mode is set, keeps it for those who join later.
void NetworkManager::PerformRPC(const EngineString& name, int mode, BitStream& stream, NetworkViewID viewID, int group)
{
    const uint64_t timestamp = NetworkPeer::GetTime();
    if (IsClient())
    {
        if (m_UseProxy)
        {
            // Entry 0 is the server, added by MsgClientInit. Without it, or with the group
            // switched off for it, the call is dropped silently.
            const PlayerTable* server = m_Players.empty() ? nullptr : &m_Players[0];
            if (server == nullptr || group < 0 || group > 31 || (server->sendGroupMask & (1u << group)) == 0)
                return;
            NetworkLog(nullptr, "Performing proxied RPC '%s' to server %s", name.c_str(), m_ServerAddress.ToString().c_str());
            if (!SendRPCTo(name.c_str(), &stream, m_ProxyAddress, &timestamp, nullptr, true))
                NetworkError(nullptr, "Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str());
        }
        else if (!SendRPCTo(name.c_str(), &stream, m_ServerAddress, &timestamp, nullptr, false))
            NetworkError(nullptr, "Couldn't send RPC function '%s' to server\n", name.c_str());
    }
    else if (IsServer())
    {
        // No player has the unassigned address, so nobody is left out.
        BroadcastRPC(name.c_str(), &stream, kUnassignedSystemAddress, &timestamp, group);
        NetworkInfo(nullptr, "Sent RPC call '%s' to all connected clients\n", name.c_str());
        if (mode & 4)
            AddRPC(name, m_PlayerID, viewID, group, stream);
    }
}

void NetworkManager::BroadcastRPC(const char* name, const BitStream* stream, SystemAddress excludeAddress,
                                  const uint64_t* timestamp, int group)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        // A copy, with an index instead of an iterator, so the values stay usable if the table
        // changes during a send.
        const PlayerTable entry = m_Players[i];
        // Leaves out the excluded address, players who are just being removed, and those for whom
        // the group is switched off.
        if (entry.playerAddress == excludeAddress || entry.isDisconnected || !MaySendToPlayer(entry.playerAddress, group))
            continue;
        if (entry.relayed)
        {
            if (!SendRPCTo(name, stream, m_ProxyAddress, timestamp, &entry, false))
                NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!SendRPCTo(name, stream, entry.playerAddress, timestamp, nullptr, false))
            NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
    }
}

void NetworkManager::PerformRPCSpecificTarget(const char* name, const PlayerTable& player, BitStream& stream, int group)
{
    const uint64_t timestamp = NetworkPeer::GetTime();
    if (group < 0 || group > 31 || (player.sendGroupMask & (1u << group)) == 0)
        return;
    bool sent;
    // A proxied client can reach only the server, so the header says just that. A server names the
    // relayed player in the header. In the remaining cases the player's own address is used
    // directly.
    if (IsClient() && m_UseProxy)
    {
        NetworkLog(nullptr, "Client sending specific target RPC '%s' to %s", name, player.playerAddress.ToString().c_str());
        sent = SendRPCTo(name, &stream, m_ProxyAddress, &timestamp, nullptr, true);
    }
    else if (IsServer() && player.relayed)
    {
        NetworkLog(nullptr, "Server sending specific target RPC '%s' to %s", name, player.playerAddress.ToString().c_str());
        sent = SendRPCTo(name, &stream, m_ProxyAddress, &timestamp, &player, false);
    }
    else
        sent = SendRPCTo(name, &stream, player.playerAddress, &timestamp, nullptr, false);
    if (!sent)
        NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
}

void NetworkManager::PeformRPCRelayTarget(const char* name, BitStream& stream, int targetPlayer)
{
    const PlayerTable* entry = GetPlayerEntry(targetPlayer);
    if (entry == nullptr)
    {
        NetworkError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name, targetPlayer);
        return;
    }
    // Stamps the call with the present time, whereas PerformRPCRelayAll passes on the timestamp it
    // is given.
    const uint64_t timestamp = NetworkPeer::GetTime();
    bool sent;
    if (entry->relayed)
    {
        NetworkLog(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name, entry->playerAddress.ToString().c_str());
        sent = SendRPCTo(name, &stream, m_ProxyAddress, &timestamp, entry, false);
    }
    else
        sent = SendRPCTo(name, &stream, entry->playerAddress, &timestamp, nullptr, false);
    if (!sent)
        NetworkError(nullptr, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::PerformRPCRelayAll(const char* name, int mode, NetworkViewID viewID, int group, uint64_t timestamp,
                                        SystemAddress sender, BitStream& stream)
{
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    // The two low bits choose the receivers, and 1 and 2 both go to everyone except the sender.
    // Bit 4 is independent of them: mode 5 is relayed and buffered, mode 4 is only buffered.
    if ((mode & 3) == 1 || (mode & 3) == 2)
        BroadcastRPC(name, &stream, sender, &timestamp, group);
    // Filed under the player who made the call, not under the server, so that player can later
    // remove it with RemoveRPCs.
    if (mode & 4)
        AddRPC(name, FindPlayerByAddress(sender), viewID, group, stream);
}

void NetworkManager::AddRPC(const EngineString& name, int sender, NetworkViewID viewID, int group, const BitStream& stream)
{
    RPCMsg message;
    message.name = name;
    message.viewID = viewID;
    message.sender = sender;
    message.group = group;
    // The entry outlives the caller's stream, so it gets one of its own built from the bytes in
    // use. The buffer owns it until RemoveRPCs, Disconnect or the destructor deletes it.
    message.stream = VORNA_NEW(BitStream, kMemNetwork)(stream.GetData(), stream.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(message);
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name.c_str());
}

// Replays the stored calls to one player in the order in which they were added, which matters when
// later calls build on earlier ones. They all carry the present time, not that of the original
// call. Calls in a group that is off for the player are skipped.
void NetworkManager::SendRPCBuffer(const PlayerTable& player)
{
    const uint64_t timestamp = NetworkPeer::GetTime();
    for (const RPCMsg& message : m_RPCBuffer)
    {
        if (message.group < 0 || message.group > 31 || (player.sendGroupMask & (1u << message.group)) == 0)
            continue;
        if (player.relayed)
        {
            if (!SendRPCTo(message.name.c_str(), message.stream, m_ProxyAddress, &timestamp, &player, false))
                ErrorString("Couldn't send buffered RPCs to proxied client");
        }
        else if (!SendRPCTo(message.name.c_str(), message.stream, player.playerAddress, &timestamp, nullptr, false))
            ErrorString("Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int player, NetworkViewID viewID, uint32_t groupMask)
{
    // The buffer is kept by the server, so a client can only ask. The server limits the request to
    // the client's own calls, whatever player is named here.
    if (IsClient())
    {
        BitStream message;
        message.WriteUInt8(kRemoveRPCs);
        message.WriteInt32(player);
        if (!viewID.Write(message))
        {
            NetworkError(nullptr, "View ID %s has no packed form; the remove RPCs command was not sent.", viewID.ToString().c_str());
            return;
        }
        message.WriteUInt32(groupMask);
        if (SendEngineMessage(message, m_ServerAddress))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // An entry goes only if all three tests pass. An unassigned view ID matches every view and
        // player -1 every sender, but the mask has no such wildcard: 8 removes only calls in group
        // 3, and 0 removes nothing.
        const bool groupMatches = it->group >= 0 && it->group < 32 && (groupMask & (1u << it->group)) != 0;
        const bool viewMatches = it->viewID == viewID || viewID == NetworkViewID::GetUnassignedViewID();
        const bool senderMatches = it->sender == player || player == -1;
        if (groupMatches && viewMatches && senderMatches)
        {
            NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                        it->viewID.ToString().c_str(), it->sender, it->group);
            // The stream is freed before the entry that points to it disappears. The iterator
            // returned by erase already stands at the next entry, so the loop must not advance it
            // again.
            VORNA_DELETE(it->stream, kMemNetwork);
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

// Log functions ---------------------------------------------------------------------------------

namespace
{
void NetworkManagerLogV(const Object* context, int mode, const char* format, va_list args)
{
    char buffer[4096];
    // Longer messages are cut to 4095 characters plus the terminating zero.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    DebugStringToFile(buffer, 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}
}

// A macro because va_start and va_end have to stand in the variadic function itself, so three
// near-identical bodies are needed. The level is tested before the formatting, but callers still
// evaluate their arguments, such as ToString, at every level.
#define VORNA_NETWORK_LOG_FUNCTION(NAME, MINIMUM_LEVEL, MODE)           \
    void NetworkManager::NAME(const Object* context, const char* format, ...) \
    {                                                                   \
        if (m_DebugLevel < MINIMUM_LEVEL)                               \
            return;                                                     \
        va_list args;                                                   \
        va_start(args, format);                                         \
        NetworkManagerLogV(context, MODE, format, args);                \
        va_end(args);                                                   \
    }
// The number is the lowest m_DebugLevel at which a function writes. At level 1 errors and
// NetworkInfo lines appear; NetworkLog lines need 2.
VORNA_NETWORK_LOG_FUNCTION(NetworkError, 0, kError)
VORNA_NETWORK_LOG_FUNCTION(NetworkInfo, 1, kLog)
VORNA_NETWORK_LOG_FUNCTION(NetworkLog, 2, kLog)
#undef VORNA_NETWORK_LOG_FUNCTION
