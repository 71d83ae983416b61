/*
 * Runs the socket classes against real loopback connections and datagrams. LoopbackPair provides
 * two connected descriptors; a test wraps one or both in a stream and drives the other end through
 * a second stream or raw send and close calls. This covers bulk transfer, a peer's close, a local
 * shutdown and the plain stream. The two Sockets tests do without the pair and check connect and
 * listen failures with their log lines, and UDP delivery to a chosen target.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include <vector>
#include "Runtime/Network/MulticastSocket.h"
#include "Runtime/Network/ServerSocket.h"
#include "Runtime/Network/SocketStreams.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/PollUntil.h"

namespace SocketStreamsTests
{
// A listening socket on 127.0.0.1 at a port the OS picks, and one connected pair through it.
struct LoopbackPair
{
    ServerSocket server;
    // Plain descriptors that this struct does not close: a test hands each one to a stream or
    // closes it itself.
    int client = -1;
    int accepted = -1;

    LoopbackPair()
    {
        if (!server.Listen("127.0.0.1", 0, false))
            return;
        client = Socket::Connect("127.0.0.1", server.GetLocalPort(), 4000);
        // Accept returns -1 while no connection is waiting, so it is repeated until the connection
        // made above comes through.
        PollUntil([&] { return (accepted = server.Accept()) >= 0; });
    }
    bool Ok() const { return client >= 0 && accepted >= 0; }
};

// The i >> 10 term changes the 256-byte cycle of i * 13 from one KiB to the next: byte 0 is 0,
// while byte 1024 is 13312 + 1, which wraps to 1.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 13 + (i >> 10));
    return bytes;
}

TEST(SocketStreams, ThreadedStreamsCarryALargeTransferBothWays)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Ok());
    ThreadedSocketStream a(pair.client, 1 << 16, 1 << 16);
    ThreadedSocketStream b(pair.accepted, 1 << 16, 1 << 16);
    const std::vector<uint8_t> bytes = Pattern(300000);
    std::vector<uint8_t> atB(bytes.size()), atA(1000);

    // The send buffers are smaller than the transfer: SendAll waits for the writer thread.
    std::thread sender([&] { EXPECT_TRUE(SendAll(a, bytes.data(), uint32_t(bytes.size()))); });
    // Draining b here while the other thread sends is what lets 300000 bytes pass through
    // 65536-byte buffers.
    ASSERT_TRUE(RecvAll(b, atB.data(), uint32_t(atB.size())));
    sender.join();
    EXPECT_TRUE(atB == bytes);

    // 1000 bytes fit in the send buffer, so the way back needs no second thread.
    ASSERT_TRUE(SendAll(b, bytes.data(), 1000));
    ASSERT_TRUE(RecvAll(a, atA.data(), 1000));
    EXPECT_EQ(0, std::memcmp(atA.data(), bytes.data(), 1000));
}

TEST(SocketStreams, AClosingPeerStaysReadableUntilDrained)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Ok());
    ThreadedSocketStream stream(pair.accepted, 4096, 4096);
    const std::vector<uint8_t> bytes = Pattern(100);
    ASSERT_EQ(send(pair.client, bytes.data(), bytes.size(), MSG_NOSIGNAL), 100);
    close(pair.client);

    // The close is noticed with a delay, hence the poll. Waiting for it before the first Recv
    // ensures that the reads below happen on a stream already closing.
    ASSERT_TRUE(PollUntil([&] { return stream.IsClosing(); }));
    EXPECT_TRUE(stream.IsConnected());
    uint8_t out[100];
    ASSERT_EQ(stream.Recv(out, 60), 60);
    EXPECT_TRUE(stream.IsConnected());
    // Asks for 100 but gets the 40 bytes that remain after the first 60: Recv returns what is
    // there instead of waiting for the full count.
    ASSERT_EQ(stream.Recv(out + 60, 100), 40);
    EXPECT_EQ(0, std::memcmp(out, bytes.data(), 100));
    // Taking the last byte ends the connected state, and the closing state with it; from then on
    // Recv returns 0.
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_EQ(stream.Recv(out, 10), 0);
    EXPECT_FALSE(stream.IsClosing());
}

TEST(SocketStreams, SendingFailsOnceTheStreamIsShutDown)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Ok());
    ThreadedSocketStream stream(pair.client, 1024, 1024);
    EXPECT_TRUE(stream.CanSendNonblocking(1024));
    // One byte more than the whole 1024-byte send buffer cannot fit even when it is empty.
    EXPECT_FALSE(stream.CanSendNonblocking(1025));
    EXPECT_TRUE(stream.Shutdown());
    const uint8_t byte = 1;
    EXPECT_EQ(stream.Send(&byte, 1), -1);
    EXPECT_FALSE(SendAll(stream, &byte, 1));
    // No stream took this end, so it is closed by hand.
    close(pair.accepted);
}

TEST(SocketStreams, APlainStreamSeesThePeerClose)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Ok());
    SocketStream stream(pair.client, true);
    const uint8_t sent[3] = {1, 2, 3};
    ASSERT_EQ(send(pair.accepted, sent, 3, MSG_NOSIGNAL), 3);
    close(pair.accepted);
    uint8_t out[3];
    ASSERT_TRUE(RecvAll(stream, out, 3));
    EXPECT_EQ(0, std::memcmp(out, sent, 3));
    // The three bytes sent before the close are still delivered; the next receive meets the end of
    // the stream, and after that failure IsConnected reports false.
    EXPECT_FALSE(RecvAll(stream, out, 1));
    EXPECT_FALSE(stream.IsConnected());
}

TEST(Sockets, ConnectToAPortNobodyListensOnFailsAndReports)
{
    // A bound but not listening socket holds the port, so the connection is refused.
    ServerSocket holder;
    sockaddr_in address;
    ASSERT_TRUE(Socket::MakeAddress("127.0.0.1", 0, address));
    ASSERT_EQ(bind(holder.GetSocketHandle(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Created before the first failing call so that it captures the messages of the failures
    // below.
    LogCapture log;
    EXPECT_EQ(Socket::Connect("127.0.0.1", holder.GetLocalPort(), 4000), -1);
    EXPECT_TRUE(log.Contains("Socket: connect failed, error: ")) << log.Text();
    EXPECT_EQ(Socket::Connect("not an address", 1, 4000), -1);

    ServerSocket listening;
    ASSERT_TRUE(listening.Listen("127.0.0.1", 0, false));
    EXPECT_FALSE(listening.Listen("127.0.0.1", 0, false));
    EXPECT_TRUE(log.Contains("Socket: already listening")) << log.Text();
    // An empty queue gives -1 as an ordinary result, which is why no accept failure may appear in
    // the log.
    EXPECT_EQ(listening.Accept(), -1) << "nobody is waiting";
    EXPECT_FALSE(log.Contains("accept failed"));
}

TEST(Sockets, MulticastSocketSendsToItsTarget)
{
    Socket receiver(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address;
    ASSERT_TRUE(Socket::MakeAddress("127.0.0.1", 0, address));
    ASSERT_EQ(bind(receiver.GetSocketHandle(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    // Binding to port 0 lets the system choose, so the address is read back to learn the real
    // port. It is in network byte order, and ntohs converts it for SetTarget.
    ASSERT_EQ(getsockname(receiver.GetSocketHandle(), reinterpret_cast<sockaddr*>(&address), &length), 0);

    MulticastSocket sender;
    ASSERT_TRUE(sender.SetTarget("127.0.0.1", ntohs(address.sin_port), false));
    // The target is a plain loopback address, so these options are checked for being accepted, not
    // for their effect on delivery.
    EXPECT_TRUE(sender.SetTTL(31));
    EXPECT_TRUE(sender.SetLoop(true));
    EXPECT_TRUE(sender.SetBroadcast(true));
    const char message[] = "announcement";
    // sizeof counts the terminating zero, so 13 bytes travel for 12 letters and the received text
    // is a complete C string.
    ASSERT_EQ(sender.SendToTarget(message, sizeof(message)), int(sizeof(message)));
    ASSERT_TRUE(receiver.WaitForReadable(-1));
    char out[64] = {};
    EXPECT_EQ(receiver.Recv(out, sizeof(out)), int(sizeof(message)));
    EXPECT_STREQ(out, message);
}
}
