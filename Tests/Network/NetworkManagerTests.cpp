/*
 * Drives real managers over loopback, against each other and against scripted peers, and checks
 * their state, return codes, script messages and log lines. A global environment registers the
 * classes and message handlers before the first test; from then on a message that reaches the
 * listener's Animator goes through OnNetworkMessage into s_Messages, which the tests query with
 * Count. Calls such as Connect only start something, and its outcome shows after UpdateUntil has
 * run the updates. To prove that a packet had no effect, a test sends a message with an unknown id
 * behind it and waits for the log line about that marker.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <ctime>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Tests/Network/NetworkManagerFixture.h"
#include "Tests/Network/SilentSocket.h"
#include "Tests/Utilities/PollUntil.h"

namespace NetworkManagerTests
{
// One instance per message, as the index alone picks the recorded name. The indices in
// RegisterNetworkHandlers must therefore follow the order of kNames: OnNetworkMessage<3> records
// "OnPlayerDisconnected".
template<int kIndex>
void OnNetworkMessage(void*, int, MessageData& data)
{
    static const char* const kNames[] = {"OnServerInitialized", "OnPlayerConnected", "OnConnectedToServer",
                                         "OnPlayerDisconnected", "OnDisconnectedFromServer", "OnFailedToConnect",
                                         "OnFailedToConnectToMasterServer", "OnDisconnectedFromMasterServer",
                                         "OnMasterServerEvent"};
    // A message without an integer is recorded with 0, which is why tests ask for
    // Count("OnConnectedToServer", 0).
    s_Messages.push_back({kNames[kIndex], data.type == kIntMessageParameter ? data.GetInt() : 0});
}

void RegisterNetworkClasses()
{
    RegisterNetworkManagerClass();
    RegisterMasterServerInterfaceClass();
    RegisterNetworkViewClass();
    RegisterAnimationClasses();
    RegisterInputManagerClass();
    RegisterTimeManagerClass();
}

void RegisterNetworkHandlers()
{
    // Animators stand in for scripts: the listener object below has one.
    Vorna::RegisterMessageHandler(CLASS_Animator, kServerInitialized, &OnNetworkMessage<0>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kPlayerConnected, &OnNetworkMessage<1>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kConnectedToServer, &OnNetworkMessage<2>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kPlayerDisconnected, &OnNetworkMessage<3>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kDisconnectedFromServer, &OnNetworkMessage<4>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kConnectionAttemptFailed, &OnNetworkMessage<5>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kMasterServerConnectionAttemptFailed, &OnNetworkMessage<6>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kDisconnectedFromMasterServer, &OnNetworkMessage<7>, 0);
    Vorna::RegisterMessageHandler(CLASS_Animator, kMasterServerEvent, &OnNetworkMessage<8>, 0);
}

// The initializer runs before main, so the environment is known before the tests start. GoogleTest
// owns the object and deletes it; the pointer exists only to give the call a place at namespace
// scope.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterNetworkClasses, &RegisterNetworkHandlers));

TEST_F(NetworkManagerTest, ServerStartsAndAClientJoins)
{
    LogCapture log;
    NetworkManager& server = Make(1);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetPlayerID(), 0);
    EXPECT_NE(server.GetLocalPort(), 0);
    EXPECT_EQ(Count("OnServerInitialized", 0), 1);
    EXPECT_TRUE(log.Contains("Running as server. Player ID is 0."));

    NetworkManager& client = Make();
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
    EXPECT_FALSE(client.IsClient()) << "a client until the server's 129";
    // The two messages come from different managers: the client raises the first, the server the
    // second with the new player's index. Waiting for both means that the checks below see both
    // ends settled.
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnConnectedToServer", 0) == 1 && Count("OnPlayerConnected", 1) == 1; }));
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(client.GetPlayerID(), 1);
    // A client lists just the server, as player 0; the server lists the client as player 1.
    EXPECT_EQ(client.GetConnectedPlayers(), std::vector<int>{0});
    EXPECT_EQ(server.GetConnectedPlayers(), std::vector<int>{1});
    EXPECT_STREQ(server.GetIPAddress(1).c_str(), "127.0.0.1");
    EXPECT_EQ(server.GetPort(1), client.GetLocalPort());
    EXPECT_STREQ(server.GetPlayerGUID(1).c_str(), client.GetPeer().GetMyGUID().ToString().c_str());
    EXPECT_STREQ(server.GetPlayerGUID(7).c_str(), "0");
    EXPECT_EQ(server.GetPort(-2), 0) << "no proxy";
    // Minimum 100 view IDs in batches of 50: the client received two batches of its own.
    EXPECT_EQ(client.GetViewIDAllocator().BatchesToRequest(), 0);
    // With batches of 50, identifier 60 lies in the batch 50 to 99 and 10 in the batch 0 to 49.
    // Client and server must agree that 60 belongs to player 1, or a view would have different
    // owners on the two ends.
    EXPECT_EQ(client.GetViewIDAllocator().FindOwner(NetworkViewID::AllocatedID(60)), 1);
    EXPECT_EQ(server.GetViewIDAllocator().FindOwner(NetworkViewID::AllocatedID(60)), 1);
    EXPECT_EQ(server.GetViewIDAllocator().FindOwner(NetworkViewID::AllocatedID(10)), 0);

    // The client leaves: the server tells scripts while the player is still listed.
    client.Disconnect(200, true);
    // No update runs in between, so the message must have been raised inside Disconnect itself.
    EXPECT_EQ(Count("OnDisconnectedFromServer", 19), 1);
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnPlayerDisconnected", 1) == 1; }));
    EXPECT_EQ(server.GetConnectionCount(), 0);
    // Disconnecting while disconnected tells nobody.
    client.Disconnect(0, true);
    EXPECT_EQ(Count("OnDisconnectedFromServer", 19), 1);
}

TEST_F(NetworkManagerTest, StartFailures)
{
    LogCapture log;
    NetworkManager& first = Make();
    ASSERT_EQ(first.InitializeServer(2, 0, false), 0);
    NetworkManager& second = Make();
    // The port is still held by the first server, so the start fails at once with -2. The failures
    // in this test come back as return values; no update is needed to see them.
    EXPECT_EQ(second.InitializeServer(2, first.GetLocalPort(), false), -2);
    EXPECT_TRUE(log.Contains("Failed to initialize network interface. Is the listen port already in use?"));
    EXPECT_FALSE(second.IsServer());
    EXPECT_EQ(second.ConnectToIPs({}, 1, 0, ""), -4);
    EXPECT_TRUE(log.Contains("Empty host IP list given in Connect"));
    // A host name that cannot be resolved has its own code, -3, apart from the -4 of an empty
    // list.
    EXPECT_EQ(second.Connect("not an address.invalid", 1, 0, ""), -3);
}

TEST_F(NetworkManagerTest, ConnectToIPsConnectsToTheAddressThatAnswers)
{
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    // Every candidate is pinged; the first pong connects, once.
    NetworkManager& client = Make();
    // The same address is listed twice, so two pongs may come back; the second must not open
    // another connection.
    ASSERT_EQ(client.ConnectToIPs({"", "127.0.0.1", "127.0.0.1"}, server.GetLocalPort(), 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnConnectedToServer", 0) == 1; }));
    EXPECT_EQ(Count("OnFailedToConnect", -5), 0);
    EXPECT_EQ(server.GetConnectionCount(), 1);
}

TEST_F(NetworkManagerTest, ConnectToIPsWithoutAnswerFailsOnceWithMinus5)
{
    LogCapture log;
    const SilentSocket silent;
    ASSERT_NE(silent.Port(), 0);
    NetworkManager& client = Make();
    const time_t start = time(nullptr);
    ASSERT_EQ(client.ConnectToIPs({"127.0.0.1", "127.0.0.1"}, silent.Port(), 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnFailedToConnect", -5) == 1; }));
    // time() counts whole seconds, so a difference of 6 proves that more than 5 seconds went by:
    // from 100.9 to 106.0 it gives 106 - 100 = 6 after 5.1 seconds. A failure reported too early
    // would not pass.
    EXPECT_GT(time(nullptr) - start, 5);
    EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));
    // Further updates must not report the same failure again, so the attempt has to be over after
    // its first report.
    for (int i = 0; i < 20; ++i)
        client.NetworkUpdate();
    EXPECT_EQ(Count("OnFailedToConnect", -5), 1);
}

TEST_F(NetworkManagerTest, SetMaxConnectionsMinusOneTakesThePlayerCount)
{
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(8, 0, false), 0);
    // JoinClient waits for each client to be counted before the next one starts, so the player
    // count is exactly 3 when the limit is lowered.
    for (int i = 0; i < 3; ++i)
        JoinClient(server);
    ASSERT_EQ(server.GetConnectionCount(), 3);
    server.SetMaxConnections(-1);
    EXPECT_EQ(server.GetMaxConnections(), 3);
    // The manager's figure and the peer's limit are two values; both have to drop from 8 to 3.
    EXPECT_EQ(server.GetPeer().GetMaximumIncomingConnections(), 3u);
    // A fourth client is now turned away.
    NetworkManager& late = Make();
    // Connect still returns 0, because the refusal comes from the server later and reaches the
    // client as a script message.
    ASSERT_EQ(late.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
    EXPECT_TRUE(UpdateUntil([&] { return Count("OnFailedToConnect", ID_NO_FREE_INCOMING_CONNECTIONS) == 1; }));
}

TEST_F(NetworkManagerTest, WrongPasswordAndUnhandledMessages)
{
    LogCapture log;
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    server.SetIncomingPassword("sesame");
    NetworkManager& client = Make();
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetLocalPort(), 0, "guess"), 0);
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnFailedToConnect", ID_INVALID_PASSWORD) == 1; }));
    EXPECT_TRUE(log.Contains("The remote system is using a password and has refused our connection"));

    NetworkPeer& peer = MakePeer();
    // 6 is the length of the password "sesame". This peer gets in, which shows that the refusal
    // above was due to the wrong password.
    ASSERT_TRUE(peer.Connect("127.0.0.1", server.GetLocalPort(), "sesame", 6));
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(peer, ID_CONNECTION_REQUEST_ACCEPTED); }));
    const uint8_t unknown[2] = {200, 1};
    ASSERT_TRUE(peer.Send(unknown, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, ServerAddress(server), false));
    // The peer's port is picked by the OS, so the expected text can only be put together at run
    // time.
    const std::string expected = "Unhandled message 200 from 127.0.0.1:" + std::to_string(peer.GetInternalID().port);
    EXPECT_TRUE(UpdateUntil([&] { return log.Contains(expected.c_str()); }));
}

TEST_F(NetworkManagerTest, QuitResetsTheServiceDefaultsOnlyWhileTheQuitStands)
{
    InputManager* input = CreateObjectFromCode<InputManager>();
    // NetworkOnApplicationQuit depends on the quit flag of the input manager in the context, so
    // the test puts its own there and sets the flag to both values.
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    // Switched on after the start on purpose: with the proxy in use beforehand, InitializeServer
    // would ask it for a port and hold back its message. The values set here differ from the
    // defaults, so the reset below can be seen.
    server.SetUseProxy(true);
    server.SetProxyAddress(SystemAddress("127.0.0.1", 4000));
    server.SetMinimumAllocatableViewIDs(300);
    server.SetConnectionTesterAddress(SystemAddress("127.0.0.1", 4001));

    // A quit that was called off must leave the server running and its settings as they are.
    input->SetShouldQuit(false);
    server.NetworkOnApplicationQuit();
    EXPECT_TRUE(server.IsServer());
    EXPECT_TRUE(server.GetUseProxy());
    EXPECT_EQ(server.GetMaxConnections(), 4);

    input->SetShouldQuit(true);
    server.NetworkOnApplicationQuit();
    EXPECT_FALSE(server.IsServer());
    EXPECT_FALSE(server.GetPeer().IsActive());
    EXPECT_EQ(Count("OnDisconnectedFromServer", 19), 1);
    EXPECT_FALSE(server.GetUseProxy());
    // The defaults keep a port for each service but a zero address, so the addresses set above
    // must be gone while the ports are back.
    EXPECT_TRUE(server.GetProxyAddress() == SystemAddress(0u, 10746));
    EXPECT_TRUE(server.GetFacilitatorAddress() == SystemAddress(0u, 50005));
    EXPECT_TRUE(server.GetConnectionTesterAddress() == SystemAddress(0u, 10737));
    EXPECT_EQ(server.GetMinimumAllocatableViewIDs(), 100);
    EXPECT_EQ(server.GetMaxConnections(), 0);
    // Taken out of the context before the object is destroyed, or later tests would find a
    // dangling pointer there.
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(input);
}

// What the receiving client looked like at the moment a buffered call ran. The order of init,
// script message and call cannot be read from the state after the wait, so OnBufferedCall records
// it.
struct BufferedCall
{
    int peerType;
    int messagesBefore;
    uint64_t timestamp;
};
std::vector<BufferedCall> s_BufferedCalls;
// The call handler is a plain function that gets only the call's parameters, so the client is
// passed to it here. It must be set before the client connects, and is reset because the fixture
// destroys the client.
NetworkManager* s_CallReceiver = nullptr;

void OnBufferedCall(RPCParameters* parameters)
{
    s_BufferedCalls.push_back({int(s_CallReceiver->GetPeerType()), Count("OnConnectedToServer", 0), parameters->remoteTimestamp});
}

TEST_F(NetworkManagerTest, BufferedCallsReachALateClientRightAfterItsInit)
{
    LogCapture log;
    s_BufferedCalls.clear();
    NetworkManager& server = Make(1);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    BitStream parameters;
    parameters.WriteInt32(5);
    // Nobody is connected yet, so a later client can get this call only from the buffer. The two
    // calls differ in their second argument alone, and a buffer of one entry shows that it decides
    // whether a call is kept.
    server.PerformRPC("Greet", 6, parameters, NetworkViewID::AllocatedID(3), 0);
    server.PerformRPC("Greet", 2, parameters, NetworkViewID::AllocatedID(3), 0);
    ASSERT_EQ(server.GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server.GetRPCBuffer().front().sender, 0);
    EXPECT_TRUE(log.Contains("Added RPC 'Greet' to buffer."));

    NetworkManager& client = Make();
    s_CallReceiver = &client;
    // Registered before connecting, because the buffered call arrives right behind the init and
    // would find no handler otherwise.
    client.RegisterRPC("Greet", &OnBufferedCall);
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return !s_BufferedCalls.empty(); }));
    ASSERT_EQ(s_BufferedCalls.size(), 1u);
    EXPECT_EQ(s_BufferedCalls[0].peerType, int(kClient)) << "129 came first";
    // Exactly one message: scripts had already been told of the connection when the call ran.
    EXPECT_EQ(s_BufferedCalls[0].messagesBefore, 1);
    EXPECT_NE(s_BufferedCalls[0].timestamp, 0u);

    // A client's request naming an identifier without a packed form is refused, not cut short.
    client.SetDebugLevel(1);
    client.RemoveRPCs(-1, NetworkViewID::SceneID(20000), 0xFFFFFFFFu);
    EXPECT_TRUE(log.Contains("has no packed form; the remove RPCs command was not sent."));
    // No update follows, so the server does not handle this request before its own RemoveRPCs
    // below. Its buffer still holds the one call, and the log says 1.
    client.RemoveRPCs(1, NetworkViewID::GetUnassignedViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(log.Contains("Sent remove RPCs player command to server"));

    // Removing every buffered call of every player, view and group.
    server.RemoveRPCs(-1, NetworkViewID::GetUnassignedViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    EXPECT_TRUE(log.Contains("1 RPC function were removed with RemoveRPC"));
    s_CallReceiver = nullptr;
}

TEST_F(NetworkManagerTest, RemoveRPCsSelectsByPlayerViewAndGroup)
{
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    BitStream parameters;
    parameters.WriteInt32(1);
    // The arguments are name, sender, view, group and parameters. B, C and D share the sender, and
    // C and D also the view, so each filter has something to tell apart.
    server.AddRPC("A", 0, NetworkViewID::AllocatedID(1), 0, parameters);
    server.AddRPC("B", 3, NetworkViewID::AllocatedID(1), 0, parameters);
    server.AddRPC("C", 3, NetworkViewID::AllocatedID(2), 1, parameters);
    server.AddRPC("D", 3, NetworkViewID::AllocatedID(2), 2, parameters);
    // The mask has one bit per group. 1u << 1 is 2 and selects group 1, so C goes; D in group 2
    // would need bit 4. B stays because of its view, A because of its sender and view.
    server.RemoveRPCs(3, NetworkViewID::AllocatedID(2), 1u << 1);
    std::vector<std::string> left;
    for (const RPCMsg& message : server.GetRPCBuffer())
        left.push_back(message.name.c_str());
    EXPECT_EQ(left, (std::vector<std::string>{"A", "B", "D"}));
    // An unassigned view and a full mask switch off those two filters, so the sender alone
    // decides: B and D go, A stays.
    server.RemoveRPCs(3, NetworkViewID::GetUnassignedViewID(), 0xFFFFFFFFu);
    ASSERT_EQ(server.GetRPCBuffer().size(), 1u);
    EXPECT_STREQ(server.GetRPCBuffer().front().name.c_str(), "A");
}

TEST_F(NetworkManagerTest, ARemoveRequestOfAClientOnlyReachesItsOwnCalls)
{
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    // A scripted peer is used because the test writes the request's bytes itself, even ones that
    // are too short. It is the first to join and so becomes player 1, the sender of "Own" below.
    NetworkPeer& peer = JoinScriptedPeer(server);
    BitStream parameters;
    parameters.WriteInt32(1);
    server.AddRPC("Server", 0, NetworkViewID::AllocatedID(1), 0, parameters);
    server.AddRPC("Own", 1, NetworkViewID::AllocatedID(60), 0, parameters);
    // Asks for every player's calls; the server removes only player 1's.
    BitStream request;
    // The request holds the id, the player, the view and the group mask, in this order.
    request.WriteUInt8(kRemoveRPCs);
    request.WriteInt32(-1);
    NetworkViewID::GetUnassignedViewID().Write(request);
    request.WriteUInt32(0xFFFFFFFFu);
    ASSERT_TRUE(peer.Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, ServerAddress(server), false));
    ASSERT_TRUE(UpdateUntil([&] { return server.GetRPCBuffer().size() == 1; }));
    EXPECT_STREQ(server.GetRPCBuffer().front().name.c_str(), "Server");

    // A request cut short removes nothing.
    const uint8_t cut[3] = {kRemoveRPCs, 0xFF, 0xFF};
    ASSERT_TRUE(peer.Send(cut, 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0, ServerAddress(server), false));
    // Sent reliable and ordered on the same channel as the cut request. Once the server has logged
    // 201, it has handled the request too, and the unchanged buffer size means something.
    const uint8_t marker[1] = {201};
    LogCapture log;
    server.SetDebugLevel(0);
    ASSERT_TRUE(peer.Send(marker, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, ServerAddress(server), false));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Unhandled message 201"); }));
    EXPECT_EQ(server.GetRPCBuffer().size(), 1u);
}

TEST_F(NetworkManagerTest, ForgedPacketsAreDropped)
{
    LogCapture log;
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    NetworkPeer& peer = JoinScriptedPeer(server);
    ASSERT_EQ(server.GetConnectionCount(), 1);
    const SystemAddress to = ServerAddress(server);

    // 135 and 136 without proxy: nobody may speak for other players or hand out relay ports.
    BitStream relayed;
    relayed.WriteUInt8(kRelayedPacket);
    // The address of a client that does not exist, followed by a player init in its name. If the
    // server believed it, the connection count would rise to 2.
    SystemAddress("10.0.0.9", 999).Write(relayed);
    relayed.WriteUInt8(kServerInit);
    relayed.WriteInt32(1);
    ASSERT_TRUE(peer.Send(relayed, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    BitStream proxyInit;
    proxyInit.WriteUInt8(kProxyInit);
    proxyInit.WriteInt32(1);
    // The same layout as a proxy's real answer. If it were accepted, GetPort(-2) would return 5000
    // and scripts would hear OnServerInitialized with -2; both are checked at the end.
    proxyInit.WriteUInt16(5000);
    ASSERT_TRUE(peer.Send(proxyInit, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    // A second 131 from a listed player, a short 131, and a short time-stamped packet.
    BitStream again;
    again.WriteUInt8(kServerInit);
    again.WriteInt32(1);
    ASSERT_TRUE(peer.Send(again, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    // One byte follows the id where the init carries a four-byte integer.
    const uint8_t shortInit[2] = {kServerInit, 0};
    ASSERT_TRUE(peer.Send(shortInit, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    // Eight bytes of time belong after ID_TIMESTAMP and then the real message id; here only three
    // bytes follow.
    const uint8_t shortState[4] = {ID_TIMESTAMP, 0, 0, 0};
    ASSERT_TRUE(peer.Send(shortState, 4, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    const uint8_t marker[1] = {202};
    ASSERT_TRUE(peer.Send(marker, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Unhandled message 202"); }));
    EXPECT_TRUE(log.Contains("Relayed packet from 127.0.0.1"));
    EXPECT_TRUE(log.Contains("Proxy init from 127.0.0.1"));
    EXPECT_EQ(server.GetConnectionCount(), 1);
    EXPECT_EQ(Count("OnServerInitialized", -2), 0);
    EXPECT_EQ(server.GetPort(-2), 0);
}

TEST_F(NetworkManagerTest, StatusMessagesFromTheWireAreDropped)
{
    LogCapture log;
    NetworkManager& server = Make();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    NetworkPeer& peer = JoinScriptedPeer(server);
    const SystemAddress to = ServerAddress(server);
    // A forged acceptance could replace the address the server keeps for its own server, so it is
    // compared afterwards.
    const SystemAddress serverAddressBefore = server.GetServerAddress();
    // Starting the server and joining the peer raised messages of their own. After this, whatever
    // is in the list was caused by the forged packets.
    s_Messages.clear();

    // Every status the local peer raises, alone and behind a time stamp.
    const uint8_t statuses[] = {1,  ID_CONNECTION_REQUEST_ACCEPTED, ID_CONNECTION_ATTEMPT_FAILED, ID_ALREADY_CONNECTED,
                                ID_NEW_INCOMING_CONNECTION, ID_NO_FREE_INCOMING_CONNECTIONS, ID_DISCONNECTION_NOTIFICATION,
                                ID_CONNECTION_LOST, ID_RSA_PUBLIC_KEY_MISMATCH, ID_CONNECTION_BANNED, ID_INVALID_PASSWORD,
                                ID_MODIFIED_PACKET, ID_PONG, ID_NAT_PUNCHTHROUGH_FAILED, ID_NAT_PUNCHTHROUGH_SUCCEEDED};
    for (uint8_t status : statuses)
    {
        const uint8_t plain[2] = {status, 1};
        ASSERT_TRUE(peer.Send(plain, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
        // The id, eight bytes of time, the status and one more byte make 11. The status must be
        // recognised behind the time stamp as well as at the front.
        const uint8_t stamped[11] = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 9, status, 1};
        ASSERT_TRUE(peer.Send(stamped, sizeof(stamped), HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    }
    const uint8_t marker[1] = {202};
    ASSERT_TRUE(peer.Send(marker, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Unhandled message 202"); }));

    // 15 statuses sent in two forms are 30 dropped packets, but a peer that keeps sending them
    // gets a single log line.
    EXPECT_EQ(log.CountLines("Dropped status message"), 1) << "logged once per connection";
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetConnectionCount(), 1);
    // A forged disconnection or lost connection would have removed the player from the table.
    EXPECT_NE(server.GetPlayerEntry(1), nullptr);
    EXPECT_TRUE(server.GetServerAddress() == serverAddressBefore);
    for (const ScriptMessage& m : s_Messages)
        ADD_FAILURE() << "script message " << m.name << " " << m.value;
    // 131 is what a client sends once its connection is accepted. Getting it here would mean that
    // the server took the forged acceptance for a real one.
    EXPECT_FALSE(PeerGot(peer, kServerInit)) << "no client init went back to the sender";
    // The space after the 1 keeps ids such as 100 from matching.
    EXPECT_FALSE(log.Contains("Unhandled message 1 "));
}

TEST_F(NetworkManagerTest, PlayerInitFromAnotherPeerThanTheServerIsIgnored)
{
    LogCapture log;
    // The client connects to a facilitator (a scripted peer), which then forges a player init.
    NetworkPeer& facilitator = MakePeer(4);
    NetworkManager& client = Make();
    client.SetFacilitatorAddress(SystemAddress("127.0.0.1", facilitator.GetInternalID().port));
    ASSERT_EQ(client.ConnectToGUID("12345", 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(facilitator, ID_NEW_INCOMING_CONNECTION); }));
    SystemAddress clientAddress;
    // The facilitator accepted the connection and did not open it, so it learns the client's
    // address from the packet that announced it.
    for (const PeerPacket& p : m_PeerPackets)
        if (p.peer == &facilitator && p.data[0] == ID_NEW_INCOMING_CONNECTION)
            clientAddress = p.from;
    BitStream init;
    init.WriteUInt8(kClientInit);
    // A well-formed init, so only its sender can be the reason for refusing it. It names server 0,
    // player 7 and a batch size of 50; if it were accepted, GetPlayerID would return 7 and not -1.
    for (int32_t value : {1, 0, 7, 50, 1, 9})
        init.WriteInt32(value);
    ASSERT_TRUE(facilitator.Send(init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Player initialization from"); }));
    EXPECT_FALSE(client.IsClient());
    EXPECT_EQ(client.GetPlayerID(), -1);
    EXPECT_EQ(Count("OnConnectedToServer", 0), 0);
}
}

namespace NetworkManagerTests
{
TEST_F(NetworkManagerTest, AServerBehindTheProxyRegistersRelayedClients)
{
    // The proxy is a scripted peer: it grants a relay port and forwards one client's init.
    NetworkPeer& proxy = MakePeer(4);
    const SystemAddress proxyAddress("127.0.0.1", proxy.GetInternalID().port);
    NetworkManager& server = Make();
    // Must come before InitializeServer, which then asks the proxy for a relay port.
    server.SetUseProxy(true);
    server.SetProxyAddress(proxyAddress);
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    EXPECT_EQ(Count("OnServerInitialized", 0), 0) << "waits for the proxy's answer";
    std::vector<uint8_t> request;
    SystemAddress serverAddress;
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(proxy, kProxyInit, &request, &serverAddress); }));
    // The id and the 32-bit integer 1, highest byte first.
    EXPECT_EQ(request, (std::vector<uint8_t>{kProxyInit, 0, 0, 0, 1}));

    BitStream reply;
    reply.WriteUInt8(kProxyInit);
    reply.WriteInt32(3);
    reply.WriteUInt16(47000);
    ASSERT_TRUE(proxy.Send(reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    // Scripts get -2 where a direct start gives 0. The same -2 selects the proxy's address and the
    // relay port in GetIPAddress and GetPort.
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnServerInitialized", -2) == 1; }));
    EXPECT_EQ(server.GetPort(-2), 47000);
    EXPECT_STREQ(server.GetIPAddress(-2).c_str(), "127.0.0.1");

    // A client's 131, relayed: the server answers through the proxy with 134, the client's
    // address and its 129.
    const SystemAddress client("10.20.30.40", 5555);
    BitStream relayed;
    // The proxy puts its own id and the client's address in front of the message exactly as the
    // client sent it.
    relayed.WriteUInt8(kRelayedPacket);
    client.Write(relayed);
    relayed.WriteUInt8(kServerInit);
    relayed.WriteInt32(1);
    ASSERT_TRUE(proxy.Send(relayed, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    std::vector<uint8_t> init;
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(proxy, kRelayToClient, &init); }));
    // The least the answer can hold: 1 byte for 134, 6 for the address and port, 1 for the inner
    // id and 20 for five 32-bit integers, 28 in all.
    ASSERT_GE(init.size(), 1u + 6 + 1 + 20);
    BitStream answer(init.data(), init.size());
    answer.IgnoreBytes(1);
    SystemAddress receiver;
    ASSERT_TRUE(receiver.Read(answer));
    EXPECT_TRUE(receiver == client);
    uint8_t id = 0;
    int32_t one = 0, serverIndex = -1, playerIndex = 0, batchSize = 0, batches = 0;
    // && runs from left to right and stops at the first failed read, so the fields are read in
    // wire order.
    ASSERT_TRUE(answer.ReadUInt8(id) && answer.ReadInt32(one) && answer.ReadInt32(serverIndex) &&
                answer.ReadInt32(playerIndex) && answer.ReadInt32(batchSize) && answer.ReadInt32(batches));
    EXPECT_EQ(id, kClientInit);
    EXPECT_EQ(serverIndex, 0);
    EXPECT_EQ(playerIndex, 1);
    EXPECT_EQ(batchSize, 50);
    // 2 batches of 50 cover the minimum of 100 view identifiers, as for a client that connects
    // directly.
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(Count("OnPlayerConnected", 1), 1);
    const PlayerTable* entry = server.GetPlayerEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->relayed);
    // The table holds the client's own address, although its packets arrive from the proxy;
    // answers can be addressed to the right client only because of that.
    EXPECT_TRUE(entry->playerAddress == client);

    // The relayed client leaves.
    BitStream gone;
    gone.WriteUInt8(kRelayedPacket);
    client.Write(gone);
    // A disconnection status sent by an ordinary peer is dropped, but inside a relayed packet from
    // the proxy in use it counts: a relayed client has no connection of its own whose end the
    // server could notice.
    gone.WriteUInt8(ID_DISCONNECTION_NOTIFICATION);
    ASSERT_TRUE(proxy.Send(gone, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return Count("OnPlayerDisconnected", 1) == 1; }));
    EXPECT_EQ(server.GetConnectionCount(), 0);
}
}
