/*
 * Runs servers, clients and bare peers in one process and checks how view state, instantiation,
 * destruction and identifier batches travel between them. Managers advance inside UpdateUntil,
 * which polls a condition; UpdateManager first puts the manager concerned into the shared context
 * slot, so code that calls a manager directly after a wait has to set the slot again. Scripted
 * peers stand in for a client or a server: what they receive gathers in m_PeerPackets, and the
 * helpers decode it or build packets byte by byte. Most refusals are checked through a counter or
 * the captured log. The last test covers the animation serializer without a connection.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Network/NetworkManagerFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace NetworkManagerTests
{
typedef NetworkStateRecord StateRecord;

// Network views belong to the manager in slot 14: each manager's update (and each view made
// for a manager) runs with that manager in the slot, so a server and a client can share a process.
class NetworkViewTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Time = CreateObjectFromCode<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        // The playing state is process-wide, so the old value is kept for TearDown to put back.
        m_WasPlaying = IsWorldPlaying();
        SetWorldPlaying(true);
    }
    void TearDown() override
    {
        // The objects go first, while the manager slots are still filled. The ID of an object that
        // a test has already destroyed resolves to null here, where a stored pointer would dangle.
        for (int id : m_Objects)
            DestroyObjectImmediate(Object::IDToPointer(id));
        SetWorldPlaying(m_WasPlaying);
        // The slot is emptied before its object is destroyed, so that nothing can reach a dead
        // manager through the context.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        DestroySingleObject(m_Calls);
        NetworkManagerTest::TearDown();
        // The last manager updated or used is still in this slot and would outlast the test there.
        // The time manager is kept until after the base class teardown.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }
    void UpdateManager(NetworkManager& manager) override
    {
        // The manager stays in the slot after its update. Which one is there when UpdateUntil
        // returns therefore depends on the update order, and tests must not count on it.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
        manager.NetworkUpdate();
    }
    NetworkManager& MakeServer()
    {
        NetworkManager& server = Make();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &server);
        // Port 0 leaves the choice of a free port to the system; whoever connects asks the server
        // for the port it got.
        EXPECT_EQ(server.InitializeServer(4, 0, false), 0);
        // A high rate makes the send cycles short, so that the fixed waits of 0.05 and 0.1 seconds
        // in the tests span many of them.
        server.SetSendRate(200.0f);
        return server;
    }
    // A game object with a view observing its transform, in the manager's lists.
    NetworkView& MakeView(NetworkManager& manager, NetworkViewID id, int synchronization = NetworkView::kReliableDeltaCompressed)
    {
        // This must come before the object is made, because the view joins whichever manager is in
        // the slot at that moment.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
        Vorna::GameObject& go = CreateGameObject("Networked", {"Transform", "NetworkView"});
        m_Objects.push_back(go.GetInstanceID());
        NetworkView& view = *go.QueryComponent<NetworkView>();
        if (synchronization != view.GetStateSynchronization())
        {
            view.SetStateSynchronization(synchronization);
            // Switching the view off and on makes it register with the manager again, this time
            // under its new mode.
            view.SetEnabled(false);
            view.SetEnabled(true);
        }
        view.SetObserved(go.QueryComponent<Transform>());
        view.SetViewID(id);
        return view;
    }
    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().QueryComponent<Transform>(); }

    // The state packets a scripted peer received for a view: (message ID, bytes after the ID).
    struct StatePacket
    {
        uint8_t id;
        BitStream state;
    };
    std::vector<StatePacket> StatePackets(NetworkPeer& peer, NetworkViewID viewID)
    {
        // The search covers all packets kept since the start of the test, so the result grows from
        // call to call and the tests can wait for a total of 2 or 3. Its streams are fresh copies
        // each time, with nothing read beyond the identifier.
        std::vector<StatePacket> found;
        for (const PeerPacket& p : m_PeerPackets)
        {
            // Byte 0 marks a timestamped packet, bytes 1 to 8 hold the time and byte 9 the message
            // ID. The view identifier starts at byte 10, which is why shorter packets are passed
            // over.
            if (p.peer != &peer || p.data.size() < 10 || p.data[0] != ID_TIMESTAMP)
                continue;
            BitStream stream(p.data.data() + 10, p.data.size() - 10);
            NetworkViewID id;
            // The order of the conditions matters: Read fills id before the comparison and moves
            // the stream past the identifier, so the stored copy starts at the state itself.
            if ((p.data[9] == kStateUpdate || p.data[9] == kStateUpdateInitial) && id.Read(stream) && id == viewID)
                found.push_back({p.data[9], stream});
        }
        return found;
    }
    // Runs the updates for at least the given real time: a wait for something that must NOT happen.
    void UpdateFor(double seconds)
    {
        const double end = m_Time->GetRealtime() + seconds;
        // Checking at once would prove nothing, as an unwanted packet might still be on its way.
        // Here the deadline is the expected end, so the result of the wait is ignored.
        UpdateUntil([&] { return m_Time->GetRealtime() > end; });
    }
    // A state packet as a peer sends it, against (and then replacing) the sender's record.
    static BitStream StatePacketOf(uint8_t id, NetworkViewID viewID, Transform& from, StateRecord& record)
    {
        BitStream stream;
        // The layout is the one StatePackets takes apart: marker, 8 bytes of time, message ID,
        // identifier, state.
        stream.WriteUInt8(ID_TIMESTAMP);
        stream.WriteUInt64(NetworkPeer::GetTime());
        stream.WriteUInt8(id);
        viewID.Write(stream);
        StateRecord next;
        // The packer compares with the old record while it fills the new one, so the two must be
        // separate objects. An empty record gives a full state; after that the sender and receiver
        // records must advance together, one packet at a time, or a delta is read against the
        // wrong base.
        BitStreamPacker packer(stream, &next, record.data(), int(record.size()), false);
        SerializeTransform(from, packer);
        record = next;
        return stream;
    }
    // The tolerance is absolute and per axis. The closest positions a test has to tell apart
    // differ by 0.25, so a stale position cannot pass for the new one.
    static bool Near(const Vector3f& a, const Vector3f& b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f; }

    // The view with that identifier among the manager's enabled views, without the lookup's error.
    static NetworkView* FindView(NetworkManager& manager, NetworkViewID id)
    {
        // ViewIDAtIndex logs an error for an identifier it does not find. Tests poll with this
        // function and then examine the log, so it walks the manager's two lists itself and
        // returns null quietly.
        for (List* list : {&manager.GetSynchronizedViews(), &manager.GetNonSynchronizedViews()})
            for (ListNode* node = list->front(); node != list->end(); node = node->GetNext())
                if (static_cast<NetworkViewListNode*>(node)->GetView()->GetViewID() == id)
                    return static_cast<NetworkViewListNode*>(node)->GetView();
        return nullptr;
    }
    // A client of a scripted server that handed it the given batches of 50 and answers nothing.
    NetworkManager& ConnectToFakeServer(NetworkPeer& fakeServer, std::vector<int32_t> batches, SystemAddress& clientAddress)
    {
        NetworkManager& client = Make();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &client);
        EXPECT_EQ(client.Connect("127.0.0.1", fakeServer.GetInternalID().port, 0, ""), 0);
        // The client announces itself with kServerInit once it is connected; before that the
        // scripted server has no address to answer to.
        EXPECT_TRUE(UpdateUntil([&] { return PeerGot(fakeServer, kServerInit); }));
        // The second call only fetches the sender's address, which the first one, made inside the
        // polling condition, did not ask for.
        PeerGot(fakeServer, kServerInit, nullptr, &clientAddress);
        BitStream init;
        init.WriteUInt8(kClientInit);
        // After the message ID come five 32-bit values, of which the fourth is the batch size and
        // the fifth the number of batches; the batch numbers follow. With batches {1} the client
        // owns 50 to 99.
        for (int32_t v : {1, 0, 1, 50, int32_t(batches.size())})
            init.WriteInt32(v);
        for (int32_t batch : batches)
            init.WriteInt32(batch);
        EXPECT_TRUE(fakeServer.Send(init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false));
        // The client counts as one only after it has handled this message, and its identifiers
        // come with it, so nothing may be allocated earlier.
        EXPECT_TRUE(UpdateUntil([&] { return client.IsClient(); }));
        return client;
    }
    // Runs the delayed destruction the network code scheduled.
    void RunDelayedCalls() { m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate); }

    TimeManager* m_Time = nullptr;
    // Destruction scheduled by the network code waits here until a test calls RunDelayedCalls, so
    // a test can look at the state in between.
    DelayedCallManager* m_Calls = nullptr;
    bool m_WasPlaying = false;
    // Instance IDs of the game objects made (and cloned) here: destruction may have come first.
    std::vector<int> m_Objects;
};

TEST_F(NetworkViewTest, GroupsScopeAndIdentifiers)
{
    LogCapture log;
    NetworkManager& manager = Make();
    NetworkView& view = MakeView(manager, NetworkViewID::AllocatedID(3));
    EXPECT_TRUE(view.GetObserved() == &TransformOf(view));
    // Clearing the observed component first makes sure that it is Reset which finds the transform,
    // and not a value left from creation.
    view.SetObserved(nullptr);
    view.Reset();
    EXPECT_TRUE(view.GetObserved() == &TransformOf(view)) << "reset observes the transform";

    struct GroupCase
    {
        uint32_t group;
        uint32_t expected;
        bool error;
    };
    // The cases build on one another: 31 is accepted, then 32 and uint32_t(-1), which is
    // 4294967295, log the error and leave 31 in place, and 0 shows that a valid group is still
    // taken afterwards.
    for (const GroupCase& c : {GroupCase{31, 31, false}, GroupCase{32, 31, true}, GroupCase{uint32_t(-1), 31, true}, GroupCase{0, 0, false}})
    {
        // Without this, the error of an earlier case would still be found when the last case
        // expects none.
        log.Clear();
        view.SetGroup(c.group);
        EXPECT_EQ(view.GetGroup(), c.expected) << c.group;
        EXPECT_EQ(log.Contains("Groups must be between 0 and 31."), c.error) << c.group;
    }

    // The manager has no players at all, so a lookup by player number fails, returns false and
    // leaves a message. SetScopeByIndex below works on the bare index and needs no player.
    EXPECT_FALSE(view.SetScope(4, false));
    EXPECT_TRUE(log.Contains("Player index 4 not found when setting scope in network view AllocatedID: 3"));
    // Out of scope beyond the set: it grows, the new bits clear.
    view.SetScopeByIndex(5, false);
    // The range runs one past index 5, so that an index nobody has set is read as well.
    for (int i = 0; i <= 6; ++i)
        EXPECT_FALSE(view.GetScopeByIndex(i)) << i;
    view.SetScopeByIndex(2, true);
    EXPECT_TRUE(view.GetScopeByIndex(2));

    // Loaded from disk, a scene identifier takes the level prefix in force; made at run time,
    // a view keeps the identifier it is given.
    manager.SetLevelPrefix(3);
    view.SetViewID(NetworkViewID::SceneID(9));
    // The prefix 3 arrives here and not in SetViewID: waking with the load-from-disk mode is what
    // applies it. The view made below under the same manager keeps prefix 0.
    view.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(view.GetViewID().GetLevelPrefix(), 3u);
    EXPECT_STREQ(view.GetViewID().ToString().c_str(), "SceneID: 9 Level Prefix: 3");
    NetworkView& made = MakeView(manager, NetworkViewID::SceneID(4));
    EXPECT_EQ(made.GetViewID().GetLevelPrefix(), 0u);
    EXPECT_TRUE(manager.ViewIDAtIndex(made.GetViewID()) == &made);
    EXPECT_TRUE(manager.ViewIDAtIndex(NetworkViewID::AllocatedID(77)) == nullptr);
    EXPECT_TRUE(log.Contains("View ID AllocatedID: 77 not found during lookup. Strange behaviour may occur"));
}

TEST_F(NetworkViewTest, AClientsTransformFollowsTheServers)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    NetworkManager& client = JoinClient(server);
    client.SetSendRate(200.0f);
    // The server draws the number and both views get it. The shared identifier is the sole link
    // between the two objects, which otherwise live side by side in one process.
    const NetworkViewID id = server.GetViewIDAllocator().AllocateViewID();
    NetworkView& source = MakeView(server, id);
    NetworkView& mirror = MakeView(client, id);
    EXPECT_TRUE(source.GetOwnerAddress() == server.GetOwnAddress());
    EXPECT_EQ(mirror.GetOwnerAddress().binaryAddress, 0u) << "a client does not own the server's view";

    // The steps test a full move and then a change of 0.25 on one axis. The angle about y is ten
    // times x, so 10 and then twice -40 degrees, and the last step changes the position alone.
    for (const Vector3f& position : {Vector3f(1, 2, 3), Vector3f(-4, 0.5f, 8), Vector3f(-4, 0.25f, 8)})
    {
        TransformOf(source).SetLocalPosition(position);
        TransformOf(source).SetLocalEulerAngles(Vector3f(0, position.x * 10, 0));
        // The wait watches the position alone. The rotation is part of the same serialized state
        // and can be compared as soon as the position has arrived.
        ASSERT_TRUE(UpdateUntil([&] { return Near(TransformOf(mirror).GetLocalPosition(), position); }));
        const Quaternionf a = TransformOf(source).GetLocalRotation(), b = TransformOf(mirror).GetLocalRotation();
        // The rotation is about the y axis, so x and z of the quaternion are zero and y and w
        // describe it fully.
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.w, b.w, 1e-3f);
    }
    EXPECT_TRUE(mirror.HasReceivedInitialState());
    // The final pose could be right even if some updates had been turned away on the way, so the
    // log is searched for both kinds of rejection.
    EXPECT_FALSE(log.Contains("Packet was ignored"));
    EXPECT_FALSE(log.Contains("no initial state"));
}

TEST_F(NetworkViewTest, OneInitialStateThenOnlyChangesAndOnlyInScope)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    // Both views exist before the peer joins, so their state reaches it as that of a newcomer,
    // starting with the initial message.
    NetworkView& delta = MakeView(server, server.GetViewIDAllocator().AllocateViewID());
    NetworkView& unreliable = MakeView(server, server.GetViewIDAllocator().AllocateViewID(), NetworkView::kUnreliableBruteForce);
    TransformOf(delta).SetLocalPosition(Vector3f(1, 1, 1));
    NetworkPeer& peer = JoinScriptedPeer(server);

    ASSERT_TRUE(UpdateUntil([&] { return !StatePackets(peer, delta.GetViewID()).empty(); }));
    // One packet has arrived by now; the extra time gives the server many cycles in which it could
    // wrongly send another.
    UpdateFor(0.1);
    std::vector<StatePacket> packets = StatePackets(peer, delta.GetViewID());
    ASSERT_EQ(packets.size(), 1u) << "nothing changed: nothing after the initial state";
    EXPECT_EQ(packets[0].id, kStateUpdateInitial);

    // The receiver's side of the delta stream, as a mirror transform.
    Vorna::GameObject& mirrorObject = CreateGameObject("Mirror", {"Transform"});
    m_Objects.push_back(mirrorObject.GetInstanceID());
    Transform& mirror = *mirrorObject.QueryComponent<Transform>();
    StateRecord record;
    auto apply = [&](StatePacket& packet) {
        StateRecord next;
        // The record passed in is what the previous packets built up. Every packet must go through
        // this function once and in order: leaving one out would have the next delta read against
        // values the server no longer assumes.
        BitStreamPacker reader(packet.state, &next, record.data(), int(record.size()), true);
        SerializeTransform(mirror, reader);
        EXPECT_TRUE(reader.HasNoErrors());
        record = next;
    };
    apply(packets[0]);
    EXPECT_TRUE(Near(mirror.GetLocalPosition(), Vector3f(1, 1, 1)));

    // Only y changes, so x and z are not in the delta and the mirror must keep its own 1 for both.
    TransformOf(delta).SetLocalPosition(Vector3f(1, 7, 1));
    ASSERT_TRUE(UpdateUntil([&] { return StatePackets(peer, delta.GetViewID()).size() == 2; }));
    packets = StatePackets(peer, delta.GetViewID());
    EXPECT_EQ(packets[1].id, kStateUpdate);
    apply(packets[1]);
    EXPECT_TRUE(Near(mirror.GetLocalPosition(), Vector3f(1, 7, 1)));

    // Unreliable mode sends every cycle, changed or not, after one initial state.
    ASSERT_TRUE(UpdateUntil([&] { return StatePackets(peer, unreliable.GetViewID()).size() >= 4; }));
    packets = StatePackets(peer, unreliable.GetViewID());
    EXPECT_EQ(packets[0].id, kStateUpdateInitial);
    for (size_t i = 1; i < packets.size(); ++i)
        EXPECT_EQ(packets[i].id, kStateUpdate);

    // Out of scope: nothing; back in scope: updates again (no second initial state).
    ASSERT_TRUE(delta.SetScope(1, false));
    TransformOf(delta).SetLocalPosition(Vector3f(2, 7, 1));
    UpdateFor(0.1);
    EXPECT_EQ(StatePackets(peer, delta.GetViewID()).size(), 2u);
    // The move from x = 1 to x = 2 must still reach the peer: the delta is taken against what the
    // peer last got, not against what the view last was. If the server had advanced that base
    // while the peer was out of scope, nothing would be left to send.
    ASSERT_TRUE(delta.SetScope(1, true));
    ASSERT_TRUE(UpdateUntil([&] { return StatePackets(peer, delta.GetViewID()).size() == 3; }));
    packets = StatePackets(peer, delta.GetViewID());
    EXPECT_EQ(packets[2].id, kStateUpdate);
    apply(packets[2]);
    EXPECT_TRUE(Near(mirror.GetLocalPosition(), Vector3f(2, 7, 1)));
}

TEST_F(NetworkViewTest, APlayerTakingAFreedInitIndexGetsAnInitialStateFirst)
{
    NetworkManager& server = MakeServer();
    NetworkView& view = MakeView(server, server.GetViewIDAllocator().AllocateViewID());
    NetworkPeer& first = JoinScriptedPeer(server);
    ASSERT_TRUE(UpdateUntil([&] { return !StatePackets(first, view.GetViewID()).empty(); }));
    // The init index is separate from the player number: it marks the player's place in a view's
    // record of who has had the initial state.
    ASSERT_EQ(server.GetPlayerEntry(1)->initIndex, 0);
    first.CloseConnection(ServerAddress(server), true);
    // The server must have dropped the first player before the second joins, or index 0 would
    // still be taken.
    ASSERT_TRUE(UpdateUntil([&] { return server.GetConnectionCount() == 0; }));

    // The next player gets init index 0 again, and with it the initial state before any update.
    NetworkPeer& second = JoinScriptedPeer(server);
    // The player number moves on to 2 while the init index returns to 0. A mark left from the
    // first player would have the server send a plain update, which a client ignores as long as it
    // has no initial state.
    ASSERT_EQ(server.GetPlayerEntry(2)->initIndex, 0);
    // The move makes sure there is a change to send, so a wrong plain update would really show up
    // as the first packet.
    TransformOf(view).SetLocalPosition(Vector3f(0, 3, 0));
    ASSERT_TRUE(UpdateUntil([&] { return StatePackets(second, view.GetViewID()).size() >= 1; }));
    EXPECT_EQ(StatePackets(second, view.GetViewID())[0].id, kStateUpdateInitial);
}

TEST_F(NetworkViewTest, AnUnsupportedObservedComponentSendsOnlyTheInitialHeader)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    NetworkView& view = MakeView(server, server.GetViewIDAllocator().AllocateViewID());
    // The view now observes a component for which there is no serializer, in place of its
    // transform.
    view.SetObserved(&m_Listener->GetComponentAtIndex(1));  // its Animator
    NetworkPeer& peer = JoinScriptedPeer(server);
    ASSERT_TRUE(UpdateUntil([&] { return !StatePackets(peer, view.GetViewID()).empty(); }));
    UpdateFor(0.05);
    const std::vector<StatePacket> packets = StatePackets(peer, view.GetViewID());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].id, kStateUpdateInitial);
    // Dividing by 8 lets through up to seven bits of padding at the end of the last byte; a whole
    // byte of state would fail.
    EXPECT_EQ(packets[0].state.GetNumberOfUnreadBits() / 8, 0u) << "the header only";
    EXPECT_TRUE(log.Contains("Network View synchronization of  Animator is not supported. Pack the state manually from a script."));
}

TEST_F(NetworkViewTest, AServerAppliesStateOnlyFromTheViewsOwner)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    NetworkPeer& peer = JoinScriptedPeer(server);
    std::vector<uint8_t> init;
    ASSERT_TRUE(PeerGot(peer, kClientInit, &init));
    // 25 bytes are the message ID, five 32-bit values and the first batch number. Checking the
    // size first keeps the indexing below within the data.
    ASSERT_GE(init.size(), 25u);
    // The number is sent with its highest byte first. Bytes 0, 0, 0, 1 give batch 1, and the
    // identifier below becomes 1 * 50 + 1 = 51.
    const uint32_t batch = uint32_t(init[21]) << 24 | uint32_t(init[22]) << 16 | uint32_t(init[23]) << 8 | init[24];
    const NetworkViewID clientOwned = NetworkViewID::AllocatedID(batch * 50 + 1);
    NetworkView& own = MakeView(server, server.GetViewIDAllocator().AllocateViewID());
    // The server tells the owner from the batch the number falls in, so a view it makes itself
    // belongs to the client when it carries that client's number.
    NetworkView& theirs = MakeView(server, clientOwned);
    EXPECT_TRUE(theirs.GetOwnerAddress() == server.GetPlayerAddress(1));

    Vorna::GameObject& senderObject = CreateGameObject("Sender", {"Transform"});
    m_Objects.push_back(senderObject.GetInstanceID());
    Transform& sender = *senderObject.QueryComponent<Transform>();
    sender.SetLocalPosition(Vector3f(5, 5, 5));
    // Each view has its own delta history and so needs its own record, empty at the start as an
    // initial state requires.
    StateRecord forgedRecord, record;
    // The packet for the server's view goes first on the same ordered channel. Once the second
    // packet has moved the client's view, the first has been dealt with too, and checking the
    // unmoved view needs no further wait.
    ASSERT_TRUE(peer.Send(StatePacketOf(kStateUpdateInitial, own.GetViewID(), sender, forgedRecord), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                          ServerAddress(server), false));
    ASSERT_TRUE(peer.Send(StatePacketOf(kStateUpdateInitial, clientOwned, sender, record), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                          ServerAddress(server), false));
    ASSERT_TRUE(UpdateUntil([&] { return Near(TransformOf(theirs).GetLocalPosition(), Vector3f(5, 5, 5)); }));
    EXPECT_TRUE(Near(TransformOf(own).GetLocalPosition(), Vector3f(0, 0, 0)));
    EXPECT_TRUE(log.Contains(("State update for view ID " + std::string(own.GetViewID().ToString().c_str()) +
                              " from player 1 ignored: the view belongs to player 0.").c_str()));
    // A delta update after the initial state applies; the owner gets no echo of its own view.
    sender.SetLocalPosition(Vector3f(5, 6, 5));
    // The record now holds (5, 5, 5) from the initial packet, so this one carries the change in y
    // alone. The server can read it only because it kept the same base.
    ASSERT_TRUE(peer.Send(StatePacketOf(kStateUpdate, clientOwned, sender, record), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                          ServerAddress(server), false));
    ASSERT_TRUE(UpdateUntil([&] { return Near(TransformOf(theirs).GetLocalPosition(), Vector3f(5, 6, 5)); }));
    EXPECT_TRUE(StatePackets(peer, clientOwned).empty());
}

TEST_F(NetworkViewTest, AClientChecksTheSenderAndTheInitialState)
{
    LogCapture log;
    // A scripted server: accepts the client's connection and answers its 131 with a 129.
    NetworkPeer& fakeServer = MakePeer(4);
    NetworkManager& client = Make();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &client);
    // The handshake is the one in ConnectToFakeServer, written out. The values below give the
    // client one batch, number 1, hence the identifiers 50 to 99.
    ASSERT_EQ(client.Connect("127.0.0.1", fakeServer.GetInternalID().port, 0, ""), 0);
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(fakeServer, kServerInit); }));
    SystemAddress clientAddress;
    PeerGot(fakeServer, kServerInit, nullptr, &clientAddress);
    BitStream init;
    init.WriteUInt8(kClientInit);
    for (int32_t v : {1, 0, 1, 50, 1, 1})
        init.WriteInt32(v);
    ASSERT_TRUE(fakeServer.Send(init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return client.IsClient(); }));

    // Number 7 is in batch 0, which the client was not given, so it treats the view as belonging
    // to the server.
    NetworkView& view = MakeView(client, NetworkViewID::AllocatedID(7));
    Vorna::GameObject& senderObject = CreateGameObject("Sender", {"Transform"});
    m_Objects.push_back(senderObject.GetInstanceID());
    Transform& sender = *senderObject.QueryComponent<Transform>();
    sender.SetLocalPosition(Vector3f(3, 0, 0));
    StateRecord unused, record;
    // This packet is going to be ignored, so it uses up a record of its own. Written with the
    // other one, it would leave the sender assuming a base the client does not have, and the
    // initial state below would not be complete.
    ASSERT_TRUE(fakeServer.Send(StatePacketOf(kStateUpdate, view.GetViewID(), sender, unused), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                clientAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("no initial state has ever been sent"); }));
    EXPECT_TRUE(log.Contains("Received state update for view ID AllocatedID: 7 but no initial state has ever been sent. Ignoring message."));
    EXPECT_TRUE(Near(TransformOf(view).GetLocalPosition(), Vector3f(0, 0, 0)));

    // The same position again, now as an initial state, is accepted. This shows that the message
    // kind, not the content, was the reason for turning down the first packet.
    ASSERT_TRUE(fakeServer.Send(StatePacketOf(kStateUpdateInitial, view.GetViewID(), sender, record), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                clientAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return Near(TransformOf(view).GetLocalPosition(), Vector3f(3, 0, 0)); }));

    // A view this client owns is never updated from outside.
    NetworkView& own = MakeView(client, NetworkViewID::AllocatedID(51));
    EXPECT_TRUE(own.GetOwnerAddress() == client.GetOwnAddress());
    StateRecord ownRecord;
    ASSERT_TRUE(fakeServer.Send(StatePacketOf(kStateUpdateInitial, own.GetViewID(), sender, ownRecord), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                clientAddress, false));
    // An ignored packet changes nothing that could be polled, so the log line marks the moment it
    // was handled.
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("State update for an object this players owns has been received. Packet was ignored."); }));
    EXPECT_TRUE(Near(TransformOf(own).GetLocalPosition(), Vector3f(0, 0, 0)));
}

// The RPC handler is a plain function without a context argument, so its results go into a global.
// Whoever uses it has to clear the list first.
std::vector<NetworkViewID> s_DestroyCalls;
void RecordDestroyCall(RPCParameters* parameters)
{
    // The bit count is rounded up to whole bytes: 16 bits give 2, 17 would give 3.
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    NetworkViewID id;
    if (id.Read(stream))
        s_DestroyCalls.push_back(id);
}

// A prefab with three network views: on its root, on a child and on a grandchild. Like a prefab
// asset it is active, so its clones are.
struct ThreeViewPrefab
{
    Vorna::GameObject* root;
    // The call names the prefab by this key alone, and each manager finds the object through its
    // own map.
    GUID guid{{1, 2, 3, 4}};
};

class NetworkInstantiationTest : public NetworkViewTest
{
protected:
    ThreeViewPrefab MakePrefab(std::initializer_list<NetworkManager*> managers)
    {
        ThreeViewPrefab prefab;
        Vorna::GameObject& root = CreateGameObject("Prefab", {"Transform", "NetworkView"});
        Vorna::GameObject& child = CreateGameObject("Child", {"Transform", "NetworkView"});
        Vorna::GameObject& grandchild = CreateGameObject("Grandchild", {"Transform", "NetworkView"});
        // The three objects form a chain rather than two siblings, so the walk in ViewsOf has one
        // possible order: root, child, grandchild.
        child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
        grandchild.QueryComponent<Transform>()->SetParent(child.QueryComponent<Transform>());
        // Listed from the leaf up, because TearDown destroys in this order and a child then goes
        // before its parent.
        for (Vorna::GameObject* go : {&grandchild, &child, &root})
            m_Objects.push_back(go->GetInstanceID());
        prefab.root = &root;
        NetworkManager::AssetToPrefab map;
        map[prefab.guid] = &root;
        // A manager left out of the list has no entry for the key, so every manager that is to
        // make or accept a clone must be named.
        for (NetworkManager* manager : managers)
            manager->SetAssetToPrefab(map);
        return prefab;
    }
    // The views of a clone's hierarchy in walk order.
    static std::vector<NetworkView*> ViewsOf(Vorna::GameObject& go)
    {
        std::vector<NetworkView*> views;
        // A lambda has no name to call itself by, so it goes through a std::function. The parent's
        // view is added before its children are visited, which puts the root's view at index 0.
        std::function<void(Transform&)> walk = [&](Transform& t) {
            if (NetworkView* view = t.GetGameObject().QueryComponent<NetworkView>())
                views.push_back(view);
            for (int i = 0; i < t.GetChildrenCount(); ++i)
                walk(t.GetChild(i));
        };
        walk(*go.QueryComponent<Transform>());
        return views;
    }
    Vorna::GameObject& Keep(Object* instantiated)
    {
        EXPECT_TRUE(instantiated != nullptr);
        // Instantiate answers with the kind of object it was given. For a component the clone to
        // be cleaned up is the whole game object it sits on.
        Vorna::GameObject& go = instantiated->IsDerivedFrom(CLASS_GameObject) ? static_cast<Vorna::GameObject&>(*instantiated)
                                                                            : static_cast<Vorna::Component*>(instantiated)->GetGameObject();
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    // An RPC as a scripted peer sends it to the server.
    void SendRPC(NetworkPeer& peer, NetworkManager& server, const char* name, const BitStream& parameters)
    {
        const uint64_t now = NetworkPeer::GetTime();
        // Ordered delivery on one channel is what lets tests send a refused call and then an
        // accepted one, and conclude from the effect of the second that the first has been
        // handled.
        EXPECT_TRUE(peer.RPC(name, &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, ServerAddress(server), false, &now));
    }
    // A server, a client manager and a scripted peer joined to it, and the prefab on both managers.
    struct ServerClientAndPeer
    {
        NetworkManager& server;
        NetworkManager& client;
        ThreeViewPrefab prefab;
        NetworkPeer& peer;
        int peerPlayer;
    };
    ServerClientAndPeer MakeServerClientAndPeer()
    {
        NetworkManager& server = MakeServer();
        // The client joins before the peer and so becomes player 1, which the batch test relies
        // on.
        NetworkManager& client = JoinClient(server);
        const ThreeViewPrefab prefab = MakePrefab({&server, &client});
        NetworkPeer& peer = JoinScriptedPeer(server);
        // The peer joined last, so it is the final entry of the player table, and its number is
        // looked up from the address there.
        return {server, client, prefab, peer, server.FindPlayerByAddress(server.GetPlayerTable().back().playerAddress)};
    }
    // The same RPC count times, the managers updated every 500 sends.
    void Flood(NetworkPeer& peer, NetworkManager& server, const char* name, const BitStream& parameters, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            SendRPC(peer, server, name, parameters);
            // The condition is true at once, so this is a brief turn for the managers and not a
            // wait. It comes after calls 500, 1000 and so on, which keeps the queue from growing
            // to the full count.
            if (i % 500 == 499)
                UpdateUntil([] { return true; });
        }
    }
    // The first three identifiers of the first batch in the scripted peer's player init (none
    // when it has not arrived).
    std::vector<NetworkViewID> FirstIDsOfOwnBatch(NetworkPeer& peer)
    {
        std::vector<uint8_t> init;
        // An empty result stands for a missing or short message, so callers check for three
        // entries before they index.
        if (!PeerGot(peer, kClientInit, &init) || init.size() < 25)
            return {};
        // As elsewhere, the batch number is in bytes 21 to 24, highest first. Batch 2 would give
        // 100, 101 and 102.
        const uint32_t batch = uint32_t(init[21]) << 24 | uint32_t(init[22]) << 16 | uint32_t(init[23]) << 8 | init[24];
        return {NetworkViewID::AllocatedID(batch * 50), NetworkViewID::AllocatedID(batch * 50 + 1),
                NetworkViewID::AllocatedID(batch * 50 + 2)};
    }
    static int CountViews(NetworkManager& manager)
    {
        // The total can include the views of the prefab itself, which join whatever manager is in
        // the slot when they are made. Tests therefore compare it with a count taken beforehand.
        int count = 0;
        for (ListNode* node = manager.GetAllNetworkViews().front(); node != manager.GetAllNetworkViews().end(); node = node->GetNext())
            ++count;
        return count;
    }
    static BitStream InstantiateCall(int32_t group, const GUID& guid, const std::vector<NetworkViewID>& ids, int32_t claimedCount)
    {
        BitStream stream;
        BitStreamPacker packer(stream, false);
        packer.Serialize(group);
        // Serialize takes its argument by reference, as the same call serves reading, so the
        // constant key is copied first.
        GUID g = guid;
        for (uint32_t& word : g.data)
            packer.Serialize(word);
        uint8_t index = 255;
        packer.Serialize(index);
        Vector3f position(0, 0, 0);
        Quaternionf rotation = Quaternionf::identity();
        packer.Serialize(position, -1.0f);
        packer.Serialize(rotation, -1.0f);
        // The count is passed apart from the list so that a test can claim more or fewer
        // identifiers than really follow.
        packer.Serialize(claimedCount);
        for (NetworkViewID id : ids)
            packer.Serialize(id);
        return stream;
    }
};

TEST_F(NetworkInstantiationTest, APrefabGetsTheSameViewIDsOnEveryPeer)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    NetworkManager& client = JoinClient(server);
    NetworkManager& other = JoinClient(server);
    const ThreeViewPrefab prefab = MakePrefab({&server, &client, &other});

    // JoinClient has run updates and left some manager in the slot. The clone's views would join
    // that one if the client were not put back first.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &client);
    Vorna::GameObject& local = Keep(client.Instantiate(*prefab.root, Vector3f(1, 2, 3), Quaternionf::identity(), 0));
    const std::vector<NetworkView*> localViews = ViewsOf(local);
    ASSERT_EQ(localViews.size(), 3u);
    EXPECT_TRUE(FindView(client, localViews[0]->GetViewID()) == localViews[0]) << "the clone is active";
    for (NetworkView* view : localViews)
    {
        EXPECT_EQ(client.GetViewIDAllocator().FindOwner(view->GetViewID()), 1) << "from the client's own batches";
        EXPECT_TRUE(view->GetOwnerAddress() == client.GetOwnAddress());
    }
    // The server and the other client make their clones with the same identifiers, in order.
    for (NetworkManager* peer : {&server, &other})
    {
        // The wait is for the grandchild's view, the last in the walk. The loop then checks the
        // other two without waiting, since one call makes the whole hierarchy.
        ASSERT_TRUE(UpdateUntil([&] { return FindView(*peer, localViews[2]->GetViewID()) != nullptr; }));
        for (size_t i = 0; i < 3; ++i)
            ASSERT_TRUE(FindView(*peer, localViews[i]->GetViewID()) != nullptr) << i;
        // Finding the clone's root through the first identifier also proves the order: had the
        // numbers been given out differently, this would be a child with another name.
        Vorna::GameObject& remote = FindView(*peer, localViews[0]->GetViewID())->GetGameObject();
        // The test did not make this object itself, so it has to note it for TearDown.
        m_Objects.push_back(remote.GetInstanceID());
        EXPECT_STREQ(remote.GetName(), "Prefab(Clone)");
        EXPECT_TRUE(Near(remote.QueryComponent<Transform>()->GetPosition(), Vector3f(1, 2, 3)));
    }
    EXPECT_TRUE(FindView(server, localViews[0]->GetViewID())->GetOwnerAddress() == server.GetPlayerAddress(1));
    EXPECT_EQ(server.GetRPCBuffer().size(), 1u) << "buffered for later clients";

    // Through its second component, the caller gets that component of its clone.
    Object* component = client.Instantiate(prefab.root->GetComponentAtIndex(1), Vector3f(0, 0, 0), Quaternionf::identity(), 0);
    Keep(component);
    EXPECT_EQ(component->GetClassID(), int(CLASS_NetworkView));

    // Destroying one of the client's views destroys it everywhere.
    const NetworkViewID gone = localViews[0]->GetViewID();
    client.DestroyDelayed(gone);
    // The view leaves the manager's lists at once, while its game object remains until the delayed
    // calls run below.
    EXPECT_TRUE(FindView(client, gone) == nullptr);
    ASSERT_TRUE(UpdateUntil([&] { return FindView(server, gone) == nullptr && FindView(other, gone) == nullptr; }));
    // The ID is read now because the reference is no longer valid after the destruction.
    const int cloneID = local.GetInstanceID();
    RunDelayedCalls();
    EXPECT_TRUE(Object::IDToPointer(cloneID) == nullptr);
    EXPECT_FALSE(log.Contains("refused"));
}

TEST_F(NetworkInstantiationTest, AServerRefusesForeignIdentifiersAndForeignDestroys)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    const ThreeViewPrefab prefab = MakePrefab({&server});
    NetworkPeer& peer = JoinScriptedPeer(server);
    std::vector<uint8_t> init;
    ASSERT_TRUE(PeerGot(peer, kClientInit, &init));
    const uint32_t batch = uint32_t(init[21]) << 24 | uint32_t(init[22]) << 16 | uint32_t(init[23]) << 8 | init[24];
    const NetworkViewID own[3] = {NetworkViewID::AllocatedID(batch * 50), NetworkViewID::AllocatedID(batch * 50 + 1),
                                  NetworkViewID::AllocatedID(batch * 50 + 2)};
    // Number 5 falls in batch 0, the server's own.
    const NetworkViewID servers = NetworkViewID::AllocatedID(5);

    struct Case
    {
        const char* name;
        std::vector<NetworkViewID> ids;
        int32_t claimed;
        bool made;
    };
    // Order matters here: the last case repeats the identifiers of the one before it, and is
    // refused just because that one made its views. All other refused cases come earlier, while
    // the numbers are still free.
    const Case cases[] = {
        {"identifiers of the server's batch", {servers, own[1], own[2]}, 3, false},
        {"a count beyond the packet", {own[0]}, 1 << 30, false},
        {"a negative count", {}, -1, false},
        {"no identifiers", {}, 0, false},
        {"fewer identifiers than views", {own[0], own[1]}, 2, false},
        {"an identifier twice", {own[0], own[1], own[1]}, 3, false},
        {"its own identifiers", {own[0], own[1], own[2]}, 3, true},
        {"identifiers already in use", {own[0], own[1], own[2]}, 3, false},
    };
    int refused = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both counts are taken before the call goes out, so that each case is measured by its own
        // effect.
        const size_t buffered = server.GetRPCBuffer().size();
        const int views = CountViews(server);
        SendRPC(peer, server, "__RPCNetworkInstantiate", InstantiateCall(0, prefab.guid, c.ids, c.claimed));
        // The server's counter runs on over all cases, so the expected value does too; it ends at
        // 7, for the 7 refused cases out of 8.
        refused += c.made ? 0 : 1;
        // A call that makes views is awaited through its first view, a refused one through the
        // counter. Either way the checks below run after the server has handled the call.
        ASSERT_TRUE(UpdateUntil([&] {
            return c.made ? FindView(server, own[0]) != nullptr : server.GetPlayerEntry(1)->refusedInstantiations == refused;
        }));
        EXPECT_EQ(CountViews(server), views + (c.made ? 3 : 0));
        EXPECT_EQ(server.GetRPCBuffer().size(), buffered + (c.made ? 1 : 0)) << "refused calls are neither made nor relayed";
    }
    // Only the first refusal is logged.
    EXPECT_TRUE(log.Contains("Network.Instantiate from player 1 refused: its view IDs are not from its own batches."));
    // Malformed calls come second and third in the table. That their reason is absent shows that
    // later refusals were counted without a message.
    EXPECT_FALSE(log.Contains("refused: the instantiation message is malformed"));
    m_Objects.push_back(FindView(server, own[0])->GetGameObject().GetInstanceID());

    // Destroy: a view of the server's is refused; the client's own goes.
    NetworkView& serverView = MakeView(server, servers);
    BitStream destroyServers, destroyOwn;
    servers.Write(destroyServers);
    own[1].Write(destroyOwn);
    // The refused call goes first, so when the child's view has gone the server has already
    // decided about its own view, and it can be checked straight away.
    SendRPC(peer, server, "__RPCNetworkDestroy", destroyServers);
    SendRPC(peer, server, "__RPCNetworkDestroy", destroyOwn);
    ASSERT_TRUE(UpdateUntil([&] { return FindView(server, own[1]) == nullptr; }));
    EXPECT_TRUE(FindView(server, servers) == &serverView);
    EXPECT_TRUE(log.Contains("Network.Destroy of view ID 'AllocatedID: 5' from player 1 refused: the view belongs to player 0."));
}

// A flood of calls without view IDs makes nothing, logs once, and a real client still instantiates.
TEST_F(NetworkInstantiationTest, AFloodOfCallsWithoutViewIDsMakesNothing)
{
    LogCapture log;
    const ServerClientAndPeer scene = MakeServerClientAndPeer();
    NetworkManager &server = scene.server, &client = scene.client;
    const ThreeViewPrefab& prefab = scene.prefab;
    const int views = CountViews(server), player = scene.peerPlayer;
    const int kCalls = 10000;
    Flood(scene.peer, server, "__RPCNetworkInstantiate", InstantiateCall(0, prefab.guid, {}, 0), kCalls);
    // The exact total shows that every call was received and refused, so the unchanged view count
    // is not due to calls still on their way.
    ASSERT_TRUE(UpdateUntil([&] { return server.GetPlayerEntry(player)->refusedInstantiations == kCalls; }));
    EXPECT_EQ(CountViews(server), views);
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    const std::string text = log.Text();
    const std::string refusal = "refused: it does not carry one view ID for each network view of its prefab.";
    ASSERT_NE(text.find(refusal), std::string::npos) << text;
    // Searching again from one character after the first hit finds a second message if there is
    // one.
    EXPECT_EQ(text.find(refusal, text.find(refusal) + 1), std::string::npos) << "logged once";

    // Besides setting the slot after the updates, this begins the other half of the test: refusals
    // counted against one player must not hinder another.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &client);
    Vorna::GameObject& local = Keep(client.Instantiate(*prefab.root, Vector3f(1, 2, 3), Quaternionf::identity(), 0));
    const NetworkViewID id = ViewsOf(local)[0]->GetViewID();
    ASSERT_TRUE(UpdateUntil([&] { return FindView(server, id) != nullptr; }));
    m_Objects.push_back(FindView(server, id)->GetGameObject().GetInstanceID());
    EXPECT_EQ(server.GetRPCBuffer().size(), 1u);
}

// A peer that asks for batch after batch gets only a few that none of its views uses (what a new
// client gets and two more), logged once; a client that instantiates gets new batches as it uses
// them, far beyond that.
TEST_F(NetworkInstantiationTest, BatchRequestsAreBoundedByTheBatchesInUse)
{
    LogCapture log;
    const ServerClientAndPeer scene = MakeServerClientAndPeer();
    NetworkManager &server = scene.server, &client = scene.client;
    const int player = scene.peerPlayer;
    const int kRequests = 10000;
    Flood(scene.peer, server, "__RPCRequestViewIDBatch", BitStream(), kRequests);
    // The player-init message gave 2 batches (minimum 100); 2 more are handed out.
    ASSERT_TRUE(UpdateUntil([&] { return server.GetPlayerEntry(player)->refusedBatchRequests == kRequests - 2; }));
    // The peer has made no views, so all four batches count as unused.
    EXPECT_EQ(server.GetViewIDAllocator().CountUnusedBatches(player), 4);
    const std::string refusal = "Refused a view ID batch to player " + std::to_string(player) + ": it holds 4 batches";
    const std::string text = log.Text();
    ASSERT_NE(text.find(refusal), std::string::npos) << text;
    EXPECT_EQ(text.find(refusal, text.find(refusal) + 1), std::string::npos) << "logged once";

    // 100 instantiations of three views each: 300 identifiers, six batches.
    std::vector<NetworkViewID> ids;
    for (int i = 0; i < 100; ++i)
    {
        // The wait at the end of the previous round has changed the slot, so it is set anew in
        // every round.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &client);
        Object* clone = client.Instantiate(*scene.prefab.root, Vector3f(float(i), 0, 0), Quaternionf::identity(), 0);
        ASSERT_NE(clone, nullptr) << "instantiation " << i;
        ids.push_back(ViewsOf(Keep(clone))[0]->GetViewID());
        // A frame or more: the batches asked for arrive before the next call.
        ASSERT_TRUE(UpdateUntil([&] { return client.GetViewIDAllocator().GetPendingRequests() == 0; }));
    }
    for (const NetworkViewID& id : ids)
    {
        ASSERT_TRUE(UpdateUntil([&] { return FindView(server, id) != nullptr; })) << id.ToString().c_str();
        m_Objects.push_back(FindView(server, id)->GetGameObject().GetInstanceID());
    }
    // Player 1 is the client. Its batches contain numbers that views are using, so they do not
    // count towards the limit, however many it has had.
    EXPECT_EQ(server.GetPlayerEntry(1)->refusedBatchRequests, 0);
}

// A prefab map entry naming an object of another class (a component) is no prefab: a client's
// call for it is refused, and the server's own instantiation refuses it without a fault.
TEST_F(NetworkInstantiationTest, APrefabEntryOfAnotherClassIsNoPrefab)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    const ThreeViewPrefab prefab = MakePrefab({&server});
    NetworkManager::AssetToPrefab map;
    // The reference is typed as a game object but built from the instance ID of a transform, so
    // the mismatch shows up only when it is resolved.
    map[prefab.guid] = PPtr<Vorna::GameObject>(prefab.root->QueryComponent<Transform>()->GetInstanceID());
    // This replaces the proper map which MakePrefab has just set.
    server.SetAssetToPrefab(map);
    NetworkPeer& peer = JoinScriptedPeer(server);
    const std::vector<NetworkViewID> ids = FirstIDsOfOwnBatch(peer);
    ASSERT_EQ(ids.size(), 3u);
    const int views = CountViews(server);
    // The identifiers are the peer's own, unused and three in number, so the prefab is the one
    // thing left to refuse.
    SendRPC(peer, server, "__RPCNetworkInstantiate", InstantiateCall(0, prefab.guid, ids, 3));
    ASSERT_TRUE(UpdateUntil([&] { return server.GetPlayerEntry(1)->refusedInstantiations == 1; }));
    EXPECT_TRUE(log.Contains("refused: its prefab is not one that may be instantiated.")) << log.Text();
    EXPECT_TRUE(log.Contains("A reference to a GameObject is expected")) << log.Text();
    BitStream own = InstantiateCall(0, prefab.guid, {}, 0);
    // The server's own address takes the call past the checks for remote players and straight to
    // the lookup of the prefab, which must return null instead of treating the transform as a game
    // object.
    EXPECT_EQ(nullptr, server.NetworkInstantiateImpl(own, server.GetOwnAddress(), 0));
    EXPECT_TRUE(log.Contains("Network.Instantiate sent component but found asset is not a prefab."));
    EXPECT_EQ(CountViews(server), views);
}

TEST_F(NetworkInstantiationTest, BatchesForClients)
{
    LogCapture log;
    // The player-init message carries (minimum - 1) / 50 + 1 batches.
    NetworkManager& server = MakeServer();
    for (const int minimum : {100, 101})
    {
        // The minimum is read when a player joins, so it has to be set before the peer is made.
        server.SetMinimumAllocatableViewIDs(minimum);
        NetworkPeer& peer = JoinScriptedPeer(server);
        std::vector<uint8_t> init;
        ASSERT_TRUE(PeerGot(peer, kClientInit, &init));
        // Byte 20 is the lowest byte of the batch count. For 100 it is 99 / 50 + 1 = 2, for 101 it
        // is 100 / 50 + 1 = 3.
        EXPECT_EQ(init[20], minimum == 100 ? 2 : 3) << minimum;
    }
    // A peer that never announced itself gets no batch.
    NetworkPeer& stranger = MakePeer();
    ASSERT_TRUE(stranger.Connect("127.0.0.1", server.GetLocalPort(), "", 0));
    // The connection is accepted, but the stranger sends no kServerInit, so the server has an
    // address for it and no player.
    ASSERT_TRUE(UpdateUntil([&] { return PeerGot(stranger, ID_CONNECTION_REQUEST_ACCEPTED); }));
    SendRPC(stranger, server, "__RPCRequestViewIDBatch", BitStream());
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Failed to send RPC batch to because he is not in the player list!"); }));

    // A real client asks for a batch as soon as its free identifiers fall below the minimum.
    server.SetMinimumAllocatableViewIDs(100);
    NetworkManager& client = JoinClient(server);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &client);
    const NetworkViewID first = client.AllocateViewID();
    EXPECT_EQ(client.GetViewIDAllocator().GetPendingRequests(), 0) << "100 were free";
    // This call finds 99 free, one under the minimum, and so asks for (100 - 99 - 1) / 50 + 1 = 1
    // batch.
    client.AllocateViewID();
    EXPECT_EQ(client.GetViewIDAllocator().GetPendingRequests(), 1);
    ASSERT_TRUE(UpdateUntil([&] { return client.GetViewIDAllocator().GetPendingRequests() == 0; }));
    // 98 left of the first two batches and 50 of the new one, all the client's on the server.
    for (int i = 0; i < 148; ++i)
        EXPECT_EQ(server.GetViewIDAllocator().FindOwner(client.AllocateViewID()), client.GetPlayerID()) << i;
    EXPECT_FALSE(log.Contains("Failed to allocate view id"));
    EXPECT_EQ(server.GetViewIDAllocator().FindOwner(first), client.GetPlayerID());
}

TEST_F(NetworkInstantiationTest, AClientRunsOutAndDestroysOnlyItsOwn)
{
    LogCapture log;
    NetworkPeer& fakeServer = MakePeer(4);
    SystemAddress clientAddress;
    // The single batch gives 50 to 99, which is below the minimum from the start, so the client
    // asks for more at its first allocation.
    NetworkManager& client = ConnectToFakeServer(fakeServer, {1}, clientAddress);
    // 50 identifiers in hand, the requests for more never answered.
    for (int i = 0; i < 50; ++i)
        EXPECT_NE(client.AllocateViewID(), NetworkViewID::GetUnassignedViewID()) << i;
    EXPECT_GT(client.GetViewIDAllocator().GetPendingRequests(), 0);
    EXPECT_FALSE(log.Contains("Failed to allocate view id"));
    // The 51st call finds nothing left and gives the unassigned identifier along with the error,
    // where the 50 before it logged nothing.
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::GetUnassignedViewID());
    EXPECT_TRUE(log.Contains("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                             "increase the minimum client NetworkViewID count."));
    // An instantiation without identifiers makes no clone the server would never know.
    const ThreeViewPrefab prefab = MakePrefab({&client});
    EXPECT_EQ(nullptr, client.Instantiate(*prefab.root, Vector3f(0, 0, 0), Quaternionf::identity(), 0));
    // 60 lies in the client's batch 1 and 7 in batch 0, so the two views have different owners in
    // the eyes of the client.
    NetworkView& mine = MakeView(client, NetworkViewID::AllocatedID(60));
    NetworkView& servers = MakeView(client, NetworkViewID::AllocatedID(7));
    // Another player's number is turned down as a whole, with a message, before any view is
    // touched.
    client.DestroyPlayerObjects(0);
    EXPECT_TRUE(log.Contains("A client can only destroy his own player objects, 0 is a remote player"));
    EXPECT_TRUE(FindView(client, servers.GetViewID()) != nullptr);
    client.DestroyPlayerObjects(1);
    EXPECT_TRUE(FindView(client, mine.GetViewID()) == nullptr);
    EXPECT_TRUE(FindView(client, servers.GetViewID()) == &servers);
    // The server is told which view went.
    fakeServer.RegisterAsRemoteProcedureCall("__RPCNetworkDestroy", &RecordDestroyCall);
    ASSERT_TRUE(UpdateUntil([&] {
        // Each poll replays all the packets kept so far, so the list starts empty each time;
        // otherwise a single call would be counted once per poll.
        s_DestroyCalls.clear();
        for (const PeerPacket& p : m_PeerPackets)
            if (p.peer == &fakeServer)
                fakeServer.HandleRPCPacket(p.data.data(), p.data.size(), p.from);
        // Exactly one call, for 60, also shows that the server's view 7 was left out.
        return s_DestroyCalls.size() == 1 && s_DestroyCalls[0] == NetworkViewID::AllocatedID(60);
    }));
}

TEST_F(NetworkInstantiationTest, AnInstantiateInADisabledGroupIsNeitherMadeNorRelayed)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    server.SetDebugLevel(1);
    const ThreeViewPrefab prefab = MakePrefab({&server});
    NetworkPeer& peer = JoinScriptedPeer(server);
    const std::vector<NetworkViewID> ids = FirstIDsOfOwnBatch(peer);
    ASSERT_EQ(ids.size(), 3u);
    // Receiving is switched off for player 1 in group 3, and the call below names that group. Its
    // identifiers are in order, so the group is the only reason to ignore it.
    server.SetReceivingEnabled(1, 3, false);
    SendRPC(peer, server, "__RPCNetworkInstantiate", InstantiateCall(3, prefab.guid, ids, 3));
    // An ignored call leaves neither a view nor a buffer entry to wait for, so the log line marks
    // the moment it was handled.
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Network.Instantiate was ignored since the group of the network view is disabled."); }));
    EXPECT_TRUE(FindView(server, ids[0]) == nullptr);
    EXPECT_TRUE(server.GetRPCBuffer().empty());
}
}  // namespace NetworkManagerTests

namespace NetworkManagerTests
{
// A game object with a legacy animation of the clips "Walk" (keys at 0 and 2) and "Run".
struct AnimatedObject
{
    AnimatedObject()
    {
        go = &CreateGameObject("Animated", {"Transform"});
        animation = static_cast<Animation*>(Object::Produce(CLASS_Animation));
        animation->Reset();
        // Nothing may start playing by itself, as the test sets enabled, weight and time and
        // expects to read exactly those.
        animation->SetPlayAutomatically(false);
        go->AddComponentInternal(animation);
        for (const char* name : {"Walk", "Run"})
        {
            AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
            clip->SetName(name);
            clips.push_back(clip);
            FloatCurve record;
            record.attribute = "m_Value";
            record.classID = 114;
            record.curve.AddKey(KeyframeFloat(0.0f, 0.0f));
            // The last key at 2 makes the clip two seconds long, so the times of 1.25 and 1.255
            // used below lie inside it.
            record.curve.AddKey(KeyframeFloat(2.0f, 1.0f));
            clip->GetFloatCurves().push_back(record);
            // The curve was added through a reference, which the clip cannot notice, so it is told
            // before the animation takes it over.
            clip->NotifyModified();
            animation->AddClip(*clip);
        }
    }
    ~AnimatedObject()
    {
        // The object goes first because its animation still refers to the clips, which belong to
        // this struct and not to the component.
        DestroyObjectImmediate(go);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    AnimationState& State(int i) { return *animation->GetStateAtIndex(i); }

    Vorna::GameObject* go;
    Animation* animation;
    std::vector<AnimationClip*> clips;
};

TEST(NetworkStateSerializers, AnimationStatesTravelInOrderAndUnchangedOnesCostOneBitEach)
{
    AnimatedObject sender;
    AnimatedObject receiver;
    // Each added clip has given one state. The serialized form is a plain sequence of states, so
    // sender and receiver need the same number in the same order.
    ASSERT_EQ(sender.animation->GetStateCount(), 2);
    sender.State(0).SetEnabled(true);
    sender.State(0).SetWeight(0.5f);
    sender.State(0).SetTime(1.25f);
    sender.State(1).SetWeight(0.75f);

    // Plain: every value is written and read back onto the receiver's states.
    BitStream plain;
    BitStreamPacker writer(plain, false);
    EXPECT_TRUE(SerializeAnimation(*sender.animation, writer));
    // Per state there is one bit for enabled and 32 each for weight and time: 65 bits, so 130 for
    // the two.
    EXPECT_EQ(plain.GetNumberOfBitsUsed(), 2u * (1 + 32 + 32));
    // Writing and reading keep separate positions in the stream, so it can be read from the start
    // without a rewind.
    BitStreamPacker reader(plain, true);
    SerializeAnimation(*receiver.animation, reader);
    EXPECT_TRUE(reader.HasNoErrors());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(receiver.State(i).GetEnabled(), sender.State(i).GetEnabled()) << i;
        EXPECT_FLOAT_EQ(receiver.State(i).GetWeight(), sender.State(i).GetWeight()) << i;
        EXPECT_FLOAT_EQ(float(receiver.State(i).GetTime()), float(sender.State(i).GetTime())) << i;
    }

    // Delta against the first pass's record: the bools still take their bit, floats a flag.
    NetworkStateRecord first;
    BitStream firstPass;
    // Without a previous record nothing counts as unchanged, so this pass writes all values and
    // fills the first record as the base for the next pass.
    BitStreamPacker firstWriter(firstPass, &first, nullptr, 0, false);
    SerializeAnimation(*sender.animation, firstWriter);
    NetworkStateRecord second;
    BitStream secondPass;
    BitStreamPacker secondWriter(secondPass, &second, first.data(), int(first.size()), false);
    EXPECT_FALSE(SerializeAnimation(*sender.animation, secondWriter)) << "nothing changed";
    // Per state one bit for enabled and one unchanged flag for each of the two floats: 6 bits in
    // all instead of 130.
    EXPECT_EQ(secondPass.GetNumberOfBitsUsed(), 2u * 3);
    // A time change below the threshold of 0.01 is not sent either.
    sender.State(0).SetTime(1.255f);
    BitStream thirdPass;
    NetworkStateRecord third;
    // The base is the record of the pass that sent no values. It must still hold the complete
    // state, or the comparison here would find differences.
    BitStreamPacker thirdWriter(thirdPass, &third, second.data(), int(second.size()), false);
    EXPECT_FALSE(SerializeAnimation(*sender.animation, thirdWriter));
}
}  // namespace NetworkManagerTests
