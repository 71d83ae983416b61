#pragma once
// NetworkView (class 148): a game object's presence in a multiplayer game. It carries the
// view's identifier, names the observed component whose state it synchronises and how, keeps
// per-player scope and initial-state-sent bits (indexed by the players' init indices) and
// belongs to one of 32 groups. The network manager keeps every view in its list of all views
// and, while the view is enabled and active, in its synchronised or other list. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/Peer/SystemAddress.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class BitStream;
class NetworkView;
class NetworkManager;
struct RPCParameters;

class NetworkViewListNode : public ListNode
{
public:
    explicit NetworkViewListNode(NetworkView* view) : m_View(view) {}
    NetworkView* GetView() const { return m_View; }

private:
    NetworkView* m_View;
};

class NetworkView : public Behaviour
{
    REGISTER_DERIVED_CLASS(NetworkView, Behaviour)
public:
    enum StateSynchronization { kNoStateSynch = 0, kReliableDeltaCompressed = 1, kUnreliableBruteForce = 2 };
    enum { kViewIDMetaFlags = 16 };

    NetworkView(MemLabelId label, ObjectCreationMode mode);
    ~NetworkView() override;

    // The Behaviour fields, "m_StateSynchronization", "m_Observed", "m_ViewID" (meta flag 16).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    NetworkViewID GetViewID() const { return m_ViewID; }
    void SetViewID(NetworkViewID viewID);
    Vorna::Component* GetObserved() const;
    void SetObserved(Vorna::Component* component);
    uint32_t GetGroup() const { return m_Group; }
    // Logs "Groups must be between 0 and 31." and keeps the group for 32 and above.
    void SetGroup(uint32_t group);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    SystemAddress GetOwnerAddress() const { return m_OwnerAddress; }

    // Scope of a player of the manager's table; false (logged) for a player without init index.
    bool SetScope(int player, bool inScope);
    bool GetScopeByIndex(int initIndex) const;
    void SetScopeByIndex(int initIndex, bool inScope);
    bool GetInitialStateSentByIndex(int initIndex) const;
    void SetInitialStateSentByIndex(int initIndex, bool sent);
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }
    // Forgets which players got the initial state and the owner address.
    void ResetOnDisconnect();

    // Sends the observed component's state: broadcast to every player but the one at target,
    // else to the player at target only.
    void SendState(SystemAddress target, bool broadcast);
    // Writes one state packet (optional proxy prefix 133, time stamp, message ID, packed view
    // ID, the state); true when the serializer reports something to send.
    bool PackState(BitStream& stream, NetworkStateRecord* newReference, const uint8_t* oldReference,
                   int oldReferenceSize, uint8_t messageID);
    // Applies a state packet; the stream is positioned after the view ID.
    void UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // Script RPCs: the view ID, the mode in 3 bits (for a specific target a relay bit and, when it
    // is 1, the target index), then the managed arguments packed for the scripts of the game
    // object. Mode 2 runs the method here first.
    void RPCCall(const char* name, int mode, MonoArray* arguments);
    void RPCCallSpecificTarget(const char* name, int target, MonoArray* arguments);
    // The handler of every script RPC name: forwards a relayed call (a server only) or invokes it
    // on the scripts of the view's game object.
    static void ReceiveRPC(RPCParameters* parameters);
    // Registers with the manager the RPC names of every script class cached so far (a manager
    // made after the scripts were cached learns them here). Main thread.
    static void RegisterScriptRPCNames(NetworkManager& manager);

    NetworkViewListNode& GetListNode() { return m_Node; }
    NetworkViewListNode& GetAllViewsNode() { return m_AllNode; }

private:
    bool SendToPlayer(const struct PlayerTable& player, const BitStream& stream, bool reliable, bool initial);

    NetworkViewID m_ViewID;
    PPtr<Vorna::Component> m_Observed;
    SystemAddress m_OwnerAddress;
    uint32_t m_Group;
    int m_StateSynchronization;
    NetworkStateRecord m_LastPackState;
    NetworkStateRecord m_LastUnpackState;
    bool m_HasReceivedInitialState;
    dynamic_array<uint8_t> m_InitialStateSent;
    dynamic_array<uint8_t> m_Scope;
    NetworkViewListNode m_Node;
    NetworkViewListNode m_AllNode;
};

// Registers class 148 and hands every script RPC method name to the network manager's peer.
void RegisterNetworkViewClass();
