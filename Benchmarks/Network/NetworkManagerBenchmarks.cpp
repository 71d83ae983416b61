// The network manager's frame with 64 connected idle players against servicing a raw ENet host
// with 64 idle connections, and one RPC broadcast to 32 players (until every player has it)
// against raw ENet sends of the same bytes to 32 peers; one tick of state updates of 500 moving
// transforms to 16 players, delta compressed and unreliable, against raw ENet sends of packets of
// the same sizes (the "bytes_per_tick" counters compare the two modes). All on loopback.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <memory>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterNetworkBenchClasses()
{
    RegisterNetworkManagerClass();
    RegisterNetworkViewClass();
}

// A server manager and players of the peer layer that announced themselves.
struct ManagerWorld
{
    NetworkManager* server = nullptr;
    std::vector<std::unique_ptr<NetworkPeer> > players;

    explicit ManagerWorld(int count)
    {
        static ObjectModelTestEnvironment environment(&RegisterNetworkBenchClasses);
        static bool started = false;
        if (!started)
            environment.SetUp();
        started = true;
        server = CreateObjectFromCode<NetworkManager>();
        server->InitializeServer(count + 2, 0, false);
        const SystemAddress address("127.0.0.1", server->GetLocalPort());
        for (int i = 0; i < count; ++i)
        {
            players.emplace_back(new NetworkPeer);
            players.back()->Startup(2, 0);
            players.back()->Connect("127.0.0.1", address.port, "", 0);
        }
        std::vector<bool> announced(size_t(count), false);
        while (server->GetConnectionCount() < count)
        {
            server->NetworkUpdate();
            for (int i = 0; i < count; ++i)
                while (Packet* p = players[size_t(i)]->Receive())
                {
                    if (p->data[0] == ID_CONNECTION_REQUEST_ACCEPTED && !announced[size_t(i)])
                    {
                        BitStream init;
                        init.WriteUInt8(131);
                        init.WriteInt32(1);
                        players[size_t(i)]->Send(init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, address, false);
                        announced[size_t(i)] = true;
                    }
                    players[size_t(i)]->DeallocatePacket(p);
                }
        }
    }
    ~ManagerWorld()
    {
        server->Disconnect(0, true);
        DestroySingleObject(server);
    }
    // Drains every player; returns the number of packets whose first byte is id.
    int Drain(uint8_t id)
    {
        int count = 0;
        for (auto& player : players)
            while (Packet* p = player->Receive())
            {
                count += p->length > 9 && p->data[0] == ID_TIMESTAMP && p->data[9] == id ? 1 : 0;
                player->DeallocatePacket(p);
            }
        return count;
    }
};

// A raw ENet host with clients connected to it.
struct ENetStar
{
    ENetHost* server = nullptr;
    std::vector<ENetHost*> clients;
    std::vector<ENetPeer*> toClients;

    explicit ENetStar(int count)
    {
        enet_initialize();
        ENetAddress any;
        any.host = ENET_HOST_ANY;
        any.port = 0;
        server = enet_host_create(&any, size_t(count) + 2, 1, 0, 0);
        ENetAddress bound;
        enet_socket_get_address(server->socket, &bound);
        ENetAddress target;
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = bound.port;
        for (int i = 0; i < count; ++i)
        {
            clients.push_back(enet_host_create(&any, 1, 1, 0, 0));
            enet_host_connect(clients.back(), &target, 1, 0);
        }
        ENetEvent event;
        while (int(toClients.size()) < count)
        {
            for (ENetHost* client : clients)
                enet_host_service(client, &event, 0);
            while (enet_host_service(server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    toClients.push_back(event.peer);
        }
    }
    ~ENetStar()
    {
        for (ENetHost* client : clients)
            enet_host_destroy(client);
        enet_host_destroy(server);
    }
    int Drain()
    {
        int count = 0;
        ENetEvent event;
        for (ENetHost* client : clients)
            while (enet_host_service(client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    enet_packet_destroy(event.packet);
                    ++count;
                }
        return count;
    }
};

void BM_ManagerUpdateIdle64(benchmark::State& state)
{
    ManagerWorld world(64);
    int frames = 0;
    for (auto _ : state)
    {
        world.server->NetworkUpdate();
        if (++frames % 256 == 0)
            world.Drain(0);  // the players keep their connections alive
    }
}
BENCHMARK(BM_ManagerUpdateIdle64)->Unit(benchmark::kMicrosecond);

void BM_ENetServiceIdle64(benchmark::State& state)
{
    ENetStar star(64);
    ENetEvent event;
    int frames = 0;
    for (auto _ : state)
    {
        while (enet_host_service(star.server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        if (++frames % 256 == 0)
            star.Drain();
    }
}
BENCHMARK(BM_ENetServiceIdle64)->Unit(benchmark::kMicrosecond);

void BM_ManagerBroadcastRPC32(benchmark::State& state)
{
    ManagerWorld world(32);
    BitStream parameters;
    parameters.WriteInt32(42);
    const uint64_t now = NetworkPeer::GetTime();
    for (auto _ : state)
    {
        world.server->BroadcastRPC("Ping", &parameters, kUnassignedSystemAddress, &now, 0);
        world.server->NetworkUpdate();  // sends leave with the next receive
        int received = 0;
        while (received < 32)
            received += world.Drain(ID_RPC);
    }
}
BENCHMARK(BM_ManagerBroadcastRPC32)->Unit(benchmark::kMicrosecond);

void BM_ENetBroadcast32(benchmark::State& state)
{
    ENetStar star(32);
    // The bytes of a time-stamped RPC packet of the same call.
    uint8_t message[24] = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 0, ID_RPC};
    for (auto _ : state)
    {
        for (ENetPeer* peer : star.toClients)
            enet_peer_send(peer, 0, enet_packet_create(message, sizeof(message), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(star.server);
        int received = 0;
        while (received < 32)
            received += star.Drain();
        ENetEvent event;
        while (enet_host_service(star.server, &event, 0) > 0)
        {
        }
    }
}
BENCHMARK(BM_ENetBroadcast32)->Unit(benchmark::kMicrosecond);
// 500 views observing transforms on the server of 16 players; each tick moves every transform
// along x (rotation and scale stay) and sends the state of every view.
struct StateWorld
{
    ManagerWorld world{16};
    std::vector<Vorna::GameObject*> objects;
    std::vector<NetworkView*> views;
    float x = 0.0f;

    explicit StateWorld(int synchronization)
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, world.server);
        for (int i = 0; i < 500; ++i)
        {
            Vorna::GameObject& go = CreateGameObject("Moving", {"Transform", "NetworkView"});
            NetworkView& view = *go.QueryComponent<NetworkView>();
            view.SetStateSynchronization(synchronization);
            view.SetEnabled(false);
            view.SetEnabled(true);
            view.SetObserved(go.QueryComponent<Transform>());
            view.SetViewID(NetworkViewID::AllocatedID(uint32_t(i + 1)));
            objects.push_back(&go);
            views.push_back(&view);
        }
        Tick();  // the initial states
    }
    ~StateWorld()
    {
        for (Vorna::GameObject* go : objects)
            DestroyObjectImmediate(go);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    }
    void Tick()
    {
        x += 0.01f;
        for (Vorna::GameObject* go : objects)
            go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, 1.0f, 2.0f));
        for (NetworkView* view : views)
            view->SendState(kUnassignedSystemAddress, true);
        world.server->NetworkUpdate();  // sends leave with the next receive
        for (auto& player : world.players)
            while (Packet* p = player->Receive())
            {
                if (p->length > 9 && p->data[0] == ID_TIMESTAMP && p->data[9] == kStateUpdate)
                    received += double(p->length);
                player->DeallocatePacket(p);
            }
    }
    // The bytes of the state packets the players received so far, then zero.
    double TakeReceivedBytes()
    {
        const double bytes = received;
        received = 0.0;
        return bytes;
    }
    double received = 0.0;
};

void SendStateTicks(benchmark::State& state, int synchronization)
{
    StateWorld states(synchronization);
    states.TakeReceivedBytes();
    for (auto _ : state)
        states.Tick();
    // Delta packets carry the moved x and a flag per unchanged value; unreliable ones every value.
    state.counters["bytes_per_tick"] = states.TakeReceivedBytes() / double(state.iterations());
}

void BM_SendState500To16Delta(benchmark::State& state) { SendStateTicks(state, NetworkView::kReliableDeltaCompressed); }
BENCHMARK(BM_SendState500To16Delta)->Unit(benchmark::kMillisecond);

void BM_SendState500To16Unreliable(benchmark::State& state) { SendStateTicks(state, NetworkView::kUnreliableBruteForce); }
BENCHMARK(BM_SendState500To16Unreliable)->Unit(benchmark::kMillisecond);

// Raw sends of 500 packets per player of the given size and ENet flags.
void ENetStateTicks(benchmark::State& state, size_t size, uint32_t flags)
{
    ENetStar star(16);
    std::vector<uint8_t> message(size, 0);
    message[0] = ID_TIMESTAMP;
    message[9] = kStateUpdate;
    for (auto _ : state)
    {
        for (int view = 0; view < 500; ++view)
            for (ENetPeer* peer : star.toClients)
                enet_peer_send(peer, 0, enet_packet_create(message.data(), message.size(), flags));
        enet_host_flush(star.server);
        star.Drain();
        ENetEvent event;
        while (enet_host_service(star.server, &event, 0) > 0)
        {
        }
    }
    state.counters["bytes_per_tick"] = double(500 * 16 * size);
}

// A transform's full state packet: 10 header bytes, a 2-byte view ID and 10 floats, unreliable.
void BM_ENetSendState500To16(benchmark::State& state) { ENetStateTicks(state, 52, 0); }
BENCHMARK(BM_ENetSendState500To16)->Unit(benchmark::kMillisecond);

// The delta packet of a transform that moved along x (16 bytes), reliable.
void BM_ENetSendStateReliable500To16(benchmark::State& state) { ENetStateTicks(state, 16, ENET_PACKET_FLAG_RELIABLE); }
BENCHMARK(BM_ENetSendStateReliable500To16)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
