#pragma once
// MasterServerInterface: the client of a master server (class 155, manager-context slot 15), the
// lobby that keeps a table of running game servers per game type. Host-list queries go through a
// peer of its own; registrations and host updates go through the network manager's game peer, so
// the master server sees the game server's own address and port. The network manager hands it
// every packet from the master-server address. Main thread only.
#include <cstdint>
#include <ctime>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Network/Peer/LightweightDatabase.h"
#include "Runtime/Network/Peer/SystemAddress.h"
#include "Runtime/Utilities/EngineString.h"

class NetworkPeer;
struct Packet;

// One host of a query reply (the managed HostData's fields in order).
struct HostData
{
    int useNat = 0;
    EngineString gameType;
    EngineString gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<EngineString, stl_allocator<EngineString, kMemNetworkId, sizeof(void*)> > IP;
    int port = 0;
    bool passwordProtected = false;
    EngineString comment;
    EngineString guid;
};

// The script-message values of "OnMasterServerEvent".
enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4
};

class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
public:
    typedef std::vector<HostData, stl_allocator<HostData, kMemNetworkId, sizeof(void*)> > HostList;

    enum
    {
        kDefaultMasterServerPort = 23466,
        kRowIdentifierMessage = 200,
        kRedirectMessage = 201,
        kTextMessage = 202,
        kRowCellCount = 8,
        kDefaultUpdateRateSeconds = 10,
        // Seconds after the last query that an idle query peer stays up.
        kQueryPeerIdleSeconds = 20,
        // Seconds two registrations must lie apart.
        kRegistrationIntervalSeconds = 2
    };

    MasterServerInterface(MemLabelId label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    // Nothing is stored.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    void QueryHostList(const EngineString& gameType);
    void RegisterHost(const EngineString& gameType, const EngineString& gameName, const EngineString& comment);
    // Re-sends the row when it changed.
    void SendHostUpdate();
    void UnregisterHost();
    HostList GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    // The message table of the master server's packets (the first byte is the ID).
    void HandlePacket(const Packet& packet);
    void ShutdownQueryPeer();

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Settings. The address setter takes dotted text (unchanged when it is none).
    EngineString GetIPAddress() const { return m_MasterServerID.ToString(false); }
    void SetIPAddress(const EngineString& address) { m_MasterServerID.SetBinaryAddress(address.c_str()); }
    int GetPort() const { return m_MasterServerID.port; }
    void SetPort(int port) { m_MasterServerID.port = uint16_t(port); }
    SystemAddress GetMasterServerAddress() const { return m_MasterServerID; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_IsDedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_IsDedicatedServer = dedicated; }
    bool IsRegistered() const { return m_Registered; }
    int GetRowIdentifier() const { return m_RowID; }
    NetworkPeer& GetQueryPeer() { return *m_Peer; }

    // The default master-server host (a setting; resolved when the address is 0).
    static void SetDefaultHostName(const char* host);
    // The wall clock registrations and queries are timed with (calendar seconds unless given).
    void SetClock(std::time_t (*now)()) { m_Now = now; }

private:
    void ResolveMasterServerAddress();
    bool ConnectQueryPeer();
    bool ConnectGamePeer();
    bool UpdateHostCells();
    bool SendRowUpdate(bool withRowID);
    void HandleHostListReply(const Packet& packet);
    void HandleRedirect(const Packet& packet);
    void ResetDefaults();

    NetworkPeer* m_Peer;
    LightweightDatabaseClient m_QueryClient;
    LightweightDatabaseClient m_RegistrationClient;
    bool m_AwaitingRegister;
    bool m_PendingQuery;
    EngineString m_GameType;
    EngineString m_HostName;
    EngineString m_HostComment;
    HostList m_HostList;
    int m_RowID;
    bool m_Registered;
    std::time_t m_LastHostUpdateTime;
    SystemAddress m_MasterServerID;
    int m_UpdateRate;
    DatabaseCellUpdate m_RowCells[kRowCellCount];
    bool m_IsDedicatedServer;
    std::time_t m_LastQueryTime;
    std::time_t (*m_Now)();
};

MasterServerInterface* GetMasterServerInterfacePtr();
MasterServerInterface& GetMasterServerInterface();
void RegisterMasterServerInterfaceClass();
