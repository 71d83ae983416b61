/*
 * Exercises the player's connection code over real sockets, with the test playing the host and the
 * two sides exchanging frames of an 8-byte header (magic, ID, size) and a payload. Configured
 * connections go through the PlayerConnection singleton, started by Initialize from a folder's
 * configuration file and ended by Cleanup; framing, back-pressure and time limits are tested on a
 * bare GeneralConnection. Where starting the player can end the process, or a private network is
 * needed, the work runs in a forked child that reports through its exit code. Most waits go
 * through PollUntil, which takes a condition and often a step that drives the connection.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Network/PlayerCommunicator/PlayerConnection.h"
#include "Runtime/Network/ServerSocket.h"
#include "Runtime/Network/SocketStreams.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/NetworkNamespace.h"
#include "Tests/Utilities/PollUntil.h"
#include "Tests/Utilities/TempDirectory.h"

namespace PlayerConnectionTests
{
// One decoded frame. The payload is kept as raw bytes, so it can hold zeros and can be empty; Text
// copies it by its length and does not stop at a zero.
struct HostMessage
{
    UInt16 magic = 0;
    UInt16 id = 0;
    std::vector<UInt8> payload;
    std::string Text() const { return std::string(payload.begin(), payload.end()); }
};

// A development host stand-in on 127.0.0.1 at the direct-connect port: accepts the player and
// reads and writes framed messages.
class FakeHost
{
public:
    // A failed Listen is kept as a flag, since a constructor cannot skip a test: callers check
    // IsListening before they start the player.
    FakeHost() { m_Listening = m_Server.Listen("127.0.0.1", PlayerConnection::kDirectConnectPort, true); }
    bool IsListening() const { return m_Listening; }
    // Has to succeed before Read or Send, which use m_Stream unchecked. A later call replaces the
    // stream, which lets one host serve a player that connects again.
    bool Accept()
    {
        const int handle = m_Server.Accept();
        if (handle < 0)
            return false;
        m_Stream.reset(new SocketStream(handle, true));
        return true;
    }
    // Returns false when the header or the payload cannot be read whole; message may then be
    // partly filled.
    bool Read(HostMessage& message)
    {
        UInt8 header[8];
        if (!RecvAll(*m_Stream, header, 8))
            return false;
        // Magic and ID travel low byte first: the bytes 8F 4E give 0x4E8F. The size below is
        // copied in the machine's own byte order, which agrees with that on a little-endian
        // machine.
        message.magic = UInt16(header[0] | header[1] << 8);
        message.id = UInt16(header[2] | header[3] << 8);
        UInt32 size;
        std::memcpy(&size, header + 4, 4);
        message.payload.resize(size);
        return size == 0 || RecvAll(*m_Stream, message.payload.data(), size);
    }
    // Reads until a message with the ID arrives (other messages are kept in Seen).
    bool ReadUntil(UInt16 id, HostMessage& message)
    {
        while (Read(message))
        {
            // Stored before the ID is compared, so the matching message is in Seen too. The list
            // is not cleared between calls and holds what ReadUntil has read over the host's whole
            // life.
            m_Seen.push_back(message);
            if (message.id == id)
                return true;
        }
        return false;
    }
    bool SendRaw(const void* bytes, size_t size) { return SendAll(*m_Stream, bytes, UInt32(size)); }
    // The magic is a parameter so that a test can also send a frame with a wrong one. A size of 0
    // sends the header alone, and payload may then be null.
    bool Send(UInt16 magic, UInt16 id, const void* payload, UInt32 size)
    {
        UInt8 header[8] = {UInt8(magic), UInt8(magic >> 8), UInt8(id), UInt8(id >> 8)};
        std::memcpy(header + 4, &size, 4);
        return SendRaw(header, 8) && (size == 0 || SendRaw(payload, size));
    }
    const std::vector<HostMessage>& Seen() const { return m_Seen; }

private:
    ServerSocket m_Server;
    bool m_Listening = false;
    std::unique_ptr<SocketStream> m_Stream;
    std::vector<HostMessage> m_Seen;
};

// A socket on the announcement port that has joined the players' multicast group on the
// interface with that address.
bool OpenAnnouncementReceiver(Socket& receiver, const char* interfaceAddress)
{
    const int one = 1;
    // Has to come before bind to have an effect there; it lets this socket share the port with
    // other sockets that set the same option.
    setsockopt(receiver.GetSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address;
    Socket::MakeAddress("0.0.0.0", PlayerConnection::kMulticastPort, address);
    // The group is joined on the named interface, not on one the system picks, so the membership
    // is on the interface where the announcement is expected.
    ip_mreq membership = {};
    inet_pton(AF_INET, "225.0.0.222", &membership.imr_multiaddr);
    inet_pton(AF_INET, interfaceAddress, &membership.imr_interface);
    return bind(receiver.GetSocketHandle(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
           setsockopt(receiver.GetSocketHandle(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) == 0;
}

// Returns the folder, not the file, because Initialize takes the folder. The stream is a temporary
// that is destroyed at the end of its statement, so the text is flushed and closed before a caller
// or a forked child reads it.
std::string WriteConfig(const char* name, const std::string& text)
{
    const std::string folder = MakeTempDirectory(name);
    std::ofstream(folder + "/PlayerConnectionConfigFile") << text;
    return folder;
}

// In a namespace child: starts a listening connection from the configuration folder (written by
// the parent, which removes it when its tests end) and waits for the first announcement the
// receiver gets, into text (its bytes, the count in received); 0, or the child's exit code for
// the step that failed.
int ReceiveFirstAnnouncement(const std::string& folder, Socket& receiver, char (&text)[512], int& received)
{
    PlayerConnection::Initialize(folder.c_str(), false);
    PlayerConnection* connection = PlayerConnection::Get();
    if (connection == nullptr || !connection->IsListening())
        return 4;
    // The receiver and the player share one thread, so the player's Poll runs as the step between
    // checks; without it nothing would drive the connection while this waits.
    if (!PollUntil([&] { return receiver.WaitForReadable(0); }, [&] { connection->Poll(); }, 30.0))
        return 5;
    // text is a reference to the array, so sizeof gives 512 and at most 511 bytes are received.
    // Callers pass a zero-filled array, so the text stays terminated even when the datagram
    // carries no zero.
    received = receiver.Recv(text, sizeof(text) - 1);
    return received > 0 ? 0 : 6;
}

TEST(PlayerConnection, ConfigurationForms)
{
    // Far longer than a GUID or an address. It is used below both glued to the keyword, as one
    // word of 307 characters, and as an argument of its own; both have to be refused.
    const std::string longToken(300, '1');
    const struct
    {
        std::string text;
        PlayerConnectionConfig::Mode mode;
    } cases[] = {{"listen 77 1 0 1", PlayerConnectionConfig::kListen},
                 {"connect 127.0.0.1\n", PlayerConnectionConfig::kConnect},
                 {"listen 77 1", PlayerConnectionConfig::kNone},
                 {"connect", PlayerConnectionConfig::kNone},
                 {"connect" + longToken, PlayerConnectionConfig::kNone},
                 {"connect " + longToken, PlayerConnectionConfig::kNone},
                 {"hello", PlayerConnectionConfig::kNone}};
    for (const auto& c : cases)
    {
        // A new capture for each case, so that the format message logged for one bad text cannot
        // count for the next.
        LogCapture log;
        PlayerConnectionConfig config;
        // Three results have to agree: the return value, the mode, and the format message, which
        // is expected exactly when the mode is kNone.
        EXPECT_EQ(PlayerConnection::ParseConfig(c.text.c_str(), config), c.mode != PlayerConnectionConfig::kNone)
            << c.text;
        EXPECT_EQ(config.mode, c.mode) << c.text;
        EXPECT_EQ(log.Contains("PlayerConnection config should be in the format: \"listen <guid> <debugging> "
                               "<waitonstartup> <startprofiler>\" or \"connect <ip>\""),
                  c.mode == PlayerConnectionConfig::kNone)
            << c.text;
    }
    PlayerConnectionConfig config;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so this fails if the GUID
    // is parsed as signed.
    ASSERT_TRUE(PlayerConnection::ParseConfig("listen 4000000000 1 0 1", config));
    EXPECT_EQ(config.editorGUID, 4000000000u);
    EXPECT_EQ(config.allowDebugging, 1);
    // Spaces before and after the address must not become part of it.
    ASSERT_TRUE(PlayerConnection::ParseConfig("connect   10.1.2.3  ", config));
    EXPECT_EQ(config.hostAddress, "10.1.2.3");

    EXPECT_STREQ(PlayerConnection::AnnouncementTargetFor("169.254.3.7"), "169.254.255.255");
    // Holds 169.254 but does not begin with it, so a plain substring search would wrongly choose
    // the link-local broadcast.
    EXPECT_STREQ(PlayerConnection::AnnouncementTargetFor("10.169.254.1"), "225.0.0.222");
    EXPECT_STREQ(PlayerConnection::AnnouncementTargetFor("0.0.0.0"), "225.0.0.222");
    // A seed of zero must still give a non-zero number, since zero stands for no player in
    // GetPlayerGUIDOrZero.
    EXPECT_NE(GeneralConnection::MakeRandomFromSeed(0), 0u);
}

TEST(PlayerConnection, WithoutAConfigFileThePlayerOpensNothing)
{
    const std::string folder = MakeTempDirectory("playerconnection-none");
    LogCapture log;
    // With no file there is no connection object, yet the debugging flag passed here is still what
    // GetAllowDebugging reports.
    PlayerConnection::Initialize(folder.c_str(), true);
    EXPECT_EQ(PlayerConnection::Get(), nullptr);
    EXPECT_EQ(PlayerConnection::GetPlayerGUIDOrZero(), 0u);
    EXPECT_TRUE(PlayerConnection::GetAllowDebugging());
    // The first call counts as initialization although it opened nothing, so a second one logs a
    // message and does not try again. Cleanup then clears the state for the tests that follow in
    // this process.
    PlayerConnection::Initialize(folder.c_str(), false);
    EXPECT_TRUE(log.Contains("PlayerConnection already initialized, but disabled"));
    PlayerConnection::Cleanup();
}

TEST(PlayerConnection, ConnectModeWithoutAHostEndsThePlayerWithOne)
{
    // Another run's host may hold the port; then this run cannot show the failure.
    const int probe = Socket::Connect("127.0.0.1", PlayerConnection::kDirectConnectPort, 4000);
    if (probe >= 0)
    {
        Socket::Close(probe);
        GTEST_SKIP() << "something listens on the direct-connect port";
    }
    const std::string folder = WriteConfig("playerconnection-nohost", "connect 127.0.0.1");
    // Initialize is expected to end the whole process when the host cannot be reached, so it runs
    // in a child and the parent looks at the exit code.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        LogCapture log;
        PlayerConnection::Initialize(folder.c_str(), false);
        // Reached when Initialize returns after all. 50 differs from the expected 1, so the parent
        // can tell the two apart, and _exit keeps the child from running the rest of the tests.
        _exit(50);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(PlayerConnection, ConnectModeExchangesMessagesWithTheHost)
{
    // The host has to listen before Initialize connects. The system completes a connection to a
    // listening socket before it is accepted, so one thread can call Initialize first and Accept
    // afterwards.
    FakeHost host;
    if (!host.IsListening())
        GTEST_SKIP() << "the direct-connect port is taken by another run";
    const std::string folder = WriteConfig("playerconnection-connect", "connect 127.0.0.1");
    PlayerConnection::Initialize(folder.c_str(), false);
    PlayerConnection* connection = PlayerConnection::Get();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(host.Accept());
    EXPECT_EQ(connection->GetConnectionCount(), 1);
    EXPECT_NE(connection->GetPlayerGUID(), 0u);

    // Log lines arrive in order, as text without a terminating zero.
    connection->SetLogForwarding(true);
    for (int i = 0; i < 3; ++i)
        LogPrintf("console line %d\n", i);
    ErrorString("a logged error");
    // Turned off before the reads below, so that log output made while checking is not sent to the
    // host as well.
    connection->SetLogForwarding(false);
    HostMessage message;
    // The error is logged last, so once its message has arrived the three console lines are
    // already in Seen.
    ASSERT_TRUE(host.ReadUntil(PlayerConnection::kLogMessage, message));
    std::vector<std::string> console;
    for (const HostMessage& seen : host.Seen())
    {
        EXPECT_EQ(seen.magic, 0x4E8F);
        EXPECT_EQ(std::memchr(seen.payload.data(), 0, seen.payload.size()), nullptr);
        // Other console output may be forwarded as well, so only texts that begin with the
        // expected words are compared; rfind with position 0 is a test for that beginning.
        if (seen.id == PlayerConnection::kConsoleOutputMessage && seen.Text().rfind("console line", 0) == 0)
            console.push_back(seen.Text());
    }
    EXPECT_EQ(console, (std::vector<std::string>{"console line 0\n", "console line 1\n", "console line 2\n"}));
    EXPECT_NE(message.Text().find("a logged error"), std::string::npos) << message.Text();

    // A file: name length, name, content length, content.
    SendFileOverPlayerConnection("shot.png", "PNGDATA", 7);
    ASSERT_TRUE(host.ReadUntil(PlayerConnection::kFileMessage, message));
    // 4 + 8 + 4 + 7 = 23 bytes. Both lengths are 4 bytes, low byte first, and neither string has a
    // terminating zero.
    const UInt8 expected[] = {8, 0, 0, 0, 's', 'h', 'o', 't', '.', 'p', 'n', 'g', 7, 0, 0, 0, 'P', 'N', 'G', 'D', 'A', 'T', 'A'};
    EXPECT_EQ(message.payload, std::vector<UInt8>(expected, expected + sizeof(expected)));

    // Messages from the host reach their handler, an empty one as soon as its header is in.
    static std::vector<std::pair<UInt16, std::string>> s_Handled;
    s_Handled.clear();
    connection->RegisterMessageHandler(0x33, [](const void* data, UInt32 size, UInt32) {
        s_Handled.emplace_back(0x33, std::string(static_cast<const char*>(data), size));
    });
    connection->RegisterMessageHandler(0x34, [](const void*, UInt32 size, UInt32) {
        s_Handled.emplace_back(0x34, std::to_string(size));
    });
    const std::string big(5000, 'x');  // longer than the first receive block: delivered as a copy
    ASSERT_TRUE(host.Send(0x4E8F, 0x33, "hello", 5));
    // No handler is registered for 0x77. The message has to be consumed whole, or the two frames
    // after it would be read from the wrong offset; hence four messages are sent and three
    // handled.
    ASSERT_TRUE(host.Send(0x4E8F, 0x77, "unhandled", 9));
    ASSERT_TRUE(host.Send(0x4E8F, 0x34, nullptr, 0));
    ASSERT_TRUE(host.Send(0x4E8F, 0x33, big.data(), UInt32(big.size())));
    ASSERT_TRUE(PollUntil([&] { return s_Handled.size() >= 3; }, [&] { connection->Poll(); }));
    ASSERT_EQ(s_Handled.size(), 3u);
    EXPECT_EQ(s_Handled[0], std::make_pair(UInt16(0x33), std::string("hello")));
    EXPECT_EQ(s_Handled[1], std::make_pair(UInt16(0x34), std::string("0")));
    EXPECT_EQ(s_Handled[2], std::make_pair(UInt16(0x33), big));
    {
        LogCapture log;
        // The ID is still taken, so this logs a message. Of the two calls that follow, the first
        // removes the handler and the second finds none and logs.
        connection->RegisterMessageHandler(0x34, [](const void*, UInt32, UInt32) {});
        EXPECT_TRUE(log.Contains("MessageHandler already registered"));
        connection->UnregisterMessageHandler(0x34);
        connection->UnregisterMessageHandler(0x34);
        EXPECT_TRUE(log.Contains("MessageHandler not registered"));
    }

    // The quit message carries nothing.
    connection->SendMessage(0, PlayerConnection::kQuitMessage, nullptr, 0);
    ASSERT_TRUE(host.ReadUntil(PlayerConnection::kQuitMessage, message));
    EXPECT_TRUE(message.payload.empty());

    // A header with a foreign magic, or claiming more than the buffer holds, ends the connection.
    ASSERT_TRUE(host.Send(0x1234, 0x33, "abc", 3));
    ASSERT_TRUE(PollUntil([&] { return connection->GetConnectionCount() == 0; }, [&] { connection->ProcessMessages(); }));
    EXPECT_EQ(s_Handled.size(), 3u);
    PlayerConnection::Cleanup();
}

// Forwards log lines from a second thread while the main thread drops and remakes the connection.
// Apart from the connection steps it checks no content: what matters is that no round crashes or
// hangs.
TEST(PlayerConnection, LogLinesFromAnotherThreadRaceDisconnects)
{
    FakeHost host;
    if (!host.IsListening())
        GTEST_SKIP() << "the direct-connect port is taken by another run";
    const std::string folder = WriteConfig("playerconnection-race", "connect 127.0.0.1");
    PlayerConnection::Initialize(folder.c_str(), false);
    PlayerConnection* connection = PlayerConnection::Get();
    ASSERT_NE(connection, nullptr);
    connection->SetLogForwarding(true);
    std::atomic<bool> stop{false};
    std::thread logger([&] {
        for (int i = 0; !stop.load(); ++i)
            LogPrintf("racing line %d\n", i);
    });
    // Each round drops the connection while lines are being forwarded, then connects again.
    for (int round = 0; round < 20; ++round)
    {
        // Initialize made the connection for the first round, and ConnectStep at the end of each
        // round makes the one the next round accepts.
        ASSERT_TRUE(host.Accept());
        ASSERT_TRUE(PollUntil([&] { return connection->GetConnectionCount() == 1; }));
        connection->DisconnectAll();
        ASSERT_TRUE(connection->ConnectStep());
    }
    // The order matters: the logger is stopped and joined before forwarding ends and Cleanup runs,
    // so no line from that thread can be on its way during Cleanup.
    stop.store(true);
    logger.join();
    connection->SetLogForwarding(false);
    PlayerConnection::Cleanup();
}

TEST(PlayerConnection, AnOverLargeClaimClosesTheConnection)
{
    ServerSocket server;
    ASSERT_TRUE(server.Listen("127.0.0.1", 0, false));
    const int client = Socket::Connect("127.0.0.1", server.GetLocalPort(), 4000);
    ASSERT_GE(client, 0);
    int accepted = -1;
    // Accept gives a negative handle while no connection is waiting, so it is repeated until it
    // delivers one.
    ASSERT_TRUE(PollUntil([&] { return (accepted = server.Accept()) >= 0; }));
    GeneralConnection connection;
    connection.RegisterConnection(accepted);
    // The magic and the ID are valid, so the size alone is at fault: 0x00800001 is 8388609, one
    // byte over 8 MB. No payload follows, so the connection has to close on the header without
    // waiting for the rest.
    const UInt8 header[8] = {0x8F, 0x4E, 0x33, 0, 0x01, 0x00, 0x80, 0x00};  // 8 MB + 1
    ASSERT_EQ(send(client, header, 8, MSG_NOSIGNAL), 8);
    ASSERT_TRUE(PollUntil([&] { return connection.GetConnectionCount() == 0; }, [&] { connection.ProcessMessages(); }));
    close(client);
}

// Checks the whole listen path: the announcement's fields, then that the announced port really
// takes a connection. The namespace keeps the traffic away from the machine's network and from
// other runs; each _exit code names a failed step, and 6 can mean an empty announcement or one
// without its terminating zero.
TEST(PlayerConnection, ListenModeAnnouncesAndAcceptsInsideANetworkNamespace)
{
    const std::string folder = WriteConfig("playerconnection-listen", "listen 77 1 0 0");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        EnterNetworkNamespaceOrExit();
        Socket receiver(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (!OpenAnnouncementReceiver(receiver, "127.0.0.1"))
            _exit(2);

        char text[512] = {};
        int received = 0;
        if (const int failed = ReceiveFirstAnnouncement(folder, receiver, text, received))
            _exit(failed);
        // The count includes the terminating zero that the player sends, so the last received byte
        // has to be it.
        if (text[received - 1] != 0)
            _exit(6);
        PlayerConnection* connection = PlayerConnection::Get();
        char ip[64] = {}, id[256] = {};
        unsigned long port = 0, flags = 0, guid = 0, editor = 0;
        int version = 0, debug = -1;
        // All 8 fields have to match. The widths 63 and 255 leave room for the terminating zero in
        // ip and id.
        if (std::sscanf(text, "[IP] %63s [Port] %lu [Flags] %lu [Guid] %lu [EditorId] %lu [Version] %d [Id] %255s [Debug] %d",
                        ip, &port, &flags, &guid, &editor, &version, id, &debug) != 8)
            _exit(7);
        // Editor 77 and debug 1 come from the configuration text "listen 77 1 0 0"; port and GUID
        // are compared with what the running connection reports.
        if (std::strcmp(ip, "0.0.0.0") != 0 || port != connection->GetListenPort() || flags != 2 || guid == 0 ||
            guid != connection->GetPlayerGUID() || editor != 77 || version != 0x100100 || debug != 1 ||
            std::strncmp(id, "WindowsPlayer(", 14) != 0 || !PlayerConnection::GetAllowDebugging())
            _exit(8);
        const int host = Socket::Connect("127.0.0.1", UInt16(port), 4000);
        if (host < 0)
            _exit(9);
        if (!PollUntil([&] { return connection->GetConnectionCount() == 1; }, [&] { connection->Poll(); }, 30.0))
            _exit(10);
        Socket::Close(host);
        PlayerConnection::Cleanup();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The helper recognises the exit codes of a child that could not set up its namespace; those
    // skip the test and do not fail it.
    if (NoNetworkNamespace(WEXITSTATUS(status)))
        GTEST_SKIP() << "no network namespace with a multicast route can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}

namespace PlayerConnectionTests
{
// A connection pair on a port the system picks: the host's end (a plain socket) and the
// player's GeneralConnection holding the accepted end.
struct LoopbackPair
{
    // Any failed step leaves guid at 0, so a test has to check guid before it uses the pair. The
    // listening port is 0 so that runs side by side do not collide.
    LoopbackPair()
    {
        if (!server.Listen("127.0.0.1", 0, false) ||
            (host = Socket::Connect("127.0.0.1", server.GetLocalPort(), 4000)) < 0)
            return;
        // The host's end blocks on reads, for at most a minute each.
        fcntl(host, F_SETFL, fcntl(host, F_GETFL) & ~O_NONBLOCK);
        // Without this limit a message that never arrives would hang the test; with it recv fails
        // and Read returns false.
        const timeval limit = {60, 0};
        setsockopt(host, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        int accepted = -1;
        if (PollUntil([&] { return (accepted = server.Accept()) >= 0; }))
            guid = connection.RegisterConnection(accepted);
    }
    ~LoopbackPair()
    {
        if (host >= 0)
            close(host);
    }
    // Reads one framed message from the host's end.
    bool Read(HostMessage& message)
    {
        UInt8 header[8];
        if (!ReadBytes(header, 8))
            return false;
        message.magic = UInt16(header[0] | header[1] << 8);
        message.id = UInt16(header[2] | header[3] << 8);
        UInt32 size;
        std::memcpy(&size, header + 4, 4);
        message.payload.resize(size);
        return size == 0 || ReadBytes(message.payload.data(), size);
    }
    // A stream may return fewer bytes than asked for, so this repeats until size bytes are in. A
    // closed connection, an error or the time limit gives false.
    bool ReadBytes(void* into, size_t size)
    {
        for (UInt8* at = static_cast<UInt8*>(into); size > 0;)
        {
            const ssize_t got = recv(host, at, size, 0);
            if (got <= 0)
                return false;
            at += got;
            size -= size_t(got);
        }
        return true;
    }
    ServerSocket server;
    int host = -1;
    GeneralConnection connection;
    UInt32 guid = 0;
};

// Fills the connection until a profile frame is skipped, then drains it and checks that what
// arrived is whole and in order. Frames may be missing, but none may be cut short or repeated.
TEST(PlayerConnection, ProfileFramesAHostCannotTakeAreSkippedWholeAndTheOthersArriveIntact)
{
    LoopbackPair pair;
    ASSERT_NE(pair.guid, 0u);
    // The host reads nothing yet: frames of 1 MB fill the stream's buffer and the socket's.
    const UInt32 kFrameWords = 262144;
    std::vector<UInt32> frame(kFrameWords);
    int sent = 0;
    {
        LogCapture log;
        // Stops at the first skipped frame; 100 is the limit in case none is ever skipped, and the
        // assertion after the loop then fails.
        for (; sent < 100 && !log.Contains("Skipping profile frame. Reciever can not keep up with the amount of data sent");
             ++sent)
        {
            // Each frame is filled with its own number, so one mixed from two frames shows
            // different first and last words.
            std::fill(frame.begin(), frame.end(), UInt32(sent));
            pair.connection.SendMessage(pair.guid, GeneralConnection::kProfilerFrameMessage, frame.data(),
                                        kFrameWords * 4);
        }
        ASSERT_TRUE(log.Contains("Skipping profile frame. Reciever can not keep up with the amount of data sent"))
            << sent << " frames sent";
    }
    // Other messages are never skipped: one more after the frames marks the end.
    std::thread marker([&] { pair.connection.SendMessage(pair.guid, 0x33, "end", 3); });
    std::vector<UInt32> received;
    HostMessage message;
    while (pair.Read(message) && message.id != 0x33)
    {
        ASSERT_EQ(message.id, GeneralConnection::kProfilerFrameMessage);
        ASSERT_EQ(message.payload.size(), kFrameWords * 4u);
        UInt32 first = 0, last = 0;
        std::memcpy(&first, message.payload.data(), 4);
        std::memcpy(&last, message.payload.data() + message.payload.size() - 4, 4);
        EXPECT_EQ(first, last) << "a frame arrived torn";
        received.push_back(first);
    }
    marker.join();
    EXPECT_EQ(message.id, 0x33) << received.size() << " frames read of " << sent << " sent";
    // The frames that went arrived in the order sent; the last one sent was skipped.
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    // Frames are numbered from 0 and the loop ended on the first skip, so frame sent - 1 is the
    // skipped one. If 9 were sent, frame 8 was skipped and the last to arrive is at most 7.
    EXPECT_LT(received.back(), UInt32(sent - 1));
    // Sorted with no equal neighbours means strictly rising, so no frame arrived twice.
    EXPECT_EQ(std::adjacent_find(received.begin(), received.end()), received.end());
}

TEST(PlayerConnection, MessageHandlingStopsForTheFrameOnceTwentyMillisecondsAreSpent)
{
    LoopbackPair pair;
    ASSERT_NE(pair.guid, 0u);
    // Each handler takes longer than the budget alone: a call handles at most one message, and
    // the rest wait for the next calls.
    static int s_Handled;
    s_Handled = 0;
    pair.connection.RegisterMessageHandler(0x33, [](const void*, UInt32, UInt32) {
        ++s_Handled;
        // 30000 microseconds are 30 ms, more than the budget of 20 ms, so the first message
        // already uses it up.
        usleep(30000);
    });
    // Each row is a complete frame: 8 bytes of header with size 1, and one payload byte. All 27
    // bytes go out in one send, so several messages can be waiting when ProcessMessages runs.
    const UInt8 messages[3][9] = {{0x8F, 0x4E, 0x33, 0, 1, 0, 0, 0, 'a'}, {0x8F, 0x4E, 0x33, 0, 1, 0, 0, 0, 'b'},
                                  {0x8F, 0x4E, 0x33, 0, 1, 0, 0, 0, 'c'}};
    ASSERT_EQ(send(pair.host, messages, sizeof(messages), MSG_NOSIGNAL), ssize_t(sizeof(messages)));
    int most = 0;
    ASSERT_TRUE(PollUntil([&] { return s_Handled == 3; },
                          [&] {
                              const int before = s_Handled;
                              pair.connection.ProcessMessages();
                              // Keeps the largest number handled by one call. The total of 3 shows
                              // that nothing is lost; the maximum of 1 shows that the budget is
                              // checked between messages.
                              most = std::max(most, s_Handled - before);
                          }));
    EXPECT_EQ(most, 1);
}
}  // namespace PlayerConnectionTests

namespace PlayerConnectionTests
{
TEST(PlayerConnection, TheAnnouncementGoesToTheLinkLocalBroadcastOrToTheMulticastGroupByTheLocalAddress)
{
    // Inside a network namespace with one interface (a veth end) holding the address and the
    // default route, a receiver on the announcement port gets the player's announcement.
    const struct
    {
        const char* address;  // with its prefix
        const char* ip;
        const char* target;
    } cases[] = {{"169.254.3.7/16", "169.254.3.7", "169.254.255.255"}, {"10.169.254.1/8", "10.169.254.1", "225.0.0.222"}};
    for (const auto& c : cases)
    {
        const std::string folder = WriteConfig("playerconnection-target", "listen 77 0 0 0");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            EnterNetworkNamespaceOrExit(std::string("ip link add v0 type veth peer name v1 && ip addr add ") + c.address +
                                        " dev v0 && ip link set v0 up && ip link set v1 up && ip link set lo up && "
                                        "ip route add default dev v0 && ip route add 224.0.0.0/4 dev v0");
            Socket receiver(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            if (!OpenAnnouncementReceiver(receiver, c.ip))
                _exit(2);
            // Created before the player starts, so that the log line naming the announcement's
            // target is captured.
            LogCapture log;
            char text[512] = {};
            int received = 0;
            if (const int failed = ReceiveFirstAnnouncement(folder, receiver, text, received))
                _exit(failed);
            // Compares the 5 characters of "[IP] ", the address and the space after it: 17 for
            // 169.254.3.7. The space keeps a longer address with the same beginning from matching.
            if (std::strncmp(text, (std::string("[IP] ") + c.ip + " ").c_str(), 6 + std::strlen(c.ip)) != 0)
                _exit(6);
            if (!log.Contains((std::string(" to [") + c.target + ":54997]...").c_str()))
                _exit(7);
            PlayerConnection::Cleanup();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (NoNetworkNamespace(WEXITSTATUS(status)))
            GTEST_SKIP() << "no network namespace with a veth pair can be made here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.address;
    }
}
}  // namespace PlayerConnectionTests

namespace PlayerConnectionTests
{
// A host that sends 100 kB and never reads nor closes, while the player has megabytes queued for
// it: the wait at quit drops a connection whose header is malformed at once, and gives up on a
// well-formed one at its deadline, saying so.
TEST(PlayerConnection, AHostThatNeverReadsCannotHoldTheQuitBeyondTheDeadline)
{
    struct Case
    {
        const char* what;
        bool wellFormedHeader;
    };
    for (const Case& c : {Case{"garbage", false}, Case{"a header whose payload never comes", true}})
    {
        SCOPED_TRACE(c.what);
        ServerSocket server;
        ASSERT_TRUE(server.Listen("127.0.0.1", 0, false));
        const int host = Socket::Connect("127.0.0.1", server.GetLocalPort(), 4000);
        ASSERT_GE(host, 0);
        const int small = 4096;
        // A small receive buffer, together with a host that never reads, keeps most of the
        // player's data queued on its own side.
        setsockopt(host, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        int accepted = -1;
        ASSERT_TRUE(PollUntil([&] { return (accepted = server.Accept()) >= 0; }));
        LogCapture log;
        GeneralConnection connection;
        // The wait is cut to 1000 ms to keep the test short.
        connection.SetFinishTimeoutMs(1000);
        connection.RegisterConnection(accepted);

        std::vector<UInt8> garbage(100000);
        for (size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = UInt8(i * 131 + 7);
        if (c.wellFormedHeader)
        {
            // Claims 0x00400000 = 4194304 bytes, while at most 99992 bytes follow the header, so
            // the message stays incomplete for good.
            const UInt8 header[8] = {0x8F, 0x4E, 0x33, 0, 0x00, 0x00, 0x40, 0x00};  // 4 MB to come
            std::memcpy(garbage.data(), header, 8);
        }
        size_t sent = 0;
        while (sent < garbage.size())
        {
            // MSG_DONTWAIT ends the loop once the buffers are full, since nothing here drains the
            // other end meanwhile. Fewer than 100000 bytes may go out, which is enough for either
            // case.
            const ssize_t n = send(host, garbage.data() + sent, garbage.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        const std::vector<UInt8> block(1 << 20, 0x55);
        for (int i = 0; i < 6; ++i)
            connection.SendMessage(0, 0x40, block.data(), UInt32(block.size()));
        // With the garbage header the connection may already have been dropped while sending, and
        // its queue with it, so unsent data is required only for the well-formed one.
        ASSERT_TRUE(connection.HasUnsentData() || !c.wellFormedHeader);

        connection.WaitForFinish();
        // Holds in both cases: after the wait nothing stays queued, whether the connection was
        // dropped early or given up at the deadline.
        EXPECT_FALSE(connection.HasUnsentData());
        if (c.wellFormedHeader)
            EXPECT_TRUE(log.Contains("gave up")) << log.Text();
        else
            EXPECT_EQ(connection.GetConnectionCount(), 0);
        close(host);
    }
}
}  // namespace PlayerConnectionTests
