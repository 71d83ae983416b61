#pragma once
// NetworkManager: this player's part in a multiplayer game (class 149, manager-context slot 14).
// It owns the peer, knows whether it runs as server, client or not at all, keeps the table of
// connected players, starts and ends connections, drains the peer once per frame and dispatches
// every packet (status messages of the peer and the engine's messages 127-136), routes, relays
// and buffers RPCs, and tells scripts what happened through messages to every game object.
// Main thread only.
#include <cstdint>
#include <list>
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Network/PingRecord.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace Vorna { class GameObject; }
class NetworkView;
class ConnectionTester;

// The serialized form of an asset GUID: type "GUID", four "UInt32" words "data[0]" to "data[3]".
template<>
struct StoredRecordLayout<GUID>
{
    static constexpr int kMinimumSize = 16;
    static constexpr bool kBlock = false;
    static constexpr bool kKeepByteOrder = false;
};

template<>
struct SerializeTraits<GUID>
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(GUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

struct GUIDLess
{
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};

enum NetworkPeerType { kDisconnected = 0, kServer = 1, kClient = 2 };

// The codes scripts see for failed connections.
enum NetworkConnectionError
{
    kNoError = 0,
    kFailedToCreatedSocketOrThread = -2,
    kIncorrectParameters = -3,
    kEmptyConnectTarget = -4,
    kInternalDirectConnectFailed = -5
};

// Engine message IDs.
enum
{
    kStateUpdate = 127,
    kStateUpdateInitial = 128,
    kClientInit = 129,
    kRemoveRPCs = 130,
    kServerInit = 131,
    kProxyClientInit = 132,
    kRelayToServer = 133,
    kRelayToClient = 134,
    kRelayedPacket = 135,
    kProxyInit = 136
};

struct PlayerTable
{
    int playerIndex = -1;
    int initIndex = 0;
    SystemAddress playerAddress;
    uint32_t receiveGroupMask = 0xFFFFFFFFu;  // groups whose state updates are accepted from this player
    uint32_t sendGroupMask = 0xFFFFFFFFu;     // groups whose traffic is sent to this player
    bool isDisconnected = false;
    bool relayed = false;
    EngineString guid;
    // Network instantiations of this player the server refused (only the first is logged).
    int refusedInstantiations = 0;
    // Batch requests of this player the server refused (only the first is logged).
    int refusedBatchRequests = 0;
};

struct RPCMsg
{
    EngineString name;
    NetworkViewID viewID;
    int sender = -1;
    int group = 0;
    BitStream* stream = nullptr;  // owned
};

class NetworkManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NetworkManager, GlobalGameManager)
public:
    typedef std::map<GUID, PPtr<Vorna::GameObject>, GUIDLess,
                     stl_allocator<std::pair<const GUID, PPtr<Vorna::GameObject> >, kMemNetworkId, sizeof(void*)> >
        AssetToPrefab;
    typedef std::list<RPCMsg, stl_allocator<RPCMsg, kMemNetworkId, sizeof(void*)> > RPCBuffer;
    typedef std::map<int, GUID, std::less<int>, stl_allocator<std::pair<const int, GUID>, kMemNetworkId, sizeof(void*)> >
        PrefabToAsset;

    NetworkManager(MemLabelId label, ObjectCreationMode mode);
    ~NetworkManager() override;

    // "m_DebugLevel" (int), "m_Sendrate" (float), "m_AssetToPrefab" (map, meta flag 1).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Rebuilds the prefab-to-asset map from the asset-to-prefab map.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Connection life cycle: results are NetworkConnectionError values.
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const EngineString& ip, int port, int clientPort, const EngineString& password);
    int ConnectToIPs(const std::vector<EngineString>& ips, int port, int clientPort, const EngineString& password);
    int ConnectToGUID(const EngineString& guid, int clientPort, const EngineString& password);
    void Disconnect(int timeoutMs, bool resetParams);
    // Refused with an error while the peer runs. The peer layer has no encrypted connections, so
    // a stopped peer is left as it is.
    void InitializeSecurity();
    void CloseConnection(int player, bool sendNotification);

    // Settings.
    void SetMaxConnections(int connections);
    int GetMaxConnections() const { return m_MaxConnections; }
    // Attaches the peer's NAT punch-through client while set.
    void SetUseNat(bool enabled)
    {
        m_UseNat = enabled;
        m_Peer->SetNatPunchthroughClient(enabled);
    }
    bool GetUseNat() const { return m_UseNat; }
    void SetIncomingPassword(const EngineString& password);
    EngineString GetIncomingPassword() const;
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    float GetSendRate() const { return m_Sendrate; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetMinimumAllocatableViewIDs(int count) { m_MinimumAllocatableViewIDs = count; m_NetworkViewIDAllocator.SetMinimumViewIDs(count); }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetProxyAddress(SystemAddress address) { m_ProxyAddress = address; }
    SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyPassword(const EngineString& password) { m_ProxyPassword = password; }
    const EngineString& GetProxyPassword() const { return m_ProxyPassword; }
    SystemAddress GetFacilitatorAddress() const { return m_FacilitatorID; }
    // The facilitator address, the default host resolved into it first when its address is 0.
    SystemAddress GetResolvedFacilitatorAddress();
    // Replaces the stored facilitator address and nothing else (the scripts' setting).
    void StoreFacilitatorAddress(SystemAddress address) { m_FacilitatorID = address; }
    void SetFacilitatorAddress(SystemAddress address);
    // The master server's address before it moved: disconnections from it are ignored on a server.
    void SetOldMasterServerAddress(SystemAddress address) { m_OldMasterServerID = address; }
    SystemAddress GetConnectionTesterAddress() const { return m_ConnTesterAddress; }
    // Sets the service address, creating the tester when there is none; forgets any result.
    void SetConnectionTesterAddress(SystemAddress address);
    // The last result unless forced (or none yet); otherwise runs the connection tester.
    int TestConnection(bool natTest, bool forceTest);
    ConnectionTester* GetConnectionTester() { return m_ConnTester; }
    void SetSendingGlobal(int group, bool enabled);
    bool GetSendingGlobal(int group) const { return group >= 0 && group < 32 && (m_SendingEnabled & (1u << group)) != 0; }
    void SetReceivingEnabled(int player, int group, bool enabled);
    void SetSendingEnabled(int player, int group, bool enabled);

    // Queries.
    NetworkPeerType GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetConnectionCount() const { return int(m_Players.size()); }
    std::vector<int> GetConnectedPlayers() const;
    const PlayerTable* GetPlayerEntry(int player) const;
    SystemAddress GetPlayerAddress(int player) const;
    int FindPlayerByAddress(SystemAddress address) const;
    EngineString GetIPAddress(int player) const;
    uint16_t GetPort(int player) const;
    EngineString GetPlayerGUID(int player) const;
    int GetLastPing(int player) const;
    uint16_t GetLocalPort() const;
    EngineString GetExternalIP() const;
    uint16_t GetExternalPort() const;
    double GetTime() const { return double(NetworkPeer::GetTime()) / 1000.0; }
    bool MaySendToPlayer(SystemAddress address, int group) const;
    bool MayReceiveGroup(SystemAddress address, int group) const;
    int GetConnectionTestStatus() const { return m_ConnStatus; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_NetworkViewIDAllocator; }
    NetworkPeer& GetPeer() { return *m_Peer; }
    const RPCBuffer& GetRPCBuffer() const { return m_RPCBuffer; }
    typedef std::vector<PlayerTable, stl_allocator<PlayerTable, kMemNetworkId, sizeof(void*)> > PlayerTableList;
    const PlayerTableList& GetPlayerTable() const { return m_Players; }
    SystemAddress GetServerAddress() const { return m_ServerAddress; }
    // The address this peer's own views carry as their owner (never a remote player's).
    SystemAddress GetOwnAddress() const;
    // The number of init indices in use or released (the size of the views' bit sets).
    int GetInitIndexCount() const { return int(m_UsedInitIndices.size()); }

    // Network views: every live view, and the enabled ones with and without state synchronisation.
    List& GetAllNetworkViews() { return m_AllNetworkViews; }
    List& GetSynchronizedViews() { return m_Sources; }
    List& GetNonSynchronizedViews() { return m_NonSyncSources; }
    // The enabled view with that identifier (synchronised ones first); logs and returns null
    // when none has it.
    NetworkView* ViewIDAtIndex(NetworkViewID viewID);

    // View-ID batches, network instantiation and destruction.
    // The next own identifier, asking the server for batches first when the free ones run low;
    // unassigned (logged) when none is left.
    NetworkViewID AllocateViewID();
    // Instantiates a prefab (a game object or one of its components) here and on every peer.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    Object* NetworkInstantiateImpl(BitStream& stream, SystemAddress sender, uint64_t timestamp);
    void DestroyDelayed(NetworkViewID viewID);
    void DestroyPlayerObjects(int player);
    // Replaces the prefabs that may be instantiated and rebuilds the reverse map.
    void SetAssetToPrefab(const AssetToPrefab& map);
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }

    // Pings.
    void PingWrapper(PingRecord* ping);

    // RPCs.
    void RegisterRPC(const char* name, RPCFunction callback);
    void PerformRPC(const EngineString& name, int mode, BitStream& stream, NetworkViewID viewID, int group);
    void PerformRPCSpecificTarget(const char* name, const PlayerTable& player, BitStream& stream, int group);
    void PeformRPCRelayTarget(const char* name, BitStream& stream, int targetPlayer);
    void PerformRPCRelayAll(const char* name, int mode, NetworkViewID viewID, int group, uint64_t timestamp,
                            SystemAddress sender, BitStream& stream);
    void BroadcastRPC(const char* name, const BitStream* stream, SystemAddress excludeAddress, const uint64_t* timestamp, int group);
    void AddRPC(const EngineString& name, int sender, NetworkViewID viewID, int group, const BitStream& stream);
    void SendRPCBuffer(const PlayerTable& player);
    void RemoveRPCs(int player, NetworkViewID viewID, uint32_t groupMask);

    // Log functions: an error unless the log level is negative; plain lines from level 1 and 2.
    void NetworkError(const Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void NetworkInfo(const Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Default service host names (settings).
    static void SetServiceHostNames(const char* facilitator, const char* proxy, const char* connectionTester);

private:
    void ProcessPacket(uint8_t id);
    void HandleConnectionAccepted();
    void HandleDisconnection(uint8_t id);
    void MsgStateUpdate(SystemAddress sender);
    void MsgClientInit();
    void MsgNewConnection(SystemAddress relayedSender);
    void MsgRemoveRPCs();
    void MsgRelayedPacket();
    void MsgProxyInit();
    // Reads the password a relayed 131 carries (the scratch stream after the proxy version) and
    // compares it with the incoming password; a mismatch is refused through the proxy (false).
    bool RelayedPasswordMatches(SystemAddress client);
    void ServerConnectionDisconnected(SystemAddress address);
    void ClientConnectionDisconnected(int reason);
    int ConnectInternal(const EngineString& ip, int port, const EngineString& password);
    int GetValidInitIndex();
    bool SendEngineMessage(const BitStream& stream, SystemAddress target);
    bool SendRPCTo(const char* name, const BitStream* stream, SystemAddress target, const uint64_t* timestamp,
                   const PlayerTable* relayedEntry, bool relayToServer);
    PlayerTable* FindPlayerEntry(int player);
    PlayerTable* FindPlayerEntryByAddress(SystemAddress address);
    void ResolveFacilitatorAddress();
    void ResolveProxyAddress();
    void SendViewStates();
    static void* PingThreadLoop(void* manager);
    static void RPCRequestViewIDBatch(RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RPCParameters* parameters);
    static void RPCNetworkInstantiate(RPCParameters* parameters);
    // Why the server refuses a client's instantiation call (null when it is made).
    const char* RefusalOfClientInstantiate(BitStream& stream, SystemAddress sender);
    static void RPCNetworkDestroy(RPCParameters* parameters);
    void RegisterEngineRPCs();

    bool m_MessageQueueRunning;
    float m_Sendrate;
    double m_LastSendTime;
    NetworkPeerType m_PeerType;
    int m_PlayerID;
    int m_HighestPlayerID;
    int m_MinimumAllocatableViewIDs;
    NetworkPeer* m_Peer;
    Packet* m_Packet;
    int m_LevelPrefix;
    BitStream m_BitStream;
    SystemAddress m_ServerAddress;
    EngineString m_ServerPassword;
    PeerGUID m_NATTarget;
    RPCBuffer m_RPCBuffer;
    PlayerTableList m_Players;
    int m_DebugLevel;
    NetworkViewIDAllocator m_NetworkViewIDAllocator;
    uint32_t m_SendingEnabled;
    bool m_UseNat;
    SystemAddress m_FacilitatorID;
    bool m_DoingInternalConnect;
    time_t m_InternalConnectStart;
    SystemAddress m_OldMasterServerID;
    SystemAddress m_OldFacilitatorID;
    std::vector<bool> m_UsedInitIndices;
    int m_ConnStatus;
    SystemAddress m_ConnTesterAddress;
    ConnectionTester* m_ConnTester;
    int m_MaxConnections;
    Thread m_PingThread;
    Mutex m_PingQueueLock;
    std::list<PingRecord*> m_PingQueue;
    SystemAddress m_ProxyAddress;
    bool m_UseProxy;
    bool m_ProxiedInitSent = false;  // this client's 132 went to the proxy
    EngineString m_ProxyPassword;
    uint16_t m_RelayPort;
    AssetToPrefab m_AssetToPrefab;
    PrefabToAsset m_PrefabToAsset;
    List m_Sources;
    List m_NonSyncSources;
    List m_AllNetworkViews;
};

NetworkManager* GetNetworkManagerPtr();
NetworkManager& GetNetworkManager();
void RegisterNetworkManagerClass();
