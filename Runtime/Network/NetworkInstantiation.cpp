// NetworkManager: view-ID batches, network instantiation and destruction, and the four engine
// RPCs that carry them. The RPC callbacks run inside the manager's update.
#include <algorithm>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptObjectDestruction.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Both ends find the callbacks by these names: RegisterEngineRPCs registers them and the senders
// below pass them, so a changed text stops peers that still use the old one from understanding
// each other.
const char* const kRPCNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const kRPCReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
const char* const kRPCRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const kRPCNetworkDestroy = "__RPCNetworkDestroy";
// Stands in the component index byte of an instantiation message when the prefab was given as a
// game object and not as one of its components.
const uint8_t kInstantiateGameObjectIndex = 255;
typedef dynamic_array<NetworkViewID> ViewIDList;

// Every network view of the hierarchy: a transform's components in order, then its children,
// depth first.
void CollectNetworkViews(Transform& transform, dynamic_array<NetworkView*>& views)
{
    // The order of this walk is part of the protocol. Instantiate collects the views of the prefab
    // to count the identifiers, and NetworkInstantiateImpl collects those of the clone and gives
    // the n-th view the n-th identifier. Another order on one peer would attach identifiers to the
    // wrong views.
    Vorna::GameObject* go = transform.GetGameObjectPtr();
    if (go != nullptr)
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentClassIDAtIndex(i) == CLASS_NetworkView)
                views.push_back(static_cast<NetworkView*>(&go->GetComponentAtIndex(i)));
    // Children come after the components of their parent, so for a root with one view and two
    // children with one view each, the root's view is number 0 and the children's are 1 and 2.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectNetworkViews(transform.GetChild(i), views);
}

// The instance IDs of every script of the hierarchy, in the same walk order.
void CollectScripts(Transform& transform, dynamic_array<int>& scripts)
{
    // Instance IDs are collected instead of pointers because the scripts are called one by one
    // afterwards, and an ID can be looked up again after an earlier call has destroyed its object.
    Vorna::GameObject* go = transform.GetGameObjectPtr();
    if (go != nullptr)
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentClassIDAtIndex(i) == CLASS_MonoBehaviour)
                scripts.push_back(go->GetComponentAtIndex(i).GetInstanceID());
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectScripts(transform.GetChild(i), scripts);
}

// "OnNetworkInstantiate" on every script of the clone that has it; its only parameter, the
// message information, carries the time stamp, the sender and the unassigned view ID.
void CallOnNetworkInstantiate(Transform& root, SystemAddress sender, uint64_t timestamp)
{
    NetworkManager& manager = GetNetworkManager();
    dynamic_array<int> scripts(kMemNetworkTemp);
    CollectScripts(root, scripts);
    for (int id : scripts)
    {
        // A script called before may have destroyed the ones after it.
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom(CLASS_MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
        // A script component without an instance has no method to call. It is reported by the name
        // of its game object, and the remaining scripts still get their message.
        if (behaviour.GetInstance() == nullptr)
        {
            Vorna::GameObject* go = behaviour.GetGameObjectPtr();
            manager.NetworkError(&behaviour, "Network instantiated object, %s, has a missing script component attached",
                                 go != nullptr ? go->GetName() : "");
            continue;
        }
        ScriptingMethod* method = behaviour.GetMethod(kNetworkInstantiate);
        if (method == nullptr)
            continue;
        // The message brings no arguments of its own, so the unpacking gets an empty stream and
        // fills the parameter from the sender, view ID and time stamp passed beside it.
        BitStream empty;
        UnpackAndInvokeRPCMethod(behaviour, method, empty, sender, NetworkViewID::GetUnassignedViewID(), timestamp, &behaviour);
    }
}

Vorna::GameObject* GameObjectOfPrefab(Object& prefab)
{
    // Instantiate accepts a game object or any component on it, and both lead to the same game
    // object here. Anything else gives null, which Instantiate reports as a bad reference. The
    // function serves for clones as well as prefabs.
    if (prefab.IsDerivedFrom(CLASS_GameObject))
        return static_cast<Vorna::GameObject*>(&prefab);
    if (prefab.IsDerivedFrom(CLASS_Component))
        return static_cast<Vorna::Component&>(prefab).GetGameObjectPtr();
    return nullptr;
}

// The instantiation stream of Instantiate, read back. The identifiers are counted against the
// bits left (each takes at least 16) before any is stored.
struct InstantiateCall
{
    // The fields stand in the order in which they travel. The group has to stay first, because
    // RPCNetworkInstantiate reads it alone before the rest of the message is parsed.
    int32_t group = 0;
    GUID guid{};
    uint8_t componentIndex = kInstantiateGameObjectIndex;
    Vector3f position;
    Quaternionf rotation;
    ViewIDList viewIDs{kMemNetworkTemp};

    // Reads the fields in exactly the order and with the same packer arguments that Instantiate
    // writes them with, so a change to one side needs the same change on the other. Returns false
    // on a message that is too short or has an impossible count. Reading moves the stream's
    // position, so callers that need the message again must reset it.
    bool Read(BitStream& stream)
    {
        BitStreamPacker packer(stream, true);
        packer.Serialize(group);
        for (uint32_t& word : guid.data)
            packer.Serialize(word);
        packer.Serialize(componentIndex);
        packer.Serialize(position, -1.0f);
        packer.Serialize(rotation, -1.0f);
        int32_t count = 0;
        packer.Serialize(count);
        // The count comes from the network and would otherwise decide how much memory is reserved.
        // With 40 bits left and 16 bits as the smallest identifier, 40 / 16 gives 2, so a count of
        // 3 is refused before anything is allocated. A negative count is ruled out before the cast
        // to size_t, which would make it huge.
        if (!packer.HasNoErrors() || count < 0 || size_t(count) > stream.GetNumberOfUnreadBits() / NetworkViewID::kSmallPackedBits)
            return false;
        viewIDs.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            NetworkViewID id;
            packer.Serialize(id);
            viewIDs.push_back(id);
        }
        // An identifier may take more than the smallest size, so a count that passed the test
        // above can still run off the end of the stream. This last check catches that.
        return packer.HasNoErrors();
    }
};
}  // namespace

void NetworkManager::RegisterEngineRPCs()
{
    RegisterRPC(kRPCNetworkInstantiate, &NetworkManager::RPCNetworkInstantiate);
    RegisterRPC(kRPCReceiveViewIDBatch, &NetworkManager::RPCReceiveViewIDBatch);
    RegisterRPC(kRPCRequestViewIDBatch, &NetworkManager::RPCRequestViewIDBatch);
    RegisterRPC(kRPCNetworkDestroy, &NetworkManager::RPCNetworkDestroy);
}

void NetworkManager::SetAssetToPrefab(const AssetToPrefab& map)
{
    // Keeps two maps in step: GUID to prefab for received messages, and the prefab's instance ID
    // to GUID for sending. The second is rebuilt from nothing, so prefabs absent from the new map
    // can no longer be instantiated. If two GUIDs name the same prefab, the one visited last is
    // the one sent.
    m_AssetToPrefab = map;
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

// Batches ---------------------------------------------------------------------------------------

NetworkViewID NetworkManager::AllocateViewID()
{
    // Stocks up before taking an identifier. The server gives itself batches on the spot, while a
    // client can only ask for them, and the answer comes later through RPCReceiveViewIDBatch. A
    // client therefore has to be served from the identifiers it already holds, which is why it
    // asks ahead of need.
    const int requests = m_NetworkViewIDAllocator.BatchesToRequest();
    if (requests > 0)
    {
        if (IsServer())
            for (int i = 0; i < requests; ++i)
                m_NetworkViewIDAllocator.AddOwnBatch(m_NetworkViewIDAllocator.AllocateBatch(m_PlayerID));
        else if (IsClient())
        {
            // Counts these requests as under way. RPCReceiveViewIDBatch takes one off for each
            // batch that arrives.
            m_NetworkViewIDAllocator.SetPendingRequests(m_NetworkViewIDAllocator.GetPendingRequests() + requests);
            const BitStream empty;
            for (int i = 0; i < requests; ++i)
                if (!SendRPCTo(kRPCRequestViewIDBatch, &empty, m_ServerAddress, nullptr, nullptr, m_UseProxy))
                    ErrorString("Failed to request view id batch");
        }
    }
    // With no identifier left the unassigned one is returned after the error is logged, so callers
    // have to compare the result with it, as Instantiate does.
    const NetworkViewID id = m_NetworkViewIDAllocator.AllocateViewID();
    if (id == NetworkViewID::GetUnassignedViewID())
        ErrorString("Failed to allocate view id because no NetworkView's were available to allocate from. You should increase "
                    "the minimum client NetworkViewID count.");
    NetworkInfo(nullptr, "Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

void NetworkManager::RPCRequestViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    if (!manager.IsServer())
        return;  // only the server hands out batches
    // The batch is recorded under the player index, and later ownership checks rest on that
    // record. A sender that is not listed or has no index yet therefore cannot be given one.
    PlayerTable* entry = manager.FindPlayerEntryByAddress(parameters->sender);
    if (entry == nullptr || entry->playerIndex == -1)
    {
        manager.NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int player = entry->playerIndex;
    // A client asks for a batch when it holds fewer free identifiers than its minimum, so it never
    // needs many batches that none of its views uses yet: what a new client gets, and two more for
    // requests under way. Beyond that a peer could take batches (and with them instantiations)
    // without end.
    const int batchSize = manager.m_NetworkViewIDAllocator.GetBatchSize();
    // The division rounds up to the batches needed to cover the minimum, and 2 are added for
    // requests under way. With a minimum of 100 and a batch size of 50 this is 99 / 50 + 1 + 2 =
    // 4, so a player with 4 unused batches is refused a fifth. The inner max calls keep a minimum
    // of 0 from going negative and a batch size of 0 from dividing by zero.
    const int unusedLimit = (std::max(manager.m_MinimumAllocatableViewIDs, 1) - 1) / std::max(batchSize, 1) + 1 + 2;
    const int unused = manager.m_NetworkViewIDAllocator.CountUnusedBatches(player);
    if (unused >= unusedLimit)
    {
        // The counter lives in the player's entry, so each player's first refusal is logged and
        // the later ones pass silently.
        if (entry->refusedBatchRequests++ == 0)
            manager.NetworkError(nullptr,
                                 "Refused a view ID batch to player %d: it holds %d batches of which no identifier is in "
                                 "use yet.",
                                 player, unused);
        return;
    }
    // A relayed player is addressed by handing its table entry to the send, while a directly
    // connected one is reached by address alone and gets a null entry.
    const bool relayed = entry->relayed;
    const PlayerTable copy = *entry;
    const uint32_t batch = manager.m_NetworkViewIDAllocator.AllocateBatch(player);
    BitStream answer;
    answer.WriteUInt32(batch);
    if (manager.SendRPCTo(kRPCReceiveViewIDBatch, &answer, parameters->sender, nullptr, relayed ? &copy : nullptr, false))
        manager.NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", int(batch), manager.m_NetworkViewIDAllocator.GetBatchSize(), player);
    else
        manager.NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    // The length arrives in bits and is rounded up to whole bytes, so 33 bits give a stream of 5
    // bytes. The stream can therefore end in up to 7 padding bits. The other callbacks here do the
    // same.
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    uint32_t batch = 0;
    const SystemAddress server = manager.m_UseProxy ? manager.m_ProxyAddress : manager.m_ServerAddress;
    // A batch counts only when this peer is a client, the number can be read, and the sender is
    // the server, or the proxy when one is in use. Otherwise neither the free identifiers nor the
    // pending count change.
    if (manager.IsClient() && stream.ReadUInt32(batch) && parameters->sender == server)
    {
        manager.m_NetworkViewIDAllocator.FeedAvailableBatch(batch);
        manager.m_NetworkViewIDAllocator.SetPendingRequests(manager.m_NetworkViewIDAllocator.GetPendingRequests() - 1);
    }
    else
        manager.NetworkError(nullptr, "Failed receiving RPC batch index");
}

// Instantiation ---------------------------------------------------------------------------------

Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    // Takes one identifier for each network view of the prefab, writes the message, sends it, and
    // then makes the local clone by feeding the same stream to NetworkInstantiateImpl. The local
    // and the remote clones thus come from the same code and data. Returns null when a check fails
    // before sending or the local clone could not be made.
    if (m_PeerType == kDisconnected)
    {
        NetworkError(nullptr, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Vorna::GameObject* go = GameObjectOfPrefab(prefab);
    if (go == nullptr)
    {
        NetworkError(nullptr, "The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // The lookup uses the game object's ID even when a component was passed, since the map holds
    // game objects. An instance in a scene has another ID than its prefab and is not found.
    const auto asset = m_PrefabToAsset.find(go->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError(nullptr, "The object %s must be a prefab in the project view.", go->GetName());
        return nullptr;
    }
    uint8_t componentIndex = kInstantiateGameObjectIndex;
    if (&prefab != go)
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (&go->GetComponentAtIndex(i) == &prefab)
                componentIndex = uint8_t(i);

    // The views are counted on the prefab because the identifiers have to be in the message before
    // any clone exists.
    dynamic_array<NetworkView*> views(kMemNetworkTemp);
    if (Transform* transform = go->QueryComponent<Transform>())
        CollectNetworkViews(*transform, views);
    ViewIDList ids(kMemNetworkTemp);
    for (size_t i = 0; i < views.size(); ++i)
    {
        // Without an identifier the other peers would never know the clone (the allocation logged why).
        const NetworkViewID id = AllocateViewID();
        if (id == NetworkViewID::GetUnassignedViewID())
            return nullptr;
        ids.push_back(id);
    }

    // Written in the order InstantiateCall::Read expects. The parameters are copied to locals
    // first because Serialize works in both directions and takes variables it could also write to.
    BitStream stream;
    BitStreamPacker packer(stream, false);
    int32_t group32 = group;
    packer.Serialize(group32);
    GUID guid = asset->second;
    for (uint32_t& word : guid.data)
        packer.Serialize(word);
    packer.Serialize(componentIndex);
    Vector3f p = position;
    Quaternionf r = rotation;
    packer.Serialize(p, -1.0f);
    packer.Serialize(r, -1.0f);
    int32_t count = int32_t(ids.size());
    packer.Serialize(count);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);

    // The call goes out before the local clone is made, so whatever a script sends from
    // OnNetworkInstantiate follows the message that creates its views. The first identifier
    // accompanies the call, or the unassigned one when the prefab has no network views.
    PerformRPC(kRPCNetworkInstantiate, 6, stream, ids.empty() ? NetworkViewID::GetUnassignedViewID() : ids[0], group);
    stream.ResetReadPointer();
    return NetworkInstantiateImpl(stream, GetOwnAddress(), NetworkPeer::GetTime());
}

// Makes the clone for both a local Instantiate and a received call. The order matters: copy
// without awaking, assign the view IDs, awake, activate, then call the scripts, so that a view has
// its identifier before any of the later steps run. Returns null when the message or the asset
// fails, or when a script destroyed the clone.
Object* NetworkManager::NetworkInstantiateImpl(BitStream& stream, SystemAddress sender, uint64_t timestamp)
{
    PROFILER_AUTO(gNetworkInstantiate, nullptr);
    InstantiateCall call;
    if (!call.Read(stream))
    {
        NetworkError(nullptr, "Network.Instantiate received a malformed instantiation message.");
        return nullptr;
    }
    const auto asset = m_AssetToPrefab.find(call.guid);
    if (asset == m_AssetToPrefab.end())
    {
        NetworkError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Vorna::GameObject* prefab = asset->second;
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (call.componentIndex != kInstantiateGameObjectIndex)
    {
        // The index comes from the message and need not fit the prefab on this peer. With 3
        // components only 0 to 2 are taken; 3 would read past the end.
        if (call.componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(call.componentIndex);
    }
    TempRemapTable remap;
    Object* clone = InstantiateSingleObjectNoAwake(*source, call.position, call.rotation, remap);
    if (clone == nullptr)
        return nullptr;
    Vorna::GameObject* cloneObject = GameObjectOfPrefab(*clone);
    dynamic_array<NetworkView*> views(kMemNetworkTemp);
    if (cloneObject != nullptr)
        if (Transform* transform = cloneObject->QueryComponent<Transform>())
            CollectNetworkViews(*transform, views);
    // Only as many views are set as both sides have. With 3 views and 2 identifiers the first two
    // views get theirs and the third keeps what it had. The mismatch is logged, but the clone is
    // kept and awoken.
    const size_t assigned = views.size() < call.viewIDs.size() ? views.size() : call.viewIDs.size();
    for (size_t i = 0; i < assigned; ++i)
        views[i]->SetViewID(call.viewIDs[i]);
    if (views.size() != call.viewIDs.size())
        NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeClonedObjects(remap);
    // The clones take the activation of their sources (the copy leaves them inactive).
    for (const std::pair<int, int>& pair : remap)
    {
        Object* from = Object::IDToPointer(pair.first);
        Object* to = Object::IDToPointer(pair.second);
        if (from != nullptr && to != nullptr && from->IsDerivedFrom(CLASS_GameObject) && to->IsDerivedFrom(CLASS_GameObject) &&
            static_cast<Vorna::GameObject*>(from)->IsSelfActive())
            static_cast<Vorna::GameObject*>(to)->Activate();
    }
    const int cloneID = clone->GetInstanceID();
    if (cloneObject != nullptr)
        if (Transform* transform = cloneObject->QueryComponent<Transform>())
            CallOnNetworkInstantiate(*transform, sender, timestamp);
    // A script may have destroyed the clone.
    return Object::IDToPointer(cloneID);
}

// A client's call is made only when it brings exactly one unused identifier from its own batches
// for every network view of the prefab (at least one), so that its instantiations are bounded
// by the batches the server gave it.
const char* NetworkManager::RefusalOfClientInstantiate(BitStream& stream, SystemAddress sender)
{
    // Gives the reason as text for the server's log, or null when the call may go ahead. It only
    // inspects: nothing is cloned and no identifier is marked as used. The stream is left at the
    // end of what was read, so the caller resets it before the next use.
    InstantiateCall call;
    if (!call.Read(stream))
        return "the instantiation message is malformed";
    const int player = FindPlayerByAddress(sender);
    if (player < 0)
        return "the sender is not in the player list";
    const auto asset = m_AssetToPrefab.find(call.guid);
    Vorna::GameObject* prefab = asset != m_AssetToPrefab.end() ? static_cast<Vorna::GameObject*>(asset->second) : nullptr;
    if (prefab == nullptr)
        return "its prefab is not one that may be instantiated";
    dynamic_array<NetworkView*> views(kMemNetworkTemp);
    if (Transform* transform = prefab->QueryComponent<Transform>())
        CollectNetworkViews(*transform, views);
    // The count is compared with the server's own copy of the prefab, not with anything the client
    // claims. A prefab with 2 views needs exactly 2 identifiers, and one without views is always
    // refused to a client.
    if (views.empty() || views.size() != call.viewIDs.size())
        return "it does not carry one view ID for each network view of its prefab";
    for (size_t i = 0; i < call.viewIDs.size(); ++i)
    {
        // Ownership follows from the batch an identifier lies in, as recorded when
        // RPCRequestViewIDBatch handed it out.
        if (m_NetworkViewIDAllocator.FindOwner(call.viewIDs[i]) != player)
            return "its view IDs are not from its own batches";
        // Comparing each identifier with all earlier ones is quadratic, but by now their number
        // equals the prefab's view count, so a message cannot inflate the work.
        for (size_t j = 0; j < i; ++j)
            if (call.viewIDs[j] == call.viewIDs[i])
                return "its view IDs are used twice";
    }
    // An identifier that a live view already has would make two views answer to the same one, so
    // the lookup by identifier would become ambiguous.
    for (ListNode* node = m_AllNetworkViews.front(); node != m_AllNetworkViews.end(); node = node->GetNext())
    {
        const NetworkViewID used = static_cast<NetworkViewListNode*>(node)->GetView()->GetViewID();
        for (const NetworkViewID& id : call.viewIDs)
            if (id == used)
                return "its view IDs are already in use";
    }
    return nullptr;
}

void NetworkManager::RPCNetworkInstantiate(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    // Only the group is read at first, so a call for a group that is closed to this sender is
    // dropped before the rest is parsed. It is then neither cloned here nor relayed.
    int32_t group = 0;
    if (!stream.ReadInt32(group))
        return;
    if (!manager.MayReceiveGroup(parameters->sender, group))
    {
        manager.NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (manager.IsServer())
    {
        // The check, the cloning and the relay each need the message from its first bit, hence the
        // reset before each of them.
        stream.ResetReadPointer();
        const char* refusal = manager.RefusalOfClientInstantiate(stream, parameters->sender);
        if (refusal != nullptr)
        {
            // A flood of refused calls logs its first one only.
            PlayerTable* entry = manager.FindPlayerEntryByAddress(parameters->sender);
            const int player = entry != nullptr ? entry->playerIndex : -1;
            if (entry == nullptr || entry->refusedInstantiations++ == 0)
                manager.NetworkError(nullptr, "Network.Instantiate from player %d refused: %s.", player, refusal);
            return;
        }
    }
    stream.ResetReadPointer();
    manager.NetworkInstantiateImpl(stream, parameters->sender, parameters->remoteTimestamp);
    stream.ResetReadPointer();
    // The relay passes on the original time stamp and sender instead of the server's own, together
    // with the unchanged message. A refused call has returned earlier and never gets here.
    manager.PerformRPCRelayAll(kRPCNetworkInstantiate, 6, NetworkViewID::GetUnassignedViewID(), group,
                               parameters->remoteTimestamp, parameters->sender, stream);
}

// Destruction -----------------------------------------------------------------------------------

void NetworkManager::DestroyDelayed(NetworkViewID viewID)
{
    // Destroys the object here first and then tells the others. A client sends the message only to
    // player entry 0, and RPCNetworkDestroy on the server passes it on; the server broadcasts it
    // directly. An unknown view is logged and nothing is sent.
    NetworkInfo(nullptr, "Destroying object with view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = ViewIDAtIndex(viewID);
    if (view == nullptr)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Read before the destruction, because the view belongs to the game object that is about to go
    // and the group is still needed for sending.
    const int group = int(view->GetGroup());
    DestroyObjectFromScript(view->GetGameObjectPtr(), 0.0f);
    BitStream stream;
    viewID.Write(stream);
    if (IsClient())
    {
        if (const PlayerTable* server = GetPlayerEntry(0))
        {
            const PlayerTable copy = *server;
            PerformRPCSpecificTarget(kRPCNetworkDestroy, copy, stream, group);
        }
    }
    else
        BroadcastRPC(kRPCNetworkDestroy, &stream, kUnassignedSystemAddress, nullptr, group);
}

void NetworkManager::RPCNetworkDestroy(RPCParameters* parameters)
{
    NetworkManager& manager = GetNetworkManager();
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
        return;
    manager.NetworkLog(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    if (manager.IsServer())
    {
        // A client destroys only the views whose identifiers come from its own batches.
        const int sender = manager.FindPlayerByAddress(parameters->sender);
        // The owner is the player whose batch the identifier came from. The test for a negative
        // sender stands on its own so that an unlisted sender cannot match a negative owner.
        const int owner = manager.m_NetworkViewIDAllocator.FindOwner(viewID);
        if (sender < 0 || owner != sender)
        {
            manager.NetworkError(nullptr, "Network.Destroy of view ID '%s' from player %d refused: the view belongs to player %d.",
                                 viewID.ToString().c_str(), sender, owner);
            return;
        }
    }
    // The group stays 0 when the view is not found here. The server still broadcasts in that case,
    // so peers that do have the view can destroy it.
    int group = 0;
    if (NetworkView* view = manager.ViewIDAtIndex(viewID))
    {
        group = int(view->GetGroup());
        DestroyObjectFromScript(view->GetGameObjectPtr(), 0.0f);
    }
    else
        manager.NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                             viewID.ToString().c_str());
    if (manager.IsServer())
    {
        // Reading the identifier moved the position, and the broadcast has to carry the message
        // from its start.
        stream.ResetReadPointer();
        manager.BroadcastRPC(kRPCNetworkDestroy, &stream, parameters->sender, nullptr, group);
    }
}

void NetworkManager::DestroyPlayerObjects(int player)
{
    // The server may clear the objects of any player, for which a client has no right, so the
    // request ends here before anything is destroyed.
    if (IsClient() && player != m_PlayerID)
    {
        NetworkError(nullptr, "A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    NetworkInfo(nullptr, "Destroying objects belonging to player %d", player);
    // The identifiers first: destroying a view takes it out of the lists being walked.
    ViewIDList owned(kMemNetworkTemp);
    // Both lists are walked, so views that do not synchronize are found as well. Ownership again
    // goes by the batch of the identifier.
    for (List* list : {&m_Sources, &m_NonSyncSources})
        for (ListNode* node = list->front(); node != list->end(); node = node->GetNext())
        {
            const NetworkViewID id = static_cast<NetworkViewListNode*>(node)->GetView()->GetViewID();
            if (m_NetworkViewIDAllocator.FindOwner(id) == player)
                owned.push_back(id);
        }
    // Each identifier goes through DestroyDelayed separately, so three owned views on three
    // objects cause three destroy messages.
    for (const NetworkViewID& id : owned)
        DestroyDelayed(id);
    if (owned.empty())
        NetworkLog(nullptr, "No objects for the given player ID were deleted %d", player);
}
