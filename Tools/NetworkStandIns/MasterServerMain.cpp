// VornaMasterServer [-port N]: a local stand-in of the master server on 127.0.0.1 (port 23466
// unless told; 0 lets the system pick). It keeps one table of hosts per game type in the
// lightweight-database form: a row update (76) without a row identifier makes a row and answers
// 200 with its identifier, one with an identifier changes the row its sender owns, a removal (77)
// drops it, a query (75) answers the whole table (78) or 79 for an unknown game type, and a
// disconnected peer's rows go. Reply rows carry four columns of the server's own (the owner's
// address, the last update's time, the row identifier, the row password), the host's eight cells
// and the owner's GUID.
#include <cstring>
#include <ctime>
#include <map>
#include <vector>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/LightweightDatabase.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Tools/NetworkStandIns/StandInArguments.h"

namespace
{
constexpr long kDefaultMasterServerPort = 23466;
constexpr unsigned kMaxConnections = 256;
// Bounds against a flood of registrations.
constexpr size_t kMaxTables = 256;
constexpr size_t kMaxRowsPerTable = 4096;
constexpr uint8_t kRowIdentifierMessage = 200;

// Position matters here: index i names the column whose type is kHostColumnTypes[i] and whose
// value sits in HostRow::cells[i], so the three must be reordered together.
const char* const kHostColumns[8] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                     "IP address", "Port", "Comment"};
const DatabaseCellType kHostColumnTypes[8] = {kDatabaseNumericCell, kDatabaseStringCell, kDatabaseNumericCell,
                                              kDatabaseNumericCell, kDatabaseNumericCell, kDatabaseBinaryCell,
                                              kDatabaseNumericCell, kDatabaseStringCell};

// One registration. The owner address and rowID together decide who may change or remove it; guid
// and updated are refreshed by each accepted update.
struct HostRow
{
    uint32_t rowID = 0;
    SystemAddress owner;
    PeerGUID guid;
    std::time_t updated = 0;
    DatabaseCell cells[8];
};

class MasterServerStandIn
{
public:
    explicit MasterServerStandIn(NetworkPeer& peer) : m_Peer(peer) {}

    // Reads the message ID first and hands the same stream on, so each handler starts at the first
    // byte after the ID.
    void Handle(const Packet& packet)
    {
        BitStream stream(packet.data, packet.length);
        uint8_t id = 0;
        stream.ReadUInt8(id);
        switch (id)
        {
        case ID_DATABASE_QUERY_REQUEST: Query(stream, packet.systemAddress); break;
        case ID_DATABASE_UPDATE_ROW: Update(stream, packet); break;
        case ID_DATABASE_REMOVE_ROW: Remove(stream, packet.systemAddress); break;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST: Forget(packet.systemAddress); break;
        default: break;
        }
    }

private:
    typedef std::vector<HostRow> Rows;

    // Consumes three bytes, so it has to run before the table name is read. A short or different
    // block makes the caller drop the message without an answer.
    static bool ReadVersion(BitStream& stream)
    {
        uint8_t version[3] = {};
        return stream.ReadBytes(version, 3) && std::memcmp(version, kDatabaseVersionBlock, 3) == 0;
    }

    void SendStatus(uint8_t id, SystemAddress to)
    {
        BitStream answer;
        answer.WriteUInt8(id);
        m_Peer.Send(answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
    }

    void Query(BitStream& stream, SystemAddress from)
    {
        EngineString table, password;
        if (!ReadVersion(stream) || !ReadDatabaseText(stream, table) || !ReadDatabaseText(stream, password))
            return;
        // Looks up with find because operator[] would create a table for each unknown name asked
        // for. A known table whose rows have all gone still gets a normal reply, with columns and
        // no rows.
        std::map<EngineString, Rows>::const_iterator found = m_Tables.find(table);
        if (found == m_Tables.end())
        {
            SendStatus(ID_DATABASE_UNKNOWN_TABLE, from);
            return;
        }
        DatabaseTable reply;
        // The reply layout is fixed by position: these four are cells 0 to 3, the host's eight are
        // 4 to 11 and the GUID is 12. The row code below uses those numbers directly, so a column
        // added here shifts them.
        const std::pair<const char*, DatabaseCellType> own[] = {
            {"System address", kDatabaseStringCell}, {"Last update", kDatabaseNumericCell},
            {"Row ID", kDatabaseNumericCell}, {"Row password", kDatabaseStringCell}};
        for (const auto& column : own)
            reply.columns.push_back({column.first, column.second});
        for (int i = 0; i < 8; ++i)
            reply.columns.push_back({kHostColumns[i], kHostColumnTypes[i]});
        reply.columns.push_back({"GUID", kDatabaseStringCell});
        for (const HostRow& host : found->second)
        {
            DatabaseRow row;
            row.rowID = host.rowID;
            row.cells.resize(reply.columns.size());
            row.cells[0].isEmpty = false;
            row.cells[0].bytes = host.owner.ToString();
            row.cells[1].isEmpty = false;
            row.cells[1].number = double(host.updated);
            row.cells[2].isEmpty = false;
            row.cells[2].number = double(host.rowID);
            // Host cell i goes to reply cell 4 + i; "Port", at index 6, lands in cell 10.
            for (int i = 0; i < 8; ++i)
                row.cells[size_t(4 + i)] = host.cells[i];
            row.cells[12].isEmpty = false;
            row.cells[12].bytes = host.guid.ToString();
            reply.rows.push_back(row);
        }
        BitStream answer;
        answer.WriteUInt8(ID_DATABASE_QUERY_REPLY);
        SerializeDatabaseTable(answer, reply);
        m_Peer.Send(answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, from, false);
    }

    void Update(BitStream& stream, const Packet& packet)
    {
        EngineString table, password;
        uint8_t mode = 0, hasRowID = 0, count = 0;
        uint32_t rowID = 0;
        // The order of the tests is the order of the fields in the message. The 32-bit identifier
        // is read only when hasRowID is nonzero; otherwise count follows at once.
        if (!ReadVersion(stream) || !ReadDatabaseText(stream, table) || !ReadDatabaseText(stream, password) ||
            !stream.ReadUInt8(mode) || !stream.ReadUInt8(hasRowID) || (hasRowID != 0 && !stream.ReadUInt32(rowID)) ||
            !stream.ReadUInt8(count) || table.empty())
            return;
        // Cells are gathered here before any table is touched, so a message that breaks off midway
        // changes nothing.
        DatabaseCell cells[8];
        for (int i = 0; i < count; ++i)
        {
            DatabaseCellUpdate update;
            if (!ReadDatabaseCellUpdate(stream, update))
                return;
            // A cell is kept only when name and type both match; others are ignored, and a
            // repeated column keeps its last value. Indexing by c keeps writes within the eight
            // cells even when count is 255.
            for (int c = 0; c < 8; ++c)
                if (update.columnName == kHostColumns[c] && update.columnType == kHostColumnTypes[c])
                    cells[c] = update.cell;
        }
        // Must come before the operator[] below, which creates a missing table. At the limit,
        // tables that already exist still accept updates.
        if (m_Tables.find(table) == m_Tables.end() && m_Tables.size() >= kMaxTables)
            return;
        Rows& rows = m_Tables[table];
        HostRow* row = nullptr;
        // Without an identifier any row of the sender in this table matches, and the last one
        // wins, so registering again updates instead of adding. An identifier that matches no row
        // of the sender leads to a new row: an owner of row 3 that sends 9 gets a fresh
        // identifier, not 9.
        for (HostRow& existing : rows)
            if (existing.owner == packet.systemAddress && (hasRowID == 0 || existing.rowID == rowID))
                row = &existing;
        const bool created = row == nullptr;
        if (created)
        {
            if (rows.size() >= kMaxRowsPerTable)
                return;
            rows.push_back(HostRow());
            // Taken after push_back, which may move the whole vector; the pointer holds only until
            // rows changes again.
            row = &rows.back();
            // One counter serves all tables, so a row's identifier does not depend on its game
            // type.
            row->rowID = m_NextRowID++;
            row->owner = packet.systemAddress;
        }
        row->guid = packet.guid;
        row->updated = std::time(nullptr);
        // Replaces all eight cells, so a column left out of an update falls back to a default cell
        // instead of keeping its old value.
        for (int c = 0; c < 8; ++c)
            row->cells[c] = cells[c];
        if (created)
        {
            BitStream answer;
            answer.WriteUInt8(kRowIdentifierMessage);
            answer.WriteUInt32(row->rowID);
            m_Peer.Send(answer, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.systemAddress, false);
            std::printf("Row %u of \"%s\" registered by %s\n", unsigned(row->rowID), table.c_str(), packet.systemAddress.ToString().c_str());
            std::fflush(stdout);
        }
    }

    void Remove(BitStream& stream, SystemAddress from)
    {
        EngineString table, password;
        uint32_t rowID = 0;
        // Unlike a query or an update, this message is read without a version block: the table
        // name follows the ID directly.
        if (!ReadDatabaseText(stream, table) || !ReadDatabaseText(stream, password) || !stream.ReadUInt32(rowID))
            return;
        std::map<EngineString, Rows>::iterator found = m_Tables.find(table);
        if (found == m_Tables.end())
            return;
        Rows& rows = found->second;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rowID == rowID && rows[i].owner == from)
            {
                rows.erase(rows.begin() + long(i));
                return;
            }
    }

    void Forget(SystemAddress owner)
    {
        // Walks each table backwards so that an erase shifts only rows already checked; three rows
        // are visited as 2, 1, 0. Emptied tables stay in the map and still count toward
        // kMaxTables.
        for (auto& table : m_Tables)
            for (size_t i = table.second.size(); i-- > 0;)
                if (table.second[i].owner == owner)
                    table.second.erase(table.second.begin() + long(i));
    }

    NetworkPeer& m_Peer;
    std::map<EngineString, Rows> m_Tables;
    uint32_t m_NextRowID = 1;
};
}  // namespace

// Exits with 2 for a bad option, 1 when listening fails and 0 once Run returns. The peer is
// declared before the server, which keeps a reference to it, and the tables last only as long as
// this run.
int main(int argc, char** argv)
{
    long port = 0;
    if (!StandIn::ReadOption(argc, argv, "-port", 0, 65535, kDefaultMasterServerPort, port))
        return 2;
    NetworkPeer peer;
    if (!StandIn::Listen(peer, "Master server", kMaxConnections, port))
        return 1;
    MasterServerStandIn server(peer);
    StandIn::Run(peer, [&](const Packet& packet) { server.Handle(packet); });
    return 0;
}
