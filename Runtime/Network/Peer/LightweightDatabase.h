#pragma once
// The lightweight-database protocol a master server speaks: tables named by game type, one row
// per registered host, cells of three kinds. LightweightDatabaseClient builds the requests (75
// query, 76 row update, 77 row removal) and sends them over a peer it is attached to; the reply
// table (78) is read with DeserializeDatabaseTable, which a server (and tests) writes with
// SerializeDatabaseTable.
//
// Wire forms (all integers big-endian):
//   text         u16 byte count, the bytes
//   cell value   numeric: 8-byte IEEE double; string and binary: u32 byte count, the bytes
//   cell update  column name (text), u8 cell type, value
//   75 query     ID, version block, table, query password, u8 column count (0 = all) with the
//                column names, u8 filter count (0), u32 row-ID count with the IDs
//   76 update    ID, version block, table, update password, u8 update mode, u8 has row ID,
//                [u32 row ID], u8 cell count, the cell updates
//   77 removal   ID, table, removal password, u32 row ID
//   78 reply     ID, u32 column count with (name, u8 type) each, u32 row count with, per row,
//                u32 row ID and, per column, u8 empty flag and (unless empty) the value
// Every count and length read is checked against the bytes that remain.
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Network/Peer/SystemAddress.h"
#include "Runtime/Utilities/EngineString.h"

class BitStream;
class NetworkPeer;

enum DatabaseCellType : uint8_t { kDatabaseNumericCell = 0, kDatabaseStringCell = 1, kDatabaseBinaryCell = 2 };

struct DatabaseCell
{
    bool isEmpty = true;
    double number = 0.0;
    EngineString bytes;  // the text or the binary block
};

struct DatabaseCellUpdate
{
    EngineString columnName;
    DatabaseCellType columnType = kDatabaseNumericCell;
    DatabaseCell cell;
};

struct DatabaseColumn
{
    EngineString name;
    DatabaseCellType type = kDatabaseNumericCell;
};

struct DatabaseRow
{
    uint32_t rowID = 0;
    std::vector<DatabaseCell, stl_allocator<DatabaseCell, kMemNetworkId, sizeof(void*)> > cells;
};

struct DatabaseTable
{
    std::vector<DatabaseColumn, stl_allocator<DatabaseColumn, kMemNetworkId, sizeof(void*)> > columns;
    std::vector<DatabaseRow, stl_allocator<DatabaseRow, kMemNetworkId, sizeof(void*)> > rows;
};

// The 3 bytes after the message ID of queries and row updates.
extern const uint8_t kDatabaseVersionBlock[3];
// Largest table a reply may announce (columns, rows).
enum { kMaxDatabaseColumns = 256, kMaxDatabaseRows = 1 << 16 };

void WriteDatabaseText(BitStream& stream, const EngineString& text);
bool ReadDatabaseText(BitStream& stream, EngineString& text);
void WriteDatabaseCell(BitStream& stream, DatabaseCellType type, const DatabaseCell& cell);
bool ReadDatabaseCell(BitStream& stream, DatabaseCellType type, DatabaseCell& cell);
void WriteDatabaseCellUpdate(BitStream& stream, const DatabaseCellUpdate& update);
// False on a short stream or an unknown cell type.
bool ReadDatabaseCellUpdate(BitStream& stream, DatabaseCellUpdate& update);

// The reply table after its message ID. Deserializing fails (false, table empty) on any fault.
void SerializeDatabaseTable(BitStream& stream, const DatabaseTable& table);
bool DeserializeDatabaseTable(BitStream& stream, DatabaseTable& table);

class LightweightDatabaseClient
{
public:
    // The peer requests are sent through; null detaches.
    void Attach(NetworkPeer* peer) { m_Peer = peer; }
    NetworkPeer* GetPeer() const { return m_Peer; }

    // Each returns false when detached or when the peer cannot queue the request.
    bool QueryTable(const EngineString& table, const EngineString& queryPassword, SystemAddress server);
    bool UpdateRow(const EngineString& table, const EngineString& updatePassword, uint8_t updateMode, bool hasRowID,
                   uint32_t rowID, const DatabaseCellUpdate* cells, int cellCount, SystemAddress server);
    bool RemoveRow(const EngineString& table, const EngineString& removePassword, uint32_t rowID, SystemAddress server);

private:
    NetworkPeer* m_Peer = nullptr;
};
