/*
 * Runs several managers and scripted peers inside one test and waits until their traffic has had
 * its effect. Objects from Make and MakePeer are kept in m_Managers and m_Peers, which is how
 * UpdateUntil reaches them and TearDown destroys them. A round of UpdateUntil updates the managers
 * first, then moves the peers' packets into m_PeerPackets, where PeerGot looks. Script messages of
 * all managers end in the one s_Messages, so Count cannot tell which manager raised one.
 */
#pragma once
// The fixture of the network manager's tests: managers and scripted peers on 127.0.0.1 (ports
// the OS picks), the script messages every game object received, and waits for events.
#include <gtest/gtest.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Utilities/PollUntil.h"

namespace NetworkManagerTests
{
struct ScriptMessage
{
    std::string name;
    int value;
};

inline std::vector<ScriptMessage> s_Messages;

// Name and value must both match: with players 1 and 2 joined, Count("OnPlayerConnected", 1) is 1,
// not 2.
inline int Count(const char* name, int value)
{
    int count = 0;
    for (const ScriptMessage& m : s_Messages)
        count += m.name == name && m.value == value ? 1 : 0;
    return count;
}

class NetworkManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Messages.clear();
        m_Listener = &CreateGameObject("Listener", {"Transform", "Animator"});
    }
    void TearDown() override
    {
        for (NetworkManager* manager : m_Managers)
            DestroySingleObject(manager);
        for (NetworkPeer* peer : m_Peers)
            delete peer;
        DestroyObjectImmediate(m_Listener);
        // Cleared once more after the destruction above, so nothing recorded during it stays
        // behind.
        s_Messages.clear();
    }

    NetworkManager& Make(int logLevel = 0)
    {
        NetworkManager* manager = CreateObjectFromCode<NetworkManager>();
        manager->SetDebugLevel(logLevel);
        m_Managers.push_back(manager);
        return *manager;
    }
    // A scripted peer of the test: sends what the test writes.
    NetworkPeer& MakePeer(unsigned maximumIncoming = 0)
    {
        NetworkPeer* peer = new NetworkPeer;
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(peer->Startup(4, 0));
        peer->SetMaximumIncomingConnections(maximumIncoming);
        m_Peers.push_back(peer);
        return *peer;
    }
    virtual void UpdateManager(NetworkManager& manager) { manager.NetworkUpdate(); }
    // Runs every manager's update (and drains the scripted peers into m_PeerPackets) until done.
    bool UpdateUntil(const std::function<bool()>& done)
    {
        return PollUntil(done, [this] {
            for (NetworkManager* manager : m_Managers)
                UpdateManager(*manager);
            for (NetworkPeer* peer : m_Peers)
                while (Packet* packet = peer->Receive())
                {
                    // Copied because the packet goes back to its peer right below. Entries stay
                    // until the test ends, so PeerGot also finds packets from earlier waits.
                    m_PeerPackets.push_back({peer, std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                             packet->systemAddress});
                    peer->DeallocatePacket(packet);
                }
            usleep(1000);
        });
    }
    // Gives the oldest matching packet, whose first byte is its id; data and from are left
    // untouched when nothing matches.
    bool PeerGot(NetworkPeer& peer, uint8_t id, std::vector<uint8_t>* data = nullptr, SystemAddress* from = nullptr)
    {
        for (const PeerPacket& p : m_PeerPackets)
            if (p.peer == &peer && !p.data.empty() && p.data[0] == id)
            {
                if (data != nullptr)
                    *data = p.data;
                if (from != nullptr)
                    *from = p.from;
                return true;
            }
        return false;
    }
    static SystemAddress ServerAddress(const NetworkManager& server) { return SystemAddress("127.0.0.1", server.GetLocalPort()); }
    // A client manager connected to the server (its 129 handled).
    NetworkManager& JoinClient(NetworkManager& server)
    {
        NetworkManager& client = Make();
        EXPECT_EQ(client.Connect("127.0.0.1", server.GetLocalPort(), 0, ""), 0);
        // Taken before the first update, so the wait is for one more player than now and the call
        // can be repeated on the same server.
        const int before = server.GetConnectionCount();
        EXPECT_TRUE(UpdateUntil([&] { return client.IsClient() && server.GetConnectionCount() == before + 1; }));
        return client;
    }
    // A scripted peer connected to the server and registered as a player through 131.
    NetworkPeer& JoinScriptedPeer(NetworkManager& server)
    {
        NetworkPeer& peer = MakePeer();
        EXPECT_TRUE(peer.Connect("127.0.0.1", server.GetLocalPort(), "", 0));
        // 131 needs an open connection, so the acceptance must have arrived before it is sent.
        EXPECT_TRUE(UpdateUntil([&] { return PeerGot(peer, ID_CONNECTION_REQUEST_ACCEPTED); }));
        const int before = server.GetConnectionCount();
        BitStream init;
        init.WriteUInt8(kServerInit);
        init.WriteInt32(1);
        EXPECT_TRUE(peer.Send(init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, ServerAddress(server), false));
        EXPECT_TRUE(UpdateUntil([&] { return server.GetConnectionCount() == before + 1 && PeerGot(peer, kClientInit); }));
        return peer;
    }

    struct PeerPacket
    {
        NetworkPeer* peer;
        std::vector<uint8_t> data;
        SystemAddress from;
    };
    std::vector<NetworkManager*> m_Managers;
    std::vector<NetworkPeer*> m_Peers;
    std::vector<PeerPacket> m_PeerPackets;
    Vorna::GameObject* m_Listener = nullptr;
};

}  // namespace NetworkManagerTests
