// The master-server interface against a master server scripted by the test on 127.0.0.1: host
// registration over the game peer (the row's cells, the identifier, the two-second rule, dedicated
// servers), host-list queries over the query peer with good and malformed rows, and the master
// server's own messages (redirect, text, unknown).
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <ctime>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/Peer/LightweightDatabase.h"
#include "Tests/Network/NetworkManagerFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace NetworkManagerTests
{
namespace
{
// The clock is a plain function pointer, so its time has to live outside the fixture. It is not
// reset between tests; tests move it forward relative to its current value.
std::time_t s_MasterServerNow = 2000000;
std::time_t MasterServerFakeNow() { return s_MasterServerNow; }

// A decoded row update (76) as the scripted master server received it.
struct RowUpdate
{
    EngineString table;
    bool hasRowID = false;
    // Meaningful only when hasRowID is set; otherwise the message carries no identifier and this
    // stays 0.
    uint32_t rowID = 0;
    std::vector<DatabaseCellUpdate> cells;
};

// Reads the fields strictly in wire order: message ID, three version bytes, table name, password,
// mode, identifier flag, optional identifier, cell count, cells. The || chain stops at the first
// failure, so no later field is read from a wrong position. On false, update may be partly filled.
bool MasterReadRowUpdate(const std::vector<uint8_t>& data, RowUpdate& update)
{
    BitStream stream(data.data(), data.size());
    uint8_t id = 0, version[3] = {}, mode = 0, hasRowID = 0, count = 0;
    EngineString password;
    if (!stream.ReadUInt8(id) || id != ID_DATABASE_UPDATE_ROW || !stream.ReadBytes(version, 3) ||
        std::memcmp(version, kDatabaseVersionBlock, 3) != 0 || !ReadDatabaseText(stream, update.table) ||
        !ReadDatabaseText(stream, password) || !stream.ReadUInt8(mode) || mode != 1 || !stream.ReadUInt8(hasRowID))
        return false;
    update.hasRowID = hasRowID != 0;
    // The four identifier bytes exist only when the flag is set. Reading them regardless would
    // swallow the cell count and the start of the first cell.
    if (update.hasRowID && !stream.ReadUInt32(update.rowID))
        return false;
    if (!stream.ReadUInt8(count))
        return false;
    // The count is a single byte, so a damaged message can ask for at most 255 cells here.
    update.cells.resize(count);
    for (DatabaseCellUpdate& cell : update.cells)
        if (!ReadDatabaseCellUpdate(stream, cell))
            return false;
    return true;
}

// A new DatabaseCell counts as empty, so isEmpty has to be cleared along with setting the number;
// the rows below rely on untouched cells staying empty.
DatabaseCell MasterNumber(double value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.number = value;
    return cell;
}

// Takes an explicit length because address blocks contain NUL padding that has to be kept.
// MasterText stops at the first NUL and suits plain text only.
DatabaseCell MasterBytes(const char* data, size_t length)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.bytes.assign(data, length);
    return cell;
}

DatabaseCell MasterText(const char* text) { return MasterBytes(text, std::strlen(text)); }

// A reply table with the master server's four own columns, the host's eight and the GUID.
DatabaseTable MasterHostTable()
{
    DatabaseTable table;
    // The order matters: MasterHostRow fills its cells by these positions, for example 5 for the
    // game name, 9 for the address block and 12 for the GUID. Inserting a column means renumbering
    // there and in the tests that index cells.
    const std::pair<const char*, DatabaseCellType> columns[] = {
        {"Row owner", kDatabaseStringCell},       {"Update time", kDatabaseNumericCell}, {"Owner port", kDatabaseNumericCell},
        {"Row password", kDatabaseStringCell},    {"NAT", kDatabaseNumericCell},         {"Game name", kDatabaseStringCell},
        {"Connected players", kDatabaseNumericCell}, {"Player limit", kDatabaseNumericCell},
        {"Password protected", kDatabaseNumericCell}, {"IP address", kDatabaseBinaryCell}, {"Port", kDatabaseNumericCell},
        {"Comment", kDatabaseStringCell},         {"GUID", kDatabaseStringCell}};
    for (const auto& column : columns)
        table.columns.push_back({column.first, column.second});
    return table;
}

// Builds a row matching MasterHostTable. Cells 0 to 3, the master server's own columns, stay
// empty, and a null guid leaves cell 12 empty as well, which makes the row one the host list
// drops.
DatabaseRow MasterHostRow(uint32_t rowID, const char* name, const DatabaseCell& addresses, const char* guid)
{
    DatabaseRow row;
    row.rowID = rowID;
    row.cells.resize(13);
    row.cells[4] = MasterNumber(1);
    row.cells[5] = MasterText(name);
    row.cells[6] = MasterNumber(2);
    row.cells[7] = MasterNumber(16);
    row.cells[8] = MasterNumber(0);
    row.cells[9] = addresses;
    row.cells[10] = MasterNumber(25000);
    row.cells[11] = MasterText("a comment");
    if (guid != nullptr)
        row.cells[12] = MasterText(guid);
    return row;
}

// The packet only points into bytes, so the vector must outlive it. After a resize the packet has
// to be built again, because it keeps the old pointer and length.
Packet MasterPacket(std::vector<uint8_t>& bytes)
{
    Packet packet;
    packet.data = bytes.data();
    packet.length = uint32_t(bytes.size());
    return packet;
}
}  // namespace

// Joins three parties: a game manager, the interface under test and a scripted peer playing the
// master server. What the peer receives collects in m_PeerPackets, which the tests search; its
// answers are sent by hand.
class MasterServerInterfaceTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Manager = &Make(2);
        // The manager goes into its slot before the interface is created and used, since the
        // interface works together with the network manager.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
        m_Interface = CreateObjectFromCode<MasterServerInterface>();
        m_Interface->SetClock(&MasterServerFakeNow);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Interface);
        m_MasterServer = &MakePeer(8);
        m_Interface->SetIPAddress("127.0.0.1");
        // The port is read from the running peer instead of being fixed, so the tests do not
        // depend on a certain port being free.
        m_Interface->SetPort(m_MasterServer->GetInternalID().port);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so that it never holds a dangling
        // pointer; the manager's slot is likewise cleared before the base class tears down.
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        DestroySingleObject(m_Interface);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        NetworkManagerTest::TearDown();
    }
    void UpdateManager(NetworkManager& manager) override
    {
        manager.NetworkUpdate();
        // There is one interface, tied to m_Manager. Updating it for other managers too would run
        // it several times in one round.
        if (&manager == m_Manager)
            m_Interface->NetworkUpdate();
    }
    // Searches the whole packet log and returns copies in order of arrival, so back() is the
    // newest message and the size only grows during a test. Tests take the size beforehand to
    // recognise a new message.
    std::vector<std::vector<uint8_t> > MasterServerGot(uint8_t id)
    {
        std::vector<std::vector<uint8_t> > found;
        for (const PeerPacket& p : m_PeerPackets)
            if (p.peer == m_MasterServer && !p.data.empty() && p.data[0] == id)
                found.push_back(p.data);
        return found;
    }
    void SendFromMasterServer(const BitStream& message, SystemAddress to)
    {
        // A failed ASSERT leaves this helper, not the calling test, which then goes on until its
        // own wait fails.
        ASSERT_TRUE(m_MasterServer->Send(message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    }
    // Registers a running server and waits for its row.
    RowUpdate RegisterAndReceiveRow()
    {
        m_Interface->RegisterHost("vorna-test", "Cube arena", "come in");
        RowUpdate update;
        EXPECT_TRUE(UpdateUntil([&] { return !MasterServerGot(ID_DATABASE_UPDATE_ROW).empty(); }));
        // After a time-out the list is empty and back() would be undefined. The EXPECT above does
        // not stop the function, and an ASSERT is not possible in one that returns a value.
        if (!MasterServerGot(ID_DATABASE_UPDATE_ROW).empty())
        {
            EXPECT_TRUE(MasterReadRowUpdate(MasterServerGot(ID_DATABASE_UPDATE_ROW).back(), update));
        }
        return update;
    }

    NetworkManager* m_Manager = nullptr;
    MasterServerInterface* m_Interface = nullptr;
    NetworkPeer* m_MasterServer = nullptr;
};

TEST_F(MasterServerInterfaceTest, ARunningServerRegistersItsRowOnceAndGetsItsIdentifier)
{
    {
        LogCapture log;
        m_Interface->RegisterHost("vorna-test", "Cube arena", "come in");
        EXPECT_TRUE(log.Contains("It's not possible to register a host until it is running."));
        // Counted before the next two calls, which are made without a server as well and have to
        // report their own events for the empty game type and the empty name.
        EXPECT_EQ(Count("OnMasterServerEvent", kRegistrationFailedNoServer), 1);
        m_Interface->RegisterHost("", "Cube arena", "");
        m_Interface->RegisterHost("vorna-test", "", "");
        EXPECT_EQ(Count("OnMasterServerEvent", kRegistrationFailedGameType), 1);
        EXPECT_EQ(Count("OnMasterServerEvent", kRegistrationFailedGameName), 1);
        EXPECT_FALSE(m_Interface->IsRegistered());
    }

    ASSERT_EQ(m_Manager->InitializeServer(8, 0, false), 0);
    LogCapture log;
    const RowUpdate row = RegisterAndReceiveRow();
    EXPECT_STREQ(row.table.c_str(), "vorna-test");
    // The master server has not assigned an identifier yet, so the first row goes out without one.
    EXPECT_FALSE(row.hasRowID);
    ASSERT_EQ(row.cells.size(), 8u);
    const char* const names[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                 "IP address", "Port", "Comment"};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_STREQ(row.cells[i].columnName.c_str(), names[i]);
    EXPECT_EQ(row.cells[0].cell.number, 0.0);
    EXPECT_STREQ(row.cells[1].cell.bytes.c_str(), "Cube arena");
    EXPECT_EQ(row.cells[2].cell.number, 1.0) << "the server counts itself";
    // The limit of 8 connections plus the server's own place gives 9, in the same way as 0 players
    // plus the server gives 1.
    EXPECT_EQ(row.cells[3].cell.number, 9.0);
    // Addresses are packed into 16-byte slots. How many there are depends on the machine, so only
    // the multiple is checked.
    EXPECT_EQ(row.cells[5].cell.bytes.size() % 16, 0u);
    EXPECT_EQ(row.cells[6].cell.number, double(m_Manager->GetLocalPort()));
    EXPECT_STREQ(row.cells[7].cell.bytes.c_str(), "come in");
    EXPECT_TRUE(m_Interface->IsRegistered());
    EXPECT_TRUE(log.Contains("registering a non-NAT assisted game as\n \"Cube arena\", 1, 9, not password protected, \"come in\""));

    // A second registration in the same second is ignored.
    m_Interface->RegisterHost("vorna-test", "Cube arena", "come in");
    s_MasterServerNow += 1;
    // One second later is still inside the two-second rule, so this call is ignored as well; the
    // single row counted below covers both repeats.
    m_Interface->RegisterHost("vorna-test", "Cube arena", "come in");

    BitStream identifier;
    // The identifier arrives at the game peer, the one that sent the row, as a message byte
    // followed by a 32-bit number. Receiving it is what raises the success event.
    identifier.WriteUInt8(MasterServerInterface::kRowIdentifierMessage);
    identifier.WriteUInt32(7);
    SendFromMasterServer(identifier, ServerAddress(*m_Manager));
    ASSERT_TRUE(UpdateUntil([&] { return m_Interface->GetRowIdentifier() == 7; }));
    EXPECT_EQ(Count("OnMasterServerEvent", kRegistrationSucceeded), 1);
    EXPECT_EQ(MasterServerGot(ID_DATABASE_UPDATE_ROW).size(), 1u);

    // Unregistering removes the row by its identifier.
    m_Interface->UnregisterHost();
    ASSERT_TRUE(UpdateUntil([&] { return !MasterServerGot(ID_DATABASE_REMOVE_ROW).empty(); }));
    BitStream removal(MasterServerGot(ID_DATABASE_REMOVE_ROW)[0].data(), MasterServerGot(ID_DATABASE_REMOVE_ROW)[0].size());
    EngineString table, password;
    uint32_t rowID = 0;
    // Skips the message ID. Unlike a row update, the removal has no version block: table name,
    // password and identifier follow directly.
    removal.IgnoreBytes(1);
    ASSERT_TRUE(ReadDatabaseText(removal, table) && ReadDatabaseText(removal, password) && removal.ReadUInt32(rowID));
    EXPECT_STREQ(table.c_str(), "vorna-test");
    EXPECT_EQ(rowID, 7u);
    EXPECT_FALSE(m_Interface->IsRegistered());
    // -1 means no identifier; keeping 7 would tie a later registration to the removed row.
    EXPECT_EQ(m_Interface->GetRowIdentifier(), -1);
}

TEST_F(MasterServerInterfaceTest, ADedicatedServerDoesNotCountItselfAndOnlyChangedRowsAreResent)
{
    ASSERT_EQ(m_Manager->InitializeServer(8, 0, false), 0);
    for (int i = 0; i < 3; ++i)
        JoinScriptedPeer(*m_Manager);
    RegisterAndReceiveRow();
    BitStream identifier;
    identifier.WriteUInt8(MasterServerInterface::kRowIdentifierMessage);
    identifier.WriteUInt32(11);
    SendFromMasterServer(identifier, ServerAddress(*m_Manager));
    ASSERT_TRUE(UpdateUntil([&] { return m_Interface->GetRowIdentifier() == 11; }));

    struct Case
    {
        bool dedicated;
        double players;
        double limit;
    };
    // With three players joined, a dedicated server reports 3 of 8 and a playing one 3 + 1 = 4 of
    // 8 + 1 = 9. The dedicated case has to come first: the registered row already says 4 of 9, so
    // starting with the other would send nothing and the wait would time out.
    const Case cases[] = {{true, 3, 8}, {false, 4, 9}};
    for (const Case& c : cases)
    {
        m_Interface->SetDedicatedServer(c.dedicated);
        const size_t before = MasterServerGot(ID_DATABASE_UPDATE_ROW).size();
        m_Interface->SendHostUpdate();
        ASSERT_TRUE(UpdateUntil([&] { return MasterServerGot(ID_DATABASE_UPDATE_ROW).size() == before + 1; })) << c.dedicated;
        RowUpdate row;
        ASSERT_TRUE(MasterReadRowUpdate(MasterServerGot(ID_DATABASE_UPDATE_ROW).back(), row));
        // Now that the identifier is known, updates name the row so that the existing entry
        // changes.
        EXPECT_TRUE(row.hasRowID);
        EXPECT_EQ(row.rowID, 11u);
        EXPECT_EQ(row.cells[2].cell.number, c.players) << c.dedicated;
        EXPECT_EQ(row.cells[3].cell.number, c.limit) << c.dedicated;
    }
    // Nothing changed: no update leaves, also not from the periodic refresh; the next change is
    // the next row the master server sees (the game peer's traffic arrives in order).
    const size_t before = MasterServerGot(ID_DATABASE_UPDATE_ROW).size();
    m_Interface->SendHostUpdate();
    s_MasterServerNow += 30;
    m_Interface->NetworkUpdate();
    m_Interface->SetDedicatedServer(true);
    m_Interface->SendHostUpdate();
    ASSERT_TRUE(UpdateUntil([&] { return MasterServerGot(ID_DATABASE_UPDATE_ROW).size() > before; }));
    // An update sent for the unchanged row would have arrived first. Either the count would then
    // be too high, or the newest row would still show 4 players instead of 3.
    ASSERT_EQ(MasterServerGot(ID_DATABASE_UPDATE_ROW).size(), before + 1);
    RowUpdate row;
    ASSERT_TRUE(MasterReadRowUpdate(MasterServerGot(ID_DATABASE_UPDATE_ROW).back(), row));
    EXPECT_EQ(row.cells[2].cell.number, 3.0);
}

TEST_F(MasterServerInterfaceTest, AHostListReplyKeepsGoodRowsAndSkipsMalformedOnes)
{
    EXPECT_TRUE(m_Interface->GetHostList().empty());
    m_Interface->QueryHostList("vorna-test");
    ASSERT_TRUE(UpdateUntil([&] { return !MasterServerGot(ID_DATABASE_QUERY_REQUEST).empty(); }));
    EXPECT_TRUE(m_Interface->GetHostList().empty()) << "nothing before the reply";
    const std::vector<uint8_t> request = MasterServerGot(ID_DATABASE_QUERY_REQUEST)[0];
    BitStream query(request.data(), request.size());
    uint8_t id = 0, version[3] = {};
    EngineString table;
    ASSERT_TRUE(query.ReadUInt8(id) && query.ReadBytes(version, 3) && ReadDatabaseText(query, table));
    EXPECT_EQ(std::memcmp(version, kDatabaseVersionBlock, 3), 0);
    EXPECT_STREQ(table.c_str(), "vorna-test");
    SystemAddress queryPeer;
    // Queries leave from a separate query peer, so the reply must go to the address the request
    // came from and not to the game peer's.
    ASSERT_TRUE(PeerGot(*m_MasterServer, ID_DATABASE_QUERY_REQUEST, nullptr, &queryPeer));

    // Two 16-byte slots, with the second address starting at offset 16. The rest of the array is
    // zero, which ends each text within its slot.
    char twoAddresses[32] = "10.0.0.5";
    std::strcpy(twoAddresses + 16, "192.168.1.9");
    const char twentyBytes[20] = "10.0.0.7";
    DatabaseTable hosts = MasterHostTable();
    // Of these four rows two survive. A missing GUID or an empty address block drops the row,
    // while a block of 20 bytes, not a multiple of 16, keeps the row but leaves its address list
    // empty.
    hosts.rows.push_back(MasterHostRow(1, "first", MasterBytes(twoAddresses, 32), "1111"));
    hosts.rows.push_back(MasterHostRow(2, "no guid", MasterBytes(twoAddresses, 32), nullptr));
    hosts.rows.push_back(MasterHostRow(3, "odd block", MasterBytes(twentyBytes, 20), "3333"));
    hosts.rows.push_back(MasterHostRow(4, "no block", MasterBytes("", 0), "4444"));
    BitStream reply;
    reply.WriteUInt8(ID_DATABASE_QUERY_REPLY);
    SerializeDatabaseTable(reply, hosts);
    LogCapture log;
    SendFromMasterServer(reply, queryPeer);
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnMasterServerEvent", kHostListReceived) == 1; }));

    const MasterServerInterface::HostList list = m_Interface->GetHostList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].gameName.c_str(), "first");
    // The reply has no column for the game type; it is the one that was asked for in
    // QueryHostList.
    EXPECT_STREQ(list[0].gameType.c_str(), "vorna-test");
    EXPECT_EQ(list[0].useNat, 1);
    EXPECT_EQ(list[0].connectedPlayers, 2);
    EXPECT_EQ(list[0].playerLimit, 16);
    ASSERT_EQ(list[0].IP.size(), 2u);
    EXPECT_STREQ(list[0].IP[0].c_str(), "10.0.0.5");
    EXPECT_STREQ(list[0].IP[1].c_str(), "192.168.1.9");
    EXPECT_EQ(list[0].port, 25000);
    EXPECT_FALSE(list[0].passwordProtected);
    EXPECT_STREQ(list[0].comment.c_str(), "a comment");
    EXPECT_STREQ(list[0].guid.c_str(), "1111");
    EXPECT_STREQ(list[1].gameName.c_str(), "odd block");
    EXPECT_TRUE(list[1].IP.empty());
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20.000000"));
    EXPECT_TRUE(log.Contains("Received malformed data in the host list from the master server"));
    m_Interface->ClearHostList();
    EXPECT_TRUE(m_Interface->GetHostList().empty());
}

TEST_F(MasterServerInterfaceTest, TextUnknownAndCutMessagesAreHandledWithoutReadingPastThePacket)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* logged;  // null: nothing logged
    };
    // Byte 202 is followed by a 32-bit length, high byte first, and the text. A length larger than
    // what follows (9 with three bytes, or 0xFFFFFFFF with one) drops the message, and a length of
    // 0 logs nothing. Message 200 lacks half of its four identifier bytes.
    const Case cases[] = {
        {{202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}, "Message from master server: hello"},
        {{202, 0, 0, 0, 3, 'a', 'b', 'c', 'd', 'e'}, "Message from master server: abc"},
        {{202, 0, 0, 0, 9, 'c', 'u', 't'}, nullptr},
        {{202, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}, nullptr},
        {{202, 0, 0, 0, 0}, nullptr},
        {{202, 0, 0}, nullptr},
        {{200, 0, 0}, nullptr},
        {{79}, "Unkown game type"},
        {{80}, "Incorrect master server password"},
        {{22}, "Temporarily banned from the master server"},
        {{150, 1}, "Unknown message from master server (127.0.0.1:9) 150"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::vector<uint8_t> bytes = c.bytes;
        Packet packet = MasterPacket(bytes);
        packet.systemAddress = SystemAddress("127.0.0.1", 9);
        // The packet is handed over directly, without peers or waiting, so the log can be checked
        // as soon as the call returns.
        m_Interface->HandlePacket(packet);
        if (c.logged != nullptr)
            EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        else
            EXPECT_TRUE(log.Lines().empty()) << int(c.bytes[0]) << ": " << log.Text();
    }
    EXPECT_EQ(m_Interface->GetRowIdentifier(), -1) << "a cut identifier message is dropped";
    // The ban is the one message in the table that must also reach the game as an event, exactly
    // once.
    EXPECT_EQ(Count("OnFailedToConnectToMasterServer", ID_CONNECTION_BANNED), 1);
}

TEST_F(MasterServerInterfaceTest, ARedirectOnAClientMovesTheQueryAndTheFacilitator)
{
    m_Interface->QueryHostList("vorna-test");
    ASSERT_TRUE(UpdateUntil([&] { return !MasterServerGot(ID_DATABASE_QUERY_REQUEST).empty(); }));
    // A second scripted peer stands in for the new master server. The facilitator gets no peer,
    // since the test only compares its stored address.
    NetworkPeer& moved = MakePeer(8);
    const SystemAddress newMasterServer("127.0.0.1", moved.GetInternalID().port);
    const SystemAddress newFacilitator("127.0.0.1", 50123);
    BitStream redirect;
    // The message is one byte plus two addresses of 6 bytes each, master server first and
    // facilitator second: 13 bytes.
    redirect.WriteUInt8(MasterServerInterface::kRedirectMessage);
    newMasterServer.Write(redirect);
    newFacilitator.Write(redirect);
    std::vector<uint8_t> bytes(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed());
    Packet packet = MasterPacket(bytes);
    packet.systemAddress = m_Interface->GetMasterServerAddress();
    m_Interface->HandlePacket(packet);
    EXPECT_EQ(m_Interface->GetMasterServerAddress(), newMasterServer);
    EXPECT_EQ(m_Manager->GetFacilitatorAddress(), newFacilitator);
    // The query was made once, before the redirect, so its arrival here shows that the interface
    // repeats it at the new address by itself.
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(moved, ID_DATABASE_QUERY_REQUEST); }));

    // A redirect cut short changes nothing.
    bytes.resize(7);
    packet = MasterPacket(bytes);
    m_Interface->HandlePacket(packet);
    EXPECT_EQ(m_Interface->GetMasterServerAddress(), newMasterServer);
}

TEST(LightweightDatabase, ATableSurvivesTheWireAndEveryCutOfItIsRefused)
{
    DatabaseTable table = MasterHostTable();
    char block[32] = "10.1.2.3";
    table.rows.push_back(MasterHostRow(5, "game", MasterBytes(block, 32), "99"));
    table.rows.push_back(MasterHostRow(6, "other", MasterBytes(block, 16), nullptr));
    BitStream stream;
    SerializeDatabaseTable(stream, table);
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    BitStream whole(bytes.data(), bytes.size());
    DatabaseTable read;
    ASSERT_TRUE(DeserializeDatabaseTable(whole, read));
    ASSERT_EQ(read.columns.size(), 13u);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[1].rowID, 6u);
    EXPECT_TRUE(read.rows[1].cells[12].isEmpty);
    // Compared with the full length, so the zero padding after the address text has to survive as
    // well.
    EXPECT_EQ(read.rows[0].cells[9].bytes, EngineString(block, 32));
    EXPECT_EQ(read.rows[0].cells[10].number, 25000.0);
    // Each shorter prefix has to fail, from no bytes up to all but one. At the first cut, read
    // still holds the good table from above, so the emptiness check also proves that a refusal
    // clears earlier contents.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        BitStream part(bytes.data(), cut);
        EXPECT_FALSE(DeserializeDatabaseTable(part, read)) << cut;
        EXPECT_TRUE(read.rows.empty() && read.columns.empty()) << cut;
    }
    // Counts far beyond the bytes are refused before anything is made.
    const uint8_t huge[] = {0, 0, 0, 1, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    BitStream hugeRows(huge, sizeof huge);
    EXPECT_FALSE(DeserializeDatabaseTable(hugeRows, read));
}
}  // namespace NetworkManagerTests

// Declared at global scope with C linkage to match its definition, so the tests can call the same
// entry point that libFuzzer uses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Starts from a valid table because random bytes alone would mostly be refused at the first
// counts; small damage reaches deeper into the columns, rows and cells.
TEST(LightweightDatabase, TheFuzzTargetTakesDamagedRepliesOfAGoodTable)
{
    DatabaseTable table = NetworkManagerTests::MasterHostTable();
    char block[32] = "10.1.2.3";
    table.rows.push_back(NetworkManagerTests::MasterHostRow(5, "game", NetworkManagerTests::MasterBytes(block, 32), "99"));
    table.rows.push_back(NetworkManagerTests::MasterHostRow(6, "other", NetworkManagerTests::MasterBytes(block, 16), nullptr));
    BitStream stream;
    SerializeDatabaseTable(stream, table);
    const std::vector<uint8_t> good(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    // The fixed seed makes each run produce the same damaged inputs, so a failing round can be
    // repeated.
    std::mt19937 random(2026);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> damaged = good;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] = uint8_t(random());
        // The cut comes after the overwriting because the index above is taken modulo the size,
        // which must not be zero. The new length ranges from 0 to the full size.
        damaged.resize(random() % (damaged.size() + 1));
        // The target returns 0 both for refused and for accepted input. A table that reads but
        // does not come back with the same number of columns and rows ends the process through
        // abort instead of failing this check.
        EXPECT_EQ(LLVMFuzzerTestOneInput(damaged.data(), damaged.size()), 0);
    }
}
