/*
 * Turns database requests, cells and reply tables into bit-stream messages and back. The client
 * methods write a common header and then their own fields, and send the result reliably on
 * ordering channel 0 of the attached peer. Tables are written and read by a matching pair of
 * functions built on the text and cell helpers, so a change to the field order on one side must be
 * made on the other too. Lengths and counts from the stream are compared with the bytes that
 * remain before memory is set aside for them.
 */
#include "Runtime/Network/Peer/LightweightDatabase.h"
#include <cstring>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"

const uint8_t kDatabaseVersionBlock[3] = {2, 0, 0};

namespace
{
// A count of bytes or records that must fit into what remains of the stream.
bool DatabaseCountFits(const BitStream& stream, uint64_t count, uint64_t minimumBytesEach)
{
    // Computed in 64 bits, so a 32-bit count times a small record size cannot overflow. With 10
    // bytes left, 3 records of 3 bytes fit (9) and 4 do not (12).
    return count * minimumBytesEach <= stream.GetNumberOfUnreadBits() / 8;
}

bool ReadDatabaseBlock(BitStream& stream, EngineString& bytes, uint32_t length)
{
    // The check must come before the string is built: a length field of a few bytes could
    // otherwise ask for up to 4 GB.
    if (!DatabaseCountFits(stream, length, 1))
        return false;
    // Read into a local string and swapped in at the end, so the caller's text stays as it was on
    // failure.
    EngineString value(length, '\0');
    if (length > 0 && !stream.ReadBytes(&value[0], length))
        return false;
    bytes.swap(value);
    return true;
}

bool IsDatabaseCellType(uint8_t type) { return type <= kDatabaseBinaryCell; }

// The message ID, the version block (queries and row updates only), the table and its password.
void WriteDatabaseRequestHeader(BitStream& request, uint8_t id, bool versioned, const EngineString& table,
                                const EngineString& password)
{
    request.WriteUInt8(id);
    if (versioned)
        request.WriteBytes(kDatabaseVersionBlock, sizeof kDatabaseVersionBlock);
    WriteDatabaseText(request, table);
    WriteDatabaseText(request, password);
}
}  // namespace

void WriteDatabaseText(BitStream& stream, const EngineString& text)
{
    // The length field has 16 bits, so longer text is cut to its first 65535 bytes; the count and
    // the bytes written always agree.
    const size_t length = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    stream.WriteUInt16(uint16_t(length));
    stream.WriteBytes(text.data(), length);
}

bool ReadDatabaseText(BitStream& stream, EngineString& text)
{
    uint16_t length = 0;
    return stream.ReadUInt16(length) && ReadDatabaseBlock(stream, text, length);
}

void WriteDatabaseCell(BitStream& stream, DatabaseCellType type, const DatabaseCell& cell)
{
    if (type == kDatabaseNumericCell)
    {
        // The double travels as its bit pattern, and WriteUInt64 fixes the byte order: 1.0 goes
        // out as 3F F0 followed by six zero bytes.
        uint64_t bits = 0;
        std::memcpy(&bits, &cell.number, sizeof bits);
        stream.WriteUInt64(bits);
        return;
    }
    // The type is not written here. The reader must already know it from the column or the cell
    // update, as it decides between 8 fixed bytes and a counted block.
    stream.WriteUInt32(uint32_t(cell.bytes.size()));
    stream.WriteBytes(cell.bytes.data(), cell.bytes.size());
}

bool ReadDatabaseCell(BitStream& stream, DatabaseCellType type, DatabaseCell& cell)
{
    if (type == kDatabaseNumericCell)
    {
        uint64_t bits = 0;
        if (!stream.ReadUInt64(bits))
            return false;
        std::memcpy(&cell.number, &bits, sizeof bits);
        // The member that the type does not use is reset, so a reused cell keeps nothing of its
        // earlier value.
        cell.bytes.clear();
    }
    else
    {
        uint32_t length = 0;
        if (!stream.ReadUInt32(length) || !ReadDatabaseBlock(stream, cell.bytes, length))
            return false;
        cell.number = 0.0;
    }
    // Set only after the value was read in full; a failed read leaves the flag as it was.
    cell.isEmpty = false;
    return true;
}

void WriteDatabaseCellUpdate(BitStream& stream, const DatabaseCellUpdate& update)
{
    WriteDatabaseText(stream, update.columnName);
    stream.WriteUInt8(update.columnType);
    WriteDatabaseCell(stream, update.columnType, update.cell);
}

bool ReadDatabaseCellUpdate(BitStream& stream, DatabaseCellUpdate& update)
{
    // Read as a plain byte and checked before it is cast to the enum, since the type decides how
    // the value after it is parsed. On failure the column name may already have been replaced.
    uint8_t type = 0;
    if (!ReadDatabaseText(stream, update.columnName) || !stream.ReadUInt8(type) || !IsDatabaseCellType(type))
        return false;
    update.columnType = DatabaseCellType(type);
    return ReadDatabaseCell(stream, update.columnType, update.cell);
}

void SerializeDatabaseTable(BitStream& stream, const DatabaseTable& table)
{
    stream.WriteUInt32(uint32_t(table.columns.size()));
    for (const DatabaseColumn& column : table.columns)
    {
        WriteDatabaseText(stream, column.name);
        stream.WriteUInt8(column.type);
    }
    stream.WriteUInt32(uint32_t(table.rows.size()));
    for (const DatabaseRow& row : table.rows)
    {
        stream.WriteUInt32(row.rowID);
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            // A row with fewer cells than the table has columns is filled up with empty flags, and
            // cells beyond the last column are not written. The reader thus finds exactly one flag
            // per column.
            const bool empty = i >= row.cells.size() || row.cells[i].isEmpty;
            stream.WriteUInt8(empty ? 1 : 0);
            if (!empty)
                WriteDatabaseCell(stream, table.columns[i].type, row.cells[i]);
        }
    }
}

bool DeserializeDatabaseTable(BitStream& stream, DatabaseTable& table)
{
    table.columns.clear();
    table.rows.clear();
    // Everything is read into this local table and swapped into the caller's at the very end, so a
    // fault halfway leaves the caller with the empty table made above.
    DatabaseTable read;
    uint32_t columnCount = 0;
    // A column takes at least 3 bytes (an empty name and its type).
    if (!stream.ReadUInt32(columnCount) || columnCount > kMaxDatabaseColumns || !DatabaseCountFits(stream, columnCount, 3))
        return false;
    read.columns.resize(columnCount);
    for (DatabaseColumn& column : read.columns)
    {
        uint8_t type = 0;
        if (!ReadDatabaseText(stream, column.name) || !stream.ReadUInt8(type) || !IsDatabaseCellType(type))
            return false;
        column.type = DatabaseCellType(type);
    }
    // With 3 columns a row takes at least 4 + 3 = 7 bytes, so 70 remaining bytes allow at most 10
    // rows.
    uint32_t rowCount = 0;
    // A row takes at least its ID and one empty flag per column.
    if (!stream.ReadUInt32(rowCount) || rowCount > kMaxDatabaseRows || !DatabaseCountFits(stream, rowCount, 4 + uint64_t(columnCount)))
        return false;
    read.rows.resize(rowCount);
    for (DatabaseRow& row : read.rows)
    {
        if (!stream.ReadUInt32(row.rowID))
            return false;
        // New cells start out as empty, so a set flag needs no further work. Any flag other than 0
        // counts as empty.
        row.cells.resize(columnCount);
        for (uint32_t i = 0; i < columnCount; ++i)
        {
            uint8_t empty = 0;
            if (!stream.ReadUInt8(empty))
                return false;
            if (empty == 0 && !ReadDatabaseCell(stream, read.columns[i].type, row.cells[i]))
                return false;
        }
    }
    table.columns.swap(read.columns);
    table.rows.swap(read.rows);
    return true;
}

bool LightweightDatabaseClient::QueryTable(const EngineString& table, const EngineString& queryPassword, SystemAddress server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    WriteDatabaseRequestHeader(request, ID_DATABASE_QUERY_REQUEST, true, table, queryPassword);
    request.WriteUInt8(0);  // all columns
    request.WriteUInt8(0);  // no filters
    request.WriteUInt32(0); // every row
    return m_Peer->Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
}

bool LightweightDatabaseClient::UpdateRow(const EngineString& table, const EngineString& updatePassword, uint8_t updateMode,
                                          bool hasRowID, uint32_t rowID, const DatabaseCellUpdate* cells, int cellCount,
                                          SystemAddress server)
{
    // The cell count is sent as one byte, so more than 255 cells are refused rather than cut
    // short.
    if (m_Peer == nullptr || cellCount < 0 || cellCount > 0xFF)
        return false;
    BitStream request;
    WriteDatabaseRequestHeader(request, ID_DATABASE_UPDATE_ROW, true, table, updatePassword);
    request.WriteUInt8(updateMode);
    // The row ID follows only when this flag is 1; the receiver needs the flag to know whether the
    // next 4 bytes are an ID or the start of the cell list.
    request.WriteUInt8(hasRowID ? 1 : 0);
    if (hasRowID)
        request.WriteUInt32(rowID);
    request.WriteUInt8(uint8_t(cellCount));
    for (int i = 0; i < cellCount; ++i)
        WriteDatabaseCellUpdate(request, cells[i]);
    return m_Peer->Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
}

bool LightweightDatabaseClient::RemoveRow(const EngineString& table, const EngineString& removePassword, uint32_t rowID,
                                          SystemAddress server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    // Unlike the other two requests, a removal carries no version block: the table name follows
    // the message ID directly.
    WriteDatabaseRequestHeader(request, ID_DATABASE_REMOVE_ROW, false, table, removePassword);
    request.WriteUInt32(rowID);
    return m_Peer->Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
}
