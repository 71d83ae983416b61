// The network manager's frame with 64 connected idle players against servicing a raw ENet host
// with 64 idle connections, and one RPC broadcast to 32 players (until every player has it)
// against raw ENet sends of the same bytes to 32 peers; one tick of state updates of 500 moving
// transforms to 16 players, delta compressed and unreliable, against raw ENet sends of packets of
// the same sizes (the "bytes_per_tick" counters compare the two modes). All on loopback. The
// master-server interface building a host list from a 1000-row reply against a byte scan of the
// same packet.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/Peer/LightweightDatabase.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterNetworkBenchClasses()
{
    RegisterNetworkManagerClass();
    RegisterMasterServerInterfaceClass();
    RegisterNetworkViewClass();
}

// The object model with the networking classes, set up once per process.
void StartNetworkBenchEnvironment()
{
    static ObjectModelTestEnvironment environment(&RegisterNetworkBenchClasses);
    static bool started = false;
    if (!started)
        environment.SetUp();
    started = true;
}

// A server manager and players of the peer layer that announced themselves.
struct ManagerWorld
{
    NetworkManager* server = nullptr;
    std::vector<std::unique_ptr<NetworkPeer> > players;

    explicit ManagerWorld(int count)
    {
        StartNetworkBenchEnvironment();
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

// A master server's reply of 1000 hosts (two addresses each) as the packet arrives.
std::vector<uint8_t> HostListReply()
{
    DatabaseTable table;
    const DatabaseCellType types[13] = {kDatabaseStringCell,  kDatabaseNumericCell, kDatabaseNumericCell, kDatabaseStringCell,
                                        kDatabaseNumericCell, kDatabaseStringCell,  kDatabaseNumericCell, kDatabaseNumericCell,
                                        kDatabaseNumericCell, kDatabaseBinaryCell,  kDatabaseNumericCell, kDatabaseStringCell,
                                        kDatabaseStringCell};
    for (int i = 0; i < 13; ++i)
        table.columns.push_back({"column", types[i]});
    char addresses[32] = "10.0.0.1";
    std::strcpy(addresses + 16, "192.168.10.200");
    for (uint32_t r = 0; r < 1000; ++r)
    {
        DatabaseRow row;
        row.rowID = r;
        row.cells.resize(13);
        for (int i = 0; i < 13; ++i)
        {
            DatabaseCell& cell = row.cells[size_t(i)];
            cell.isEmpty = false;
            cell.number = double(r + i);
            if (types[i] == kDatabaseBinaryCell)
                cell.bytes.assign(addresses, 32);
            else if (types[i] == kDatabaseStringCell)
                cell.bytes = "host " + std::to_string(r);
        }
        row.cells[12].bytes = std::to_string(1000000007ull * r);
        table.rows.push_back(row);
    }
    BitStream stream;
    stream.WriteUInt8(ID_DATABASE_QUERY_REPLY);
    SerializeDatabaseTable(stream, table);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The master-server interface building its host list from the reply.
void BM_HostListReply1000Rows(benchmark::State& state)
{
    StartNetworkBenchEnvironment();
    MasterServerInterface* masterServer = CreateObjectFromCode<MasterServerInterface>();
    std::vector<uint8_t> bytes = HostListReply();
    Packet packet;
    packet.data = bytes.data();
    packet.length = uint32_t(bytes.size());
    for (auto _ : state)
    {
        masterServer->HandlePacket(packet);
        benchmark::DoNotOptimize(masterServer->GetRowIdentifier());
    }
    if (masterServer->GetHostList().size() != 1000)
        state.SkipWithError("the reply did not give 1000 hosts");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DestroySingleObject(masterServer);
}
BENCHMARK(BM_HostListReply1000Rows)->Unit(benchmark::kMicrosecond);

// The peer: one pass over the same packet's bytes, counting the NUL bytes.
void BM_ByteScanOfHostListReply(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = HostListReply();
    for (auto _ : state)
    {
        size_t zeros = 0;
        for (uint8_t byte : bytes)
            zeros += byte == 0 ? 1 : 0;
        benchmark::DoNotOptimize(zeros);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ByteScanOfHostListReply)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
