/*
 * Publishes a running game as a row in a master server's table and fetches the list of hosts for a
 * game type. Queries go over m_Peer, which is owned here; registration and row updates go over the
 * network manager's game peer. Connecting takes time, so RegisterHost and QueryHostList leave a
 * flag (m_AwaitingRegister, m_PendingQuery), and HandlePacket calls them again once a connection
 * is accepted. NetworkUpdate feeds the query peer's packets to HandlePacket, refreshes the host
 * row and closes an idle query peer. Results are announced by messages sent to everyone.
 */
#include "Runtime/Network/MasterServerInterface.h"
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Sections: construction and settings; connections; queries; registration and the host row;
// packet handling; the per-frame update and the quit step.

IMPLEMENT_CLASS(MasterServerInterface)

namespace
{
// Shared by all instances and read on each resolve, so a change through SetDefaultHostName counts
// from the next one.
EngineString s_MasterServerHost = "masterserver.vorna3d.invalid";

std::time_t MasterServerCalendarNow() { return std::time(nullptr); }

// The network manager's log functions (its log level), when there is a manager.
#define MASTER_SERVER_LOG(LEVEL_FUNCTION, ...)                  \
    do                                                          \
    {                                                           \
        if (NetworkManager* logManager = GetNetworkManagerPtr()) \
            logManager->LEVEL_FUNCTION(nullptr, __VA_ARGS__);   \
    } while (0)

// The order is shared with kRowColumnTypes, with the cells UpdateHostCells fills by number, and
// with the reply row, which holds the same columns shifted by 4: the IP address is column 5 here
// and cell 9 there.
const char* const kRowColumnNames[MasterServerInterface::kRowCellCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const DatabaseCellType kRowColumnTypes[MasterServerInterface::kRowCellCount] = {
    kDatabaseNumericCell, kDatabaseStringCell, kDatabaseNumericCell, kDatabaseNumericCell,
    kDatabaseNumericCell, kDatabaseBinaryCell, kDatabaseNumericCell, kDatabaseStringCell};

// The reply row's cells this interface reads (cells 0-3 are the master server's own).
enum
{
    kReplyNAT = 4,
    kReplyGameName = 5,
    kReplyConnectedPlayers = 6,
    kReplyPlayerLimit = 7,
    kReplyPasswordProtected = 8,
    kReplyIPAddress = 9,
    kReplyPort = 10,
    kReplyComment = 11,
    kReplyGUID = 12,
    kReplyCellCount = 13
};

// A numeric cell as an int: empty, NaN and out-of-range values read as 0 or the nearest bound.
int CellAsInt(const DatabaseCell& cell)
{
    // The tests come before the cast because converting NaN or a number outside the int range is
    // undefined in C++. 3e9 gives 2147483647, and 2.9 gives 2.
    if (cell.isEmpty || std::isnan(cell.number))
        return 0;
    if (cell.number >= 2147483647.0)
        return 2147483647;
    if (cell.number <= -2147483648.0)
        return -2147483647 - 1;
    return int(cell.number);
}

// A row too short for the index yields false. The table's column count is not checked here, so the
// caller must do that first.
bool CellIsSetOfType(const DatabaseTable& table, const DatabaseRow& row, int index, DatabaseCellType type)
{
    return size_t(index) < row.cells.size() && !row.cells[size_t(index)].isEmpty && table.columns[size_t(index)].type == type;
}
}  // namespace

// Construction and settings --------------------------------------------------------------------

MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Peer(VORNA_NEW(NetworkPeer, kMemNetwork)()),
      m_Now(&MasterServerCalendarNow)
{
    // Names and types are set once; ResetDefaults empties just the cell values.
    for (int i = 0; i < kRowCellCount; ++i)
    {
        m_RowCells[i].columnName = kRowColumnNames[i];
        m_RowCells[i].columnType = kRowColumnTypes[i];
    }
    ResetDefaults();
}

MasterServerInterface::~MasterServerInterface()
{
    m_Peer->Shutdown(0);
    VORNA_DELETE(m_Peer, kMemNetwork);
}

// Returns to the unregistered state. Row ID -1 means that no identifier has come from the master
// server, and the zero times let the first registration pass its interval check. The peer and the
// host list are left alone.
void MasterServerInterface::ResetDefaults()
{
    m_AwaitingRegister = false;
    m_PendingQuery = false;
    m_GameType.clear();
    m_HostName.clear();
    m_HostComment.clear();
    m_RowID = -1;
    m_Registered = false;
    m_LastHostUpdateTime = 0;
    m_MasterServerID = SystemAddress(0u, kDefaultMasterServerPort);
    m_UpdateRate = kDefaultUpdateRateSeconds;
    m_IsDedicatedServer = false;
    m_LastQueryTime = 0;
    for (DatabaseCellUpdate& cell : m_RowCells)
        cell.cell = DatabaseCell();
}

void MasterServerInterface::SetDefaultHostName(const char* host) { s_MasterServerHost = host != nullptr ? host : ""; }

// Null when the context has no such manager or holds an object of another class;
// GetMasterServerInterface asserts instead.
MasterServerInterface* GetMasterServerInterfacePtr()
{
    return dynamic_cast<MasterServerInterface*>(GetManagerFromContext(ManagerContext::kMasterServerInterface));
}

MasterServerInterface& GetMasterServerInterface()
{
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    Assert(masterServer != nullptr);
    return *masterServer;
}

INSTANTIATE_TEMPLATE_TRANSFER(MasterServerInterface)

void RegisterMasterServerInterfaceClass() { SetClassRegistrationWithTransferSlots<MasterServerInterface>(); }

// Connections ------------------------------------------------------------------------------------

void MasterServerInterface::ResolveMasterServerAddress()
{
    ResolveAddress(m_MasterServerID, s_MasterServerHost.c_str(), nullptr,
                   "Cannot resolve master server address, you must be connected to the internet before using it or set the "
                   "address to something accessible to you.");
}

// True means that an attempt is under way, not that the peer is connected; the outcome arrives as
// a packet. The failure codes here and in ConnectGamePeer are negative, while failures reported by
// HandlePacket carry the packet ID, so a receiver can tell them apart.
bool MasterServerInterface::ConnectQueryPeer()
{
    ResolveMasterServerAddress();
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0))
    {
        SendMessageToEveryoneWithInt(kMasterServerConnectionAttemptFailed, -2);
        return false;
    }
    m_QueryClient.Attach(m_Peer);
    if (m_Peer->Connect(m_MasterServerID.ToString(false).c_str(), m_MasterServerID.port, "", 0, 12, 500))
        return true;
    if (m_Peer->NumberOfConnections() >= 1)
        ErrorString("Internal error while connecting to master server. Too many connected peers.");
    else
    {
        ErrorString("Internal error while attempting to connect to master server.");
        SendMessageToEveryoneWithInt(kMasterServerConnectionAttemptFailed, -3);
    }
    return false;
}

// True means connected, and the caller may send at once. False stands for a failure as well as for
// an attempt in progress, so the caller must stop; in the second case HandlePacket repeats the
// registration when the connection is accepted.
bool MasterServerInterface::ConnectGamePeer()
{
    ResolveMasterServerAddress();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    NetworkPeer& peer = manager->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerID))
        return true;
    // A connection already under way answers with 14 (or its failure).
    if (!peer.IsConnected(m_MasterServerID, true) &&
        !peer.Connect(m_MasterServerID.ToString(false).c_str(), m_MasterServerID.port, "", 0, 12, 500))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendMessageToEveryoneWithInt(kMasterServerConnectionAttemptFailed, -5);
        return false;
    }
    manager->NetworkInfo(nullptr, "Attempting to connect to master server at %s:%d", m_MasterServerID.ToString(false).c_str(),
                         int(m_MasterServerID.port));
    // Holds back RegisterHost and the timed updates while the attempt runs.
    m_AwaitingRegister = true;
    return false;
}

void MasterServerInterface::ShutdownQueryPeer()
{
    m_Peer->Shutdown(200);
    m_QueryClient.Attach(nullptr);
}

// Queries ------------------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const EngineString& gameType)
{
    // Stamped before the early returns, so even a call that is turned away puts off the idle
    // shutdown in NetworkUpdate.
    m_LastQueryTime = m_Now();
    // One query can wait for the connection. It keeps its game type, and that of a later call is
    // dropped.
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // HandleHostListReply copies this type into each host, and HandlePacket uses it for a
    // postponed query. RegisterHost writes the same field.
    m_GameType = gameType;
    ResolveMasterServerAddress();
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerID))
    {
        m_QueryClient.QueryTable(m_GameType, "", m_MasterServerID);
        return;
    }
    ConnectQueryPeer();
    m_PendingQuery = true;
}

// Registration and the host row ----------------------------------------------------------------

void MasterServerInterface::RegisterHost(const EngineString& gameType, const EngineString& gameName, const EngineString& comment)
{
    // A call that comes too soon is dropped without an event. The time is stamped when a row is
    // sent, not when connecting starts, so the repeated call from HandlePacket is not held up by
    // the first one.
    if (m_AwaitingRegister || m_Now() - m_LastHostUpdateTime < kRegistrationIntervalSeconds)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendMessageToEveryoneWithInt(kMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendMessageToEveryoneWithInt(kMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || !manager->GetPeer().IsActive())
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendMessageToEveryoneWithInt(kMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before connecting, because HandlePacket takes the values from these members when it
    // calls again.
    m_GameType = gameType;
    m_HostName = gameName;
    m_HostComment = comment;
    m_RegistrationClient.Attach(&manager->GetPeer());
    if (!ConnectGamePeer())
        return;
    // The result is not used: a registration sends the row even if no cell changed, unlike
    // SendHostUpdate.
    UpdateHostCells();
    m_LastHostUpdateTime = m_Now();
    SendRowUpdate(false);
    const int players = CellAsInt(m_RowCells[2].cell);
    const int limit = CellAsInt(m_RowCells[3].cell);
    manager->NetworkLog(nullptr,
                        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                        manager->GetUseNat() ? "" : "non-", m_HostName.c_str(), players, limit,
                        m_RowCells[4].cell.number != 0.0 ? "password protected" : "not password protected", m_HostComment.c_str());
    m_Registered = true;
}

// Sends the row if it differs from the last one. An unchanged row does not touch
// m_LastHostUpdateTime, so once the interval is over NetworkUpdate comes back here on each run
// until a cell changes.
void MasterServerInterface::SendHostUpdate()
{
    if (!ConnectGamePeer())
        return;
    if (!UpdateHostCells())
        return;
    m_LastHostUpdateTime = m_Now();
    // Without an identifier the row goes out as a new one. After kRowIdentifierMessage has set
    // m_RowID, the existing row is updated.
    if (m_RowID == -1)
    {
        SendRowUpdate(false);
        MASTER_SERVER_LOG(NetworkInfo, "Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        MASTER_SERVER_LOG(NetworkInfo, "Sent host update to master server with identifier %d", m_RowID);
    }
    m_Registered = true;
}

bool MasterServerInterface::SendRowUpdate(bool withRowID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    // Attached for each send, since UnregisterHost and the quit step can detach the client.
    m_RegistrationClient.Attach(&manager->GetPeer());
    return m_RegistrationClient.UpdateRow(m_GameType, "", 1, withRowID, uint32_t(m_RowID), m_RowCells, kRowCellCount, m_MasterServerID);
}

// Builds the row from the current state, compares it with the stored one and replaces that if they
// differ. Empty cells count as different, so the first call after ResetDefaults reports a change.
// Without a manager the result is false.
bool MasterServerInterface::UpdateHostCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    char addresses[kIPAddressBlockBytes];
    const int addressCount = GetIPAddresses(addresses);
    if (addressCount == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // A server that is not dedicated counts itself as a player. With 3 connections and a maximum
    // of 8 it lists 4 of 9, a dedicated one 3 of 8.
    const int self = m_IsDedicatedServer ? 0 : 1;
    const NetworkPeer& peer = manager->GetPeer();

    DatabaseCell wanted[kRowCellCount];
    for (DatabaseCell& cell : wanted)
        cell.isEmpty = false;
    wanted[0].number = manager->GetUseNat() ? 1.0 : 0.0;
    wanted[1].bytes = m_HostName;
    wanted[2].number = double(manager->GetConnectionCount() + self);
    wanted[3].number = double(manager->GetMaxConnections() + self);
    wanted[4].number = peer.GetIncomingPassword().empty() ? 0.0 : 1.0;
    // Fixed-size entries, which HandleHostListReply cuts apart by the same size.
    wanted[5].bytes.assign(addresses, size_t(addressCount) * kIPAddressEntryBytes);
    wanted[6].number = double(manager->GetLocalPort());
    wanted[7].bytes = m_HostComment;

    bool changed = false;
    for (int i = 0; i < kRowCellCount && !changed; ++i)
    {
        const DatabaseCell& current = m_RowCells[i].cell;
        // The column type decides which field of the cell counts: the number, compared as an int,
        // or the bytes.
        if (kRowColumnTypes[i] == kDatabaseNumericCell)
            changed = current.isEmpty || int(current.number) != int(wanted[i].number);
        else
            changed = current.isEmpty || current.bytes != wanted[i].bytes;
    }
    if (!changed)
        return false;
    // The scan above stops at the first difference, so the whole row is copied, not just the cell
    // that differed.
    for (int i = 0; i < kRowCellCount; ++i)
        m_RowCells[i].cell = wanted[i];
    return true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        NetworkPeer& peer = manager->GetPeer();
        if (peer.IsActive() && peer.IsConnected(m_MasterServerID))
        {
            m_RegistrationClient.Attach(&peer);
            // The removal names the row by game type and identifier, so it has to be sent before
            // both are cleared below.
            m_RegistrationClient.RemoveRow(m_GameType, "", uint32_t(m_RowID), m_MasterServerID);
        }
        if (manager->IsServer())
            m_RegistrationClient.Attach(nullptr);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_HostName.clear();
    m_HostComment.clear();
    m_Registered = false;
}

// Packet handling ---------------------------------------------------------------------------------

void MasterServerInterface::HandlePacket(const Packet& packet)
{
    // The first byte is the message ID, so an empty packet has nothing to act on.
    if (packet.length == 0)
        return;
    const EngineString sender = packet.systemAddress.ToString();
    NetworkManager* manager = GetNetworkManagerPtr();
    const uint8_t id = packet.data[0];
    switch (id)
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        MASTER_SERVER_LOG(NetworkInfo, "Connected to master server at %s", sender.c_str());
        if (m_AwaitingRegister)
        {
            // Cleared first because RegisterHost returns at once while the flag is set. It gets
            // copies since its parameters are references and it assigns to these same members.
            m_AwaitingRegister = false;
            const EngineString type = m_GameType, name = m_HostName, comment = m_HostComment;
            RegisterHost(type, name, comment);
        }
        if (m_PendingQuery)
        {
            // Likewise cleared before the call, as QueryHostList sends nothing while a query is
            // pending.
            m_PendingQuery = false;
            QueryHostList(m_GameType);
        }
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        ErrorString(Format("Failed to connect to master server at %s", sender.c_str()));
        SendMessageToEveryoneWithInt(kMasterServerConnectionAttemptFailed, ID_CONNECTION_ATTEMPT_FAILED);
        m_AwaitingRegister = false;
        m_Registered = false;
        break;
    case ID_ALREADY_CONNECTED:
        MASTER_SERVER_LOG(NetworkError, "Already connected to the master server, the server probably hasn't cleaned up because of "
                                        "an abrupt disconnection.");
        SendMessageToEveryoneWithInt(kMasterServerConnectionAttemptFailed, ID_ALREADY_CONNECTED);
        m_PendingQuery = false;
        break;
    case ID_DISCONNECTION_NOTIFICATION:
        MASTER_SERVER_LOG(NetworkInfo, "Disconnected from master server");
        SendMessageToEveryoneWithInt(kDisconnectedFromMasterServer, ID_DISCONNECTION_NOTIFICATION);
        m_PendingQuery = false;
        break;
    case ID_CONNECTION_LOST:
        // A host needs its row back, so it clears its registration state and goes through
        // SendHostUpdate to connect again. Otherwise the loss is just announced.
        if (manager != nullptr && manager->IsServer())
        {
            manager->NetworkInfo(nullptr, "Lost connection to master server, reconnecting and resending host info");
            m_AwaitingRegister = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            SendMessageToEveryoneWithInt(kDisconnectedFromMasterServer, ID_CONNECTION_LOST);
            m_PendingQuery = false;
        }
        break;
    case ID_CONNECTION_BANNED:
        ErrorString("Temporarily banned from the master server");
        SendMessageToEveryoneWithInt(kMasterServerConnectionAttemptFailed, ID_CONNECTION_BANNED);
        break;
    case ID_DATABASE_QUERY_REPLY: HandleHostListReply(packet); break;
    case ID_DATABASE_UNKNOWN_TABLE: ErrorString("Unkown game type"); break;
    case ID_DATABASE_INCORRECT_PASSWORD: ErrorString("Incorrect master server password"); break;
    case kRowIdentifierMessage:
    {
        BitStream stream(packet.data, packet.length);
        stream.IgnoreBytes(1);
        uint32_t rowID = 0;
        // A packet too short for the number is dropped, and m_RowID keeps its value.
        if (!stream.ReadUInt32(rowID))
            break;
        MASTER_SERVER_LOG(NetworkInfo, "Received identifier %u from master server", rowID);
        SendMessageToEveryoneWithInt(kMasterServerEvent, kRegistrationSucceeded);
        m_RowID = int(rowID);
        break;
    }
    case kRedirectMessage: HandleRedirect(packet); break;
    case kTextMessage:
    {
        BitStream stream(packet.data, packet.length);
        stream.IgnoreBytes(1);
        // The text starts at byte 5, after the ID and four length bytes. The read is tested first:
        // its success proves that those 5 bytes exist, so packet.length - 5 cannot wrap. A packet
        // of 15 bytes carries at most 10 characters.
        uint32_t length = 0;
        // A length beyond the packet drops the message.
        if (!stream.ReadUInt32(length) || length == 0 || length > packet.length - 5)
            break;
        EngineString text(reinterpret_cast<const char*>(packet.data) + 5, length);
        LogString(Format("Message from master server: %s", text.c_str()));
        break;
    }
    default:
        MASTER_SERVER_LOG(NetworkError, "Unknown message from master server (%s) %d", sender.c_str(), int(id));
        break;
    }
}

// Replaces the host list with the rows of the reply. A row without a needed cell is logged and
// skipped while the others stay, and the event goes out at the end even when the list is empty.
void MasterServerInterface::HandleHostListReply(const Packet& packet)
{
    MASTER_SERVER_LOG(NetworkInfo, "Incoming host list query response from master server.");
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    DatabaseTable table;
    const bool readable = DeserializeDatabaseTable(stream, table);
    m_HostList.clear();
    if (!readable)
        ErrorString("Received malformed data in the host list from the master server\n");
    for (const DatabaseRow& row : table.rows)
    {
        // The column count comes first because CellIsSetOfType indexes the columns. A set GUID
        // cell, index 12, proves that the row has all 13 cells, so the direct reads of cells 4 to
        // 11 below stay inside it.
        if (table.columns.size() < kReplyCellCount || !CellIsSetOfType(table, row, kReplyGameName, kDatabaseStringCell) ||
            !CellIsSetOfType(table, row, kReplyIPAddress, kDatabaseBinaryCell) || row.cells[kReplyIPAddress].bytes.empty() ||
            !CellIsSetOfType(table, row, kReplyPort, kDatabaseNumericCell) ||
            !CellIsSetOfType(table, row, kReplyGUID, kDatabaseStringCell))
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellAsInt(row.cells[kReplyNAT]);
        host.gameType = m_GameType;
        host.gameName = row.cells[kReplyGameName].bytes;
        host.connectedPlayers = CellAsInt(row.cells[kReplyConnectedPlayers]);
        host.playerLimit = CellAsInt(row.cells[kReplyPlayerLimit]);
        const EngineString& block = row.cells[kReplyIPAddress].bytes;
        // A block that does not divide into whole entries is logged; the host is still listed, but
        // with no address from it.
        if (block.size() % kIPAddressEntryBytes != 0)
            ErrorString(Format("Malformed data inside IP information packet. Size was %f", double(block.size())));
        else
            for (size_t offset = 0; offset < block.size(); offset += kIPAddressEntryBytes)
            {
                const char* text = block.data() + offset;
                // The scan stays within one entry and leaves out its last byte. An empty entry
                // ends the list: of three entries with the second empty, one address is taken.
                const size_t length = strnlen(text, kIPAddressEntryBytes - 1);
                if (length == 0)
                    break;
                host.IP.push_back(EngineString(text, length));
            }
        host.port = CellAsInt(row.cells[kReplyPort]);
        host.passwordProtected = CellAsInt(row.cells[kReplyPasswordProtected]) != 0;
        if (table.columns[kReplyComment].type == kDatabaseStringCell)
            host.comment = row.cells[kReplyComment].bytes;
        host.guid = row.cells[kReplyGUID].bytes;
        m_HostList.push_back(host);
    }
    SendMessageToEveryoneWithInt(kMasterServerEvent, kHostListReceived);
}

// Switches to another master server and facilitator. Both addresses are read before anything is
// changed, so a packet that is too short has no effect.
void MasterServerInterface::HandleRedirect(const Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    SystemAddress newMasterServer, newFacilitator;
    if (!newMasterServer.Read(stream) || !newFacilitator.Read(stream))
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    // Copied because m_MasterServerID is overwritten below, and a host still needs the old address
    // to close that connection.
    const SystemAddress oldMasterServer = m_MasterServerID;
    if (manager != nullptr)
    {
        manager->SetFacilitatorAddress(newFacilitator);
        manager->SetOldMasterServerAddress(oldMasterServer);
    }
    m_MasterServerID = newMasterServer;
    // The registration belonged to the old server. Left set, this flag would keep RegisterHost and
    // the timed updates waiting for an answer from there.
    m_AwaitingRegister = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer().CloseConnection(oldMasterServer, true);
        manager->NetworkInfo(nullptr, "Redirecting master server host updates to %s", newMasterServer.ToString().c_str());
        manager->NetworkInfo(nullptr, "Changing facilitator location to %s", newFacilitator.ToString().c_str());
        SendHostUpdate();
        return;
    }
    MASTER_SERVER_LOG(NetworkInfo, "Redirecting master server host list queries to %s", newMasterServer.ToString().c_str());
    MASTER_SERVER_LOG(NetworkInfo, "Changing facilitator location to %s", newFacilitator.ToString().c_str());
    ShutdownQueryPeer();
    // A query still waiting for the old server would make QueryHostList return before it connects
    // to the new one.
    m_PendingQuery = false;
    QueryHostList(m_GameType);
}

// The per-frame update and the quit step ------------------------------------------------------------

void MasterServerInterface::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    const std::time_t now = m_Now();
    // Comes before the test of m_Peer because the row travels over the game peer, and a host's
    // query peer may be inactive. A rate of 0 or less turns timed updates off; with a rate of 60,
    // a row sent at second 100 is due again at 161.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdateTime > m_UpdateRate && m_HostName.size() > 1 &&
        !m_AwaitingRegister)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // The connection is kept for a while after the last QueryHostList call, so that repeated
    // queries can use it again.
    if (!m_Registered && !m_AwaitingRegister && now - m_LastQueryTime > kQueryPeerIdleSeconds)
    {
        m_Peer->Shutdown(50);
        return;
    }
    while (Packet* packet = m_Peer->Receive())
    {
        HandlePacket(*packet);
        m_Peer->DeallocatePacket(packet);
        // Handling a packet can shut this peer down, as HandleRedirect does, so its state is
        // checked before the next Receive.
        if (!m_Peer->IsActive())
            break;
    }
}

// Stops the query peer but keeps the object, so ConnectQueryPeer can start it again later. The
// host list is cleared here because ResetDefaults leaves it alone.
void MasterServerInterface::NetworkOnApplicationQuit()
{
    m_Peer->Shutdown(100);
    m_QueryClient.Attach(nullptr);
    m_RegistrationClient.Attach(nullptr);
    m_HostList.clear();
    ResetDefaults();
}
