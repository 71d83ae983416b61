/*
 * Holds a view's lifecycle and its per-player bookkeeping. Loading links the view into the
 * manager's list of all views, and enabling puts it in one of two further lists chosen by its
 * synchronisation mode. Assigning an identifier also settles the owner address and opens the scope
 * bits for the players known so far. Scope and initial-state bits are byte arrays indexed by init
 * index, and an index past the end reads as false. Script RPC names are collected in one static
 * set, so that both an existing manager and a later one can route them to ReceiveRPC.
 */
#include "Runtime/Network/NetworkView.h"
#include <set>
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(NetworkView)
INSTANTIATE_TEMPLATE_TRANSFER(NetworkView)

namespace
{
// Grows a bit set to size entries, new ones set to value.
void GrowViewBits(dynamic_array<uint8_t>& bits, size_t size, uint8_t value)
{
    // Growth only appends: existing entries keep their value and a smaller size changes nothing.
    // For example {1, 0} grown to 4 with value 1 becomes {1, 0, 1, 1}.
    while (bits.size() < size)
        bits.push_back(value);
}

// A negative or not yet stored index counts as false, so callers need not grow the array before
// asking.
bool ViewBit(const dynamic_array<uint8_t>& bits, int index)
{
    return index >= 0 && size_t(index) < bits.size() && bits[size_t(index)] != 0;
}
}  // namespace

// Both list nodes are members that point back to this view, which lets a walk over a manager list
// get from node to view without a separate allocation.
NetworkView::NetworkView(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Group(0),
      m_StateSynchronization(kReliableDeltaCompressed),
      m_HasReceivedInitialState(false),
      m_InitialStateSent(kMemNetwork),
      m_Scope(kMemNetwork),
      m_Node(this),
      m_AllNode(this)
{
    Behaviour::SetEnabled(true);
}

NetworkView::~NetworkView()
{
    // The nodes live inside this object, so both must leave their lists before its memory goes;
    // otherwise the manager's lists would keep dangling links.
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    // The base fields come first, then these three. Group, owner address, scope and initial-state
    // bits are not transferred and exist only at run time.
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlags);
}

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // This node stays linked while the view is disabled; only the destructor unlinks it here.
    manager->GetAllNetworkViews().push_front(m_AllNode);
    // Scene identifiers are stored with the scene; the level prefix is the one in force at load.
    if ((mode & kDidLoadFromDisk) != 0 && m_ViewID.IsSceneID())
        m_ViewID.SetLevelPrefix(uint32_t(manager->GetLevelPrefix()));
}

void NetworkView::Reset()
{
    Super::Reset();
    Vorna::GameObject* go = GetGameObjectPtr();
    // An observed component that is already set is kept. The Transform is only the default for a
    // view that observes nothing, and a view without a game object is left as it is.
    if (GetObserved() == nullptr && go != nullptr)
        SetObserved(go->QueryComponentExactType<Transform>());
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // One node serves both lists, so a view is in at most one of them, picked by the mode as it
    // stands at this call.
    if (m_StateSynchronization != kNoStateSynch)
        manager->GetSynchronizedViews().push_front(m_Node);
    else
        manager->GetNonSynchronizedViews().push_front(m_Node);
}

// The node unlinks itself from whichever of the two lists holds it, so neither the mode nor the
// manager is needed.
void NetworkView::RemoveFromManager() { m_Node.RemoveFromList(); }

Vorna::Component* NetworkView::GetObserved() const { return m_Observed; }

void NetworkView::SetObserved(Vorna::Component* component) { m_Observed = component; }

void NetworkView::SetGroup(uint32_t group)
{
    // The parameter is unsigned, so a negative number converted to it becomes huge and is refused
    // too: -1 arrives as 4294967295.
    if (group >= 32)
    {
        ErrorStringObject("Groups must be between 0 and 31.", GetInstanceID());
        return;
    }
    m_Group = group;
}

void NetworkView::SetViewID(NetworkViewID viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        // Logged before the assignment below, while the old identifier can still be printed.
        manager->NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                            viewID.ToString().c_str());
        const int owner = manager->GetViewIDAllocator().FindOwner(viewID);
        // Marks the identifier's batch as used, which takes it out of CountUnusedBatches. Only the
        // server does this.
        if (manager->IsServer())
            manager->GetViewIDAllocator().NoteViewIDInUse(viewID);
        // The address follows from the owner: this peer's own address for its own identifiers, the
        // player's address when the server looks at another's, and 0 on a client for a view it
        // does not own.
        if (owner == manager->GetPlayerID())
            m_OwnerAddress = manager->GetOwnAddress();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetPlayerAddress(owner);
        else
            m_OwnerAddress.binaryAddress = 0;
        // Players that already have an init index start in scope. Bits set earlier, for instance
        // by SetScope, survive a new identifier.
        GrowViewBits(m_Scope, size_t(manager->GetInitIndexCount()), 1);
    }
    m_ViewID = viewID;
}

bool NetworkView::SetScope(int player, bool inScope)
{
    NetworkManager& manager = GetNetworkManager();
    const PlayerTable* entry = manager.GetPlayerEntry(player);
    // Scope is stored by init index, not by player index, so a player whose init index is still -1
    // has no bit to set.
    if (entry != nullptr && entry->initIndex != -1)
    {
        SetScopeByIndex(entry->initIndex, inScope);
        return true;
    }
    manager.NetworkError(this, "Player index %d not found when setting scope in network view %s", player,
                         m_ViewID.ToString().c_str());
    return false;
}

bool NetworkView::GetScopeByIndex(int initIndex) const { return ViewBit(m_Scope, initIndex); }

void NetworkView::SetScopeByIndex(int initIndex, bool inScope)
{
    if (initIndex < 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const char* state = inScope ? "in" : "out of";
    if (size_t(initIndex) < m_Scope.size())
    {
        m_Scope[size_t(initIndex)] = inScope ? 1 : 0;
        if (manager != nullptr)
            manager->NetworkInfo(this, "Scope index %d is now %s scope for %s", initIndex, state, m_ViewID.ToString().c_str());
        return;
    }
    // Indices skipped by this growth start out of scope, unlike those added in SetViewID. With 2
    // entries and index 4, entries 2 and 3 become 0 and entry 4 takes the requested value.
    GrowViewBits(m_Scope, size_t(initIndex) + 1, 0);
    m_Scope[size_t(initIndex)] = inScope ? 1 : 0;
    if (manager != nullptr)
        manager->NetworkInfo(this, "New scope index %d is now %s scope for %s", initIndex, state, m_ViewID.ToString().c_str());
}

bool NetworkView::GetInitialStateSentByIndex(int initIndex) const { return ViewBit(m_InitialStateSent, initIndex); }

void NetworkView::SetInitialStateSentByIndex(int initIndex, bool sent)
{
    if (initIndex < 0)
        return;
    if (size_t(initIndex) < m_InitialStateSent.size())
    {
        m_InitialStateSent[size_t(initIndex)] = sent ? 1 : 0;
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkInfo(this, "Initial state being sent to index %d", initIndex);
    }
    else if (sent)
    {
        GrowViewBits(m_InitialStateSent, size_t(initIndex) + 1, 0);
        m_InitialStateSent[size_t(initIndex)] = 1;
    }
}

void NetworkView::ResetOnDisconnect()
{
    // With the array empty, each index reads as not sent. The scope bits are left alone.
    m_InitialStateSent.clear();
    m_OwnerAddress.binaryAddress = 0;
}

namespace
{
typedef std::set<EngineString, std::less<EngineString>, stl_allocator<EngineString, kMemNetworkId, sizeof(void*)> >
    ScriptRPCNames;

// The names of every RPC method of the script classes cached so far.
ScriptRPCNames& GetScriptRPCNames()
{
    // Created on first use, so it is ready whenever the first script class is cached. As a set it
    // holds a name shared by several classes once.
    static ScriptRPCNames names;
    return names;
}

// Every RPC method of a script class being loaded is callable by name, through one handler; the
// name is kept for managers made later.
void RegisterScriptRPCName(ScriptingMethod*, const char* name)
{
    // The name is stored even when a manager exists, since a manager made later reads this set
    // through RegisterScriptRPCNames.
    GetScriptRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name, &NetworkView::ReceiveRPC);
}
}  // namespace

void NetworkView::RegisterScriptRPCNames(NetworkManager& manager)
{
    for (const EngineString& name : GetScriptRPCNames())
        manager.RegisterRPC(name.c_str(), &NetworkView::ReceiveRPC);
}

void RegisterNetworkViewClass()
{
    SetClassRegistrationWithTransferSlots<NetworkView>();
    // The callback feeds the name set, so script classes cached before this call would not reach
    // it through here.
    SetScriptRPCMethodCallback(&RegisterScriptRPCName);
}
