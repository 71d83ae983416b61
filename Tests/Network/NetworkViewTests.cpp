#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Network/NetworkManagerFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace NetworkManagerTests
{
typedef dynamic_array<uint8_t> StateRecord;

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
    }
    void TearDown() override
    {
        for (Vorna::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        NetworkManagerTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }
    void UpdateManager(NetworkManager& manager) override
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
        manager.NetworkUpdate();
    }
    NetworkManager& MakeServer()
    {
        NetworkManager& server = Make();
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &server);
        EXPECT_EQ(server.InitializeServer(4, 0, false), 0);
        server.SetSendRate(200.0f);
        return server;
    }
    // A game object with a view observing its transform, in the manager's lists.
    NetworkView& MakeView(NetworkManager& manager, NetworkViewID id, int synchronization = NetworkView::kReliableDeltaCompressed)
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, &manager);
        Vorna::GameObject& go = CreateGameObject("Networked", {"Transform", "NetworkView"});
        m_Objects.push_back(&go);
        NetworkView& view = *go.QueryComponent<NetworkView>();
        if (synchronization != view.GetStateSynchronization())
        {
            view.SetStateSynchronization(synchronization);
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
        std::vector<StatePacket> found;
        for (const PeerPacket& p : m_PeerPackets)
        {
            if (p.peer != &peer || p.data.size() < 10 || p.data[0] != ID_TIMESTAMP)
                continue;
            BitStream stream(p.data.data() + 10, p.data.size() - 10);
            NetworkViewID id;
            if ((p.data[9] == kStateUpdate || p.data[9] == kStateUpdateInitial) && id.Read(stream) && id == viewID)
                found.push_back({p.data[9], stream});
        }
        return found;
    }
    // Runs the updates for at least the given real time: a wait for something that must NOT happen.
    void UpdateFor(double seconds)
    {
        const double end = m_Time->GetRealtime() + seconds;
        UpdateUntil([&] { return m_Time->GetRealtime() > end; });
    }
    // A state packet as a peer sends it, against (and then replacing) the sender's record.
    static BitStream StatePacketOf(uint8_t id, NetworkViewID viewID, Transform& from, StateRecord& record)
    {
        BitStream stream;
        stream.WriteUInt8(ID_TIMESTAMP);
        stream.WriteUInt64(NetworkPeer::GetTime());
        stream.WriteUInt8(id);
        viewID.Write(stream);
        StateRecord next;
        BitStreamPacker packer(stream, &next, record.data(), int(record.size()), false);
        SerializeTransform(from, packer);
        record = next;
        return stream;
    }
    static bool Near(const Vector3f& a, const Vector3f& b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f; }

    TimeManager* m_Time = nullptr;
    std::vector<Vorna::GameObject*> m_Objects;
};

TEST_F(NetworkViewTest, GroupsScopeAndIdentifiers)
{
    LogCapture log;
    NetworkManager& manager = Make();
    NetworkView& view = MakeView(manager, NetworkViewID::AllocatedID(3));
    EXPECT_TRUE(view.GetObserved() == &TransformOf(view));
    view.SetObserved(nullptr);
    view.Reset();
    EXPECT_TRUE(view.GetObserved() == &TransformOf(view)) << "reset observes the transform";

    struct GroupCase
    {
        uint32_t group;
        uint32_t expected;
        bool error;
    };
    for (const GroupCase& c : {GroupCase{31, 31, false}, GroupCase{32, 31, true}, GroupCase{uint32_t(-1), 31, true}, GroupCase{0, 0, false}})
    {
        log.Clear();
        view.SetGroup(c.group);
        EXPECT_EQ(view.GetGroup(), c.expected) << c.group;
        EXPECT_EQ(log.Contains("Groups must be between 0 and 31."), c.error) << c.group;
    }

    EXPECT_FALSE(view.SetScope(4, false));
    EXPECT_TRUE(log.Contains("Player index 4 not found when setting scope in network view AllocatedID: 3"));
    // Out of scope beyond the set: it grows, the new bits clear.
    view.SetScopeByIndex(5, false);
    for (int i = 0; i <= 6; ++i)
        EXPECT_FALSE(view.GetScopeByIndex(i)) << i;
    view.SetScopeByIndex(2, true);
    EXPECT_TRUE(view.GetScopeByIndex(2));

    // Loaded from disk, a scene identifier takes the level prefix in force; made at run time,
    // a view keeps the identifier it is given.
    manager.SetLevelPrefix(3);
    view.SetViewID(NetworkViewID::SceneID(9));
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
    const NetworkViewID id = server.GetViewIDAllocator().AllocateViewID();
    NetworkView& source = MakeView(server, id);
    NetworkView& mirror = MakeView(client, id);
    EXPECT_TRUE(source.GetOwnerAddress() == server.GetOwnAddress());
    EXPECT_EQ(mirror.GetOwnerAddress().binaryAddress, 0u) << "a client does not own the server's view";

    for (const Vector3f& position : {Vector3f(1, 2, 3), Vector3f(-4, 0.5f, 8), Vector3f(-4, 0.25f, 8)})
    {
        TransformOf(source).SetLocalPosition(position);
        TransformOf(source).SetLocalEulerAngles(Vector3f(0, position.x * 10, 0));
        ASSERT_TRUE(UpdateUntil([&] { return Near(TransformOf(mirror).GetLocalPosition(), position); }));
        const Quaternionf a = TransformOf(source).GetLocalRotation(), b = TransformOf(mirror).GetLocalRotation();
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.w, b.w, 1e-3f);
    }
    EXPECT_TRUE(mirror.HasReceivedInitialState());
    EXPECT_FALSE(log.Contains("Packet was ignored"));
    EXPECT_FALSE(log.Contains("no initial state"));
}

TEST_F(NetworkViewTest, OneInitialStateThenOnlyChangesAndOnlyInScope)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    NetworkView& delta = MakeView(server, server.GetViewIDAllocator().AllocateViewID());
    NetworkView& unreliable = MakeView(server, server.GetViewIDAllocator().AllocateViewID(), NetworkView::kUnreliableBruteForce);
    TransformOf(delta).SetLocalPosition(Vector3f(1, 1, 1));
    NetworkPeer& peer = JoinScriptedPeer(server);

    ASSERT_TRUE(UpdateUntil([&] { return !StatePackets(peer, delta.GetViewID()).empty(); }));
    UpdateFor(0.1);
    std::vector<StatePacket> packets = StatePackets(peer, delta.GetViewID());
    ASSERT_EQ(packets.size(), 1u) << "nothing changed: nothing after the initial state";
    EXPECT_EQ(packets[0].id, kStateUpdateInitial);

    // The receiver's side of the delta stream, as a mirror transform.
    Vorna::GameObject& mirrorObject = CreateGameObject("Mirror", {"Transform"});
    m_Objects.push_back(&mirrorObject);
    Transform& mirror = *mirrorObject.QueryComponent<Transform>();
    StateRecord record;
    auto apply = [&](StatePacket& packet) {
        StateRecord next;
        BitStreamPacker reader(packet.state, &next, record.data(), int(record.size()), true);
        SerializeTransform(mirror, reader);
        EXPECT_TRUE(reader.HasNoErrors());
        record = next;
    };
    apply(packets[0]);
    EXPECT_TRUE(Near(mirror.GetLocalPosition(), Vector3f(1, 1, 1)));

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
    ASSERT_TRUE(delta.SetScope(1, true));
    ASSERT_TRUE(UpdateUntil([&] { return StatePackets(peer, delta.GetViewID()).size() == 3; }));
    packets = StatePackets(peer, delta.GetViewID());
    EXPECT_EQ(packets[2].id, kStateUpdate);
    apply(packets[2]);
    EXPECT_TRUE(Near(mirror.GetLocalPosition(), Vector3f(2, 7, 1)));
}

TEST_F(NetworkViewTest, AnUnsupportedObservedComponentSendsOnlyTheInitialHeader)
{
    LogCapture log;
    NetworkManager& server = MakeServer();
    NetworkView& view = MakeView(server, server.GetViewIDAllocator().AllocateViewID());
    view.SetObserved(&m_Listener->GetComponentAtIndex(1));  // its Animator
    NetworkPeer& peer = JoinScriptedPeer(server);
    ASSERT_TRUE(UpdateUntil([&] { return !StatePackets(peer, view.GetViewID()).empty(); }));
    UpdateFor(0.05);
    const std::vector<StatePacket> packets = StatePackets(peer, view.GetViewID());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].id, kStateUpdateInitial);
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
    ASSERT_GE(init.size(), 25u);
    const uint32_t batch = uint32_t(init[21]) << 24 | uint32_t(init[22]) << 16 | uint32_t(init[23]) << 8 | init[24];
    const NetworkViewID clientOwned = NetworkViewID::AllocatedID(batch * 50 + 1);
    NetworkView& own = MakeView(server, server.GetViewIDAllocator().AllocateViewID());
    NetworkView& theirs = MakeView(server, clientOwned);
    EXPECT_TRUE(theirs.GetOwnerAddress() == server.GetPlayerAddress(1));

    Vorna::GameObject& senderObject = CreateGameObject("Sender", {"Transform"});
    m_Objects.push_back(&senderObject);
    Transform& sender = *senderObject.QueryComponent<Transform>();
    sender.SetLocalPosition(Vector3f(5, 5, 5));
    StateRecord forgedRecord, record;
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

    NetworkView& view = MakeView(client, NetworkViewID::AllocatedID(7));
    Vorna::GameObject& senderObject = CreateGameObject("Sender", {"Transform"});
    m_Objects.push_back(&senderObject);
    Transform& sender = *senderObject.QueryComponent<Transform>();
    sender.SetLocalPosition(Vector3f(3, 0, 0));
    StateRecord unused, record;
    ASSERT_TRUE(fakeServer.Send(StatePacketOf(kStateUpdate, view.GetViewID(), sender, unused), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                clientAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("no initial state has ever been sent"); }));
    EXPECT_TRUE(log.Contains("Received state update for view ID AllocatedID: 7 but no initial state has ever been sent. Ignoring message."));
    EXPECT_TRUE(Near(TransformOf(view).GetLocalPosition(), Vector3f(0, 0, 0)));

    ASSERT_TRUE(fakeServer.Send(StatePacketOf(kStateUpdateInitial, view.GetViewID(), sender, record), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                clientAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return Near(TransformOf(view).GetLocalPosition(), Vector3f(3, 0, 0)); }));

    // A view this client owns is never updated from outside.
    NetworkView& own = MakeView(client, NetworkViewID::AllocatedID(51));
    EXPECT_TRUE(own.GetOwnerAddress() == client.GetOwnAddress());
    StateRecord ownRecord;
    ASSERT_TRUE(fakeServer.Send(StatePacketOf(kStateUpdateInitial, own.GetViewID(), sender, ownRecord), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                clientAddress, false));
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("State update for an object this players owns has been received. Packet was ignored."); }));
    EXPECT_TRUE(Near(TransformOf(own).GetLocalPosition(), Vector3f(0, 0, 0)));
}
}  // namespace NetworkManagerTests
