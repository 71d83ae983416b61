// The bodies of the networking table's internal calls.
#include "NetworkingBindings.gen.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/PingRecord.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The packer of the state serializer or RPC the stream belongs to; a stream whose call has ended
// has none.
BitStreamPacker& PackerOrThrow(MonoObject* self)
{
    BitStreamPacker* packer = static_cast<BitStreamPacker*>(ScriptingObjectNativePtr(self));
    // The field is read again on every stream call, so a script that keeps the stream past its
    // callback gets a NullReferenceException at its next use. The raise must not return, because
    // the next line dereferences the pointer.
    if (packer == nullptr)
        RaiseNullException("%s", "");
    return *packer;
}

// The record of a managed ping: its first field, swapped to null once by DestroyPing.
void** PingSlot(MonoObject* self) { return &ScriptingObjectNativePtr(self); }
// The acquire load pairs with the release store in Ping_ctor: a thread that sees the pointer also
// sees the finished record. Null means the ping was destroyed or never got its record, and the
// getters below each turn that into a default answer.
PingRecord* PingOf(MonoObject* self) { return static_cast<PingRecord*>(__atomic_load_n(PingSlot(self), __ATOMIC_ACQUIRE)); }

// Gives -1 when there is no network manager; otherwise the answer is whatever the view ID
// allocator finds.
int OwnerOf(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetViewIDAllocator().FindOwner(id) : -1;
}
}  // namespace

void NetworkView_Internal_RPC(NetworkView& self, ICallString name, int32_t mode, MonoArray* args)
{
    // The name pointer is meant for the length of this call only. Keeping c_str() in a local first
    // would leave it dangling if AsUTF8 returns its string by value.
    self.RPCCall(name.AsUTF8().c_str(), mode, args);
}
void NetworkView_Internal_RPC_Target(NetworkView& self, ICallString name, int32_t target, MonoArray* args)
{
    self.RPCCallSpecificTarget(name.AsUTF8().c_str(), target, args);
}
Vorna::Component* NetworkView_get_observed(NetworkView& self) { return self.GetObserved(); }
void NetworkView_set_observed(NetworkView& self, Vorna::Component* value) { self.SetObserved(value); }
int32_t NetworkView_get_stateSynchronization(NetworkView& self) { return self.GetStateSynchronization(); }
void NetworkView_set_stateSynchronization(NetworkView& self, int32_t value) { self.SetStateSynchronization(value); }
void NetworkView_Internal_GetViewID(NetworkView& self, NetworkViewID& viewID) { viewID = self.GetViewID(); }
void NetworkView_INTERNAL_CALL_Internal_SetViewID(NetworkView& self, const NetworkViewID& viewID) { self.SetViewID(viewID); }
int32_t NetworkView_get_group(NetworkView& self) { return int32_t(self.GetGroup()); }
// The managed group is signed and the native one unsigned, so -1 is passed on as 4294967295; the
// getter casts back the other way.
void NetworkView_set_group(NetworkView& self, int32_t value) { self.SetGroup(uint32_t(value)); }
mono_byte NetworkView_SetScope(NetworkView& self, int32_t player, mono_byte relevant) { return self.SetScope(player, relevant != 0); }
NetworkView* NetworkView_INTERNAL_CALL_Find(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Uses the pointer form of the manager lookup, so a search without a manager finds nothing and
    // does not fail.
    return manager != nullptr ? manager->ViewIDAtIndex(viewID) : nullptr;
}

NetworkViewID NetworkViewID_get_unassigned() { return NetworkViewID::GetUnassignedViewID(); }
mono_byte NetworkViewID_INTERNAL_CALL_Internal_IsMine(const NetworkViewID& value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The manager is tested first because OwnerOf answers -1 without one, and there would be no
    // player ID to compare it with.
    return manager != nullptr && OwnerOf(value) == manager->GetPlayerID();
}
// Writes -1 for the player when there is no manager.
void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(const NetworkViewID& value, int32_t& player) { player = OwnerOf(value); }
mono_byte NetworkViewID_INTERNAL_CALL_Internal_Compare(const NetworkViewID& lhs, const NetworkViewID& rhs) { return lhs == rhs; }
EngineString NetworkViewID_INTERNAL_CALL_Internal_GetString(const NetworkViewID& value) { return value.ToString(); }

NetworkView* NetworkMessageInfo_NullNetworkView() { return nullptr; }

// The Serialize family works in both directions through one reference parameter: the packer sends
// the value when writing and replaces it when reading. Each call gets its packer through
// PackerOrThrow, so an ended stream raises before the value is changed.
void BitStream_Serializeb(MonoObject* self, mono_byte& value)
{
    // The packer takes a bool, so the managed byte goes through a local. The value comes back as
    // exactly 0 or 1: a byte of 5 that is written ends up as 1.
    bool flag = value != 0;
    PackerOrThrow(self).Serialize(flag);
    value = flag ? 1 : 0;
}
void BitStream_Serializec(MonoObject* self, mono_unichar2& value)
{
    // A char travels as its low byte.
    uint8_t byte = uint8_t(value);
    // Only the low 8 bits survive: 0x0041 stays 0x0041, while 0x20AC travels as 0xAC.
    PackerOrThrow(self).Serialize(byte);
    // The store runs in both directions, so after a write the caller's char is also reduced to its
    // low byte.
    value = byte;
}
void BitStream_Serializes(MonoObject* self, int16_t& value) { PackerOrThrow(self).Serialize(value); }
void BitStream_Serializei(MonoObject* self, int32_t& value) { PackerOrThrow(self).Serialize(value); }
// maxDelta is handed to the packer unchanged, as it is for the quaternion and vector forms below;
// the integer forms have no such parameter.
void BitStream_Serializef(MonoObject* self, float& value, float maxDelta) { PackerOrThrow(self).Serialize(value, maxDelta); }
void BitStream_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf& value, float maxDelta)
{
    PackerOrThrow(self).Serialize(value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f& value, float maxDelta)
{
    PackerOrThrow(self).Serialize(value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID& value) { PackerOrThrow(self).Serialize(value); }
// Strings need separate branches for the two directions, because a managed string must be
// converted before sending and a new one created after receiving.
void BitStream_Serialize(MonoObject* self, MonoString*& value)
{
    BitStreamPacker& packer = PackerOrThrow(self);
    if (packer.IsWriting())
    {
        // A null string is sent as an empty one, so the reader cannot tell the two apart.
        EngineString text = value != nullptr ? ScriptingStringToCpp(value) : EngineString();
        packer.Serialize(text);
        // Leaving here keeps the caller's own string reference, a null one included, untouched
        // after a write.
        return;
    }
    EngineString text;
    packer.Serialize(text);
    // The target is a managed reference, so it is set through the reference helper and not by a
    // plain assignment.
    StoreScriptingReference(&value, reinterpret_cast<MonoObject*>(CppStringToScripting(text)));
}
mono_byte BitStream_get_isReading(MonoObject* self) { return PackerOrThrow(self).IsReading(); }
mono_byte BitStream_get_isWriting(MonoObject* self) { return PackerOrThrow(self).IsWriting(); }

void Ping_ctor(MonoObject* self, ICallString address)
{
    // The record is created before any manager is looked for, so a ping made without one still has
    // a record to query and destroy.
    PingRecord* record = VORNA_NEW(PingRecord, kMemNetwork)(address.AsUTF8().c_str());
    // The slot is filled before the manager gets the record. The release order publishes the
    // pointer only after the constructor's writes, for the acquire load in PingOf.
    __atomic_store_n(PingSlot(self), record, __ATOMIC_RELEASE);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->PingWrapper(record);
}
void Ping_DestroyPing(MonoObject* self)
{
    // Any thread (the finalizer's too): only the caller that takes the record releases it.
    PingRecord* record = static_cast<PingRecord*>(__atomic_exchange_n(PingSlot(self), nullptr, __ATOMIC_ACQ_REL));
    // The exchange hands the record to one caller only, so a second destroy, or the finalizer
    // after an explicit one, finds null and does nothing. The record is given up through Release
    // and not deleted here, since Ping_ctor also passed it to the manager.
    if (record != nullptr)
        record->Release();
}
mono_byte Ping_get_isDone(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    // A destroyed ping reads as not done, so a loop that waits for isDone on it would never end.
    return record != nullptr && record->GetIsDone();
}
int32_t Ping_get_time(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    // A destroyed ping answers -1.
    return record != nullptr ? record->GetTime() : -1;
}
EngineString Ping_get_ip(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    // A destroyed ping answers an empty string.
    return record != nullptr ? record->GetAddress() : EngineString();
}

// Network ----------------------------------------------------------------------------------------

int32_t Network_InitializeServer(int32_t connections, int32_t listenPort, mono_byte useNat)
{
    // From here on the calls use the reference form of the manager lookup and make no null test,
    // so they rely on the manager existing, unlike the view and view ID calls above.
    return GetNetworkManager().InitializeServer(connections, listenPort, useNat != 0);
}
int32_t Network_Internal_InitializeServerDeprecated(int32_t connections, int32_t listenPort)
{
    // Same path as InitializeServer with NAT use fixed to off.
    return GetNetworkManager().InitializeServer(connections, listenPort, false);
}
int32_t Network_get_logLevel() { return GetNetworkManager().GetDebugLevel(); }
void Network_set_logLevel(int32_t value) { GetNetworkManager().SetDebugLevel(value); }
void Network_InitializeSecurity() { GetNetworkManager().InitializeSecurity(); }
void Network_Disconnect(int32_t timeout) { GetNetworkManager().Disconnect(timeout, true); }
void Network_CloseConnection(int32_t target, mono_byte sendDisconnectionNotification)
{
    // Managed bools arrive as bytes; comparing with 0 makes any nonzero byte true, here and in the
    // setters that follow.
    GetNetworkManager().CloseConnection(target, sendDisconnectionNotification != 0);
}
int32_t Network_Internal_GetPlayer() { return GetNetworkManager().GetPlayerID(); }
// Each call asks the manager for a new ID, so this is not a plain getter despite returning its
// result through a reference.
void Network_Internal_AllocateViewID(NetworkViewID& viewID) { viewID = GetNetworkManager().AllocateViewID(); }
// Goes to the manager's delayed destroy, so callers should not count on the object being gone when
// this returns.
void Network_INTERNAL_CALL_Destroy(const NetworkViewID& viewID) { GetNetworkManager().DestroyDelayed(viewID); }
void Network_DestroyPlayerObjects(int32_t playerID) { GetNetworkManager().DestroyPlayerObjects(playerID); }
void Network_INTERNAL_CALL_Internal_RemoveRPCs(int32_t playerIndex, const NetworkViewID& viewID, uint32_t channelMask)
{
    GetNetworkManager().RemoveRPCs(playerIndex, viewID, channelMask);
}
mono_byte Network_get_isClient() { return GetNetworkManager().IsClient(); }
mono_byte Network_get_isServer() { return GetNetworkManager().IsServer(); }
int32_t Network_get_peerType() { return GetNetworkManager().GetPeerType(); }
void Network_SetLevelPrefix(int32_t prefix) { GetNetworkManager().SetLevelPrefix(prefix); }
int32_t Network_GetLastPing(int32_t player) { return GetNetworkManager().GetLastPing(player); }
// The last ping measured, as for GetLastPing.
int32_t Network_GetAveragePing(int32_t player) { return GetNetworkManager().GetLastPing(player); }
float Network_get_sendRate() { return GetNetworkManager().GetSendRate(); }
void Network_set_sendRate(float value) { GetNetworkManager().SetSendRate(value); }
mono_byte Network_get_isMessageQueueRunning() { return GetNetworkManager().GetMessageQueueRunning(); }
void Network_set_isMessageQueueRunning(mono_byte value) { GetNetworkManager().SetMessageQueueRunning(value != 0); }
void Network_SetReceivingEnabled(int32_t player, int32_t group, mono_byte enabled)
{
    // Receiving is set for a player and group pair. Sending has two entries below: one for a group
    // as a whole and one for a single player in a group.
    GetNetworkManager().SetReceivingEnabled(player, group, enabled != 0);
}
void Network_Internal_SetSendingGlobal(int32_t group, mono_byte enabled) { GetNetworkManager().SetSendingGlobal(group, enabled != 0); }
void Network_Internal_SetSendingSpecific(int32_t player, int32_t group, mono_byte enabled)
{
    GetNetworkManager().SetSendingEnabled(player, group, enabled != 0);
}
void Network_Internal_GetTime(double& t) { t = GetNetworkManager().GetTime(); }
int32_t Network_get_minimumAllocatableViewIDs() { return GetNetworkManager().GetMinimumAllocatableViewIDs(); }
void Network_set_minimumAllocatableViewIDs(int32_t value) { GetNetworkManager().SetMinimumAllocatableViewIDs(value); }
mono_byte Network_get_useNat() { return GetNetworkManager().GetUseNat(); }
void Network_set_useNat(mono_byte value) { GetNetworkManager().SetUseNat(value != 0); }
EngineString Network_get_natFacilitatorIP() { return GetNetworkManager().GetResolvedFacilitatorAddress().ToString(true); }
void Network_set_natFacilitatorIP(ICallString value)
{
    NetworkManager& manager = GetNetworkManager();
    // Works on a local copy that starts from the stored address, so whatever SetBinaryAddress
    // leaves alone is carried over. This setter starts from GetFacilitatorAddress while the getter
    // reads the resolved address, so the two need not show the same value.
    SystemAddress address = manager.GetFacilitatorAddress();
    // Text that cannot be parsed leaves the stored facilitator address as it was, with no error
    // raised to the script.
    if (address.SetBinaryAddress(value.AsUTF8().c_str()))
        manager.StoreFacilitatorAddress(address);
}
int32_t Network_get_natFacilitatorPort() { return GetNetworkManager().GetResolvedFacilitatorAddress().port; }
void Network_set_natFacilitatorPort(int32_t value)
{
    NetworkManager& manager = GetNetworkManager();
    SystemAddress address = manager.GetFacilitatorAddress();
    // The port keeps only its low 16 bits: 65616 becomes 80 and -1 becomes 65535. The host part of
    // the copied address stays.
    address.port = uint16_t(value);
    manager.StoreFacilitatorAddress(address);
}
// The two test entries differ only in the first argument, which selects the NAT test.
int32_t Network_TestConnection(mono_byte forceTest) { return GetNetworkManager().TestConnection(false, forceTest != 0); }
int32_t Network_TestConnectionNAT(mono_byte forceTest) { return GetNetworkManager().TestConnection(true, forceTest != 0); }
EngineString Network_get_connectionTesterIP() { return GetNetworkManager().GetConnectionTesterAddress().ToString(false); }
void Network_set_connectionTesterIP(ICallString value)
{
    NetworkManager& manager = GetNetworkManager();
    const SystemAddress current = manager.GetConnectionTesterAddress();
    // A new address is built from the text, and only the port is taken from the current one.
    // Reading that port first is what keeps an earlier connectionTesterPort setting.
    manager.SetConnectionTesterAddress(SystemAddress(value.AsUTF8().c_str(), current.port));
}
int32_t Network_get_connectionTesterPort() { return GetNetworkManager().GetConnectionTesterAddress().port; }
void Network_set_connectionTesterPort(int32_t value)
{
    // Read, change, store: the address is changed in a local copy and takes effect only through
    // the final set call. The port is narrowed to 16 bits, as for the facilitator.
    NetworkManager& manager = GetNetworkManager();
    SystemAddress address = manager.GetConnectionTesterAddress();
    address.port = uint16_t(value);
    manager.SetConnectionTesterAddress(address);
}
mono_byte Network_HavePublicAddress() { return HavePublicAddress(); }
int32_t Network_get_maxConnections() { return GetNetworkManager().GetMaxConnections(); }
void Network_set_maxConnections(int32_t value) { GetNetworkManager().SetMaxConnections(value); }
EngineString Network_get_proxyIP() { return GetNetworkManager().GetProxyAddress().ToString(false); }
void Network_set_proxyIP(ICallString value)
{
    NetworkManager& manager = GetNetworkManager();
    SystemAddress address = manager.GetProxyAddress();
    // The proxy address is replaced only when the text parses; otherwise the earlier one stays in
    // force.
    if (address.SetBinaryAddress(value.AsUTF8().c_str()))
        manager.SetProxyAddress(address);
}
int32_t Network_get_proxyPort() { return GetNetworkManager().GetProxyAddress().port; }
void Network_set_proxyPort(int32_t value)
{
    // Starts from the current proxy address so that setting the port does not lose the host, which
    // makes the order of setting proxyIP and proxyPort unimportant for a host that is already
    // stored.
    NetworkManager& manager = GetNetworkManager();
    SystemAddress address = manager.GetProxyAddress();
    address.port = uint16_t(value);
    manager.SetProxyAddress(address);
}
mono_byte Network_get_useProxy() { return GetNetworkManager().GetUseProxy(); }
void Network_set_useProxy(mono_byte value) { GetNetworkManager().SetUseProxy(value != 0); }
EngineString Network_get_proxyPassword() { return GetNetworkManager().GetProxyPassword(); }
void Network_set_proxyPassword(ICallString value) { GetNetworkManager().SetProxyPassword(value.AsUTF8()); }
EngineString Network_get_incomingPassword() { return GetNetworkManager().GetIncomingPassword(); }
void Network_set_incomingPassword(ICallString value) { GetNetworkManager().SetIncomingPassword(value.AsUTF8()); }
// Builds a new managed array on each read, with one element per entry of the player table and in
// the same order. Scripts that read it in a loop allocate every time.
MonoArray* Network_get_connections()
{
    const NetworkManager::PlayerTableList& players = GetNetworkManager().GetPlayerTable();
    MonoClass* playerClass = GetCommonScriptingClasses().networkPlayer;
    // A missing player class gives null and not an empty array; an allocation failure below does
    // the same.
    if (playerClass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), playerClass, players.size());
    if (array == nullptr)
        return nullptr;
    // The elements are written as a packed run of 32-bit ints, so the managed player type must be
    // a value type holding just its index. A table with indices 1, 2 and 5 becomes the ints 1, 2,
    // 5; another field in that type would shift every element after the first.
    int32_t* elements = GetScriptingArrayData<int32_t>(array);
    for (size_t i = 0; i < players.size(); ++i)
        elements[i] = players[i].playerIndex;
    return array;
}
int32_t Network_Internal_ConnectToSingleIP(ICallString IP, int32_t remotePort, int32_t localPort, ICallString password)
{
    // Address and password are converted to UTF-8 here; the ports are passed on as plain ints,
    // without the 16-bit narrowing of the address setters.
    return GetNetworkManager().Connect(IP.AsUTF8(), remotePort, localPort, password.AsUTF8());
}
int32_t Network_Internal_ConnectToGuid(ICallString guid, ICallString password)
{
    return GetNetworkManager().ConnectToGUID(guid.AsUTF8(), 0, password.AsUTF8());
}
int32_t Network_Internal_ConnectToIPs(MonoArray* IP, int32_t remotePort, int32_t localPort, ICallString password)
{
    std::vector<EngineString> addresses;
    // A null array is treated as an empty list, and the manager decides what to answer to that.
    if (IP != nullptr)
    {
        MonoString** texts = GetScriptingArrayData<MonoString*>(IP);
        // The order of the managed array is kept in the list.
        for (size_t i = 0; i < GetScriptingArrayLength(IP); ++i)
            addresses.push_back(ScriptingStringToCpp(texts[i]));
    }
    return GetNetworkManager().ConnectToIPs(addresses, remotePort, localPort, password.AsUTF8());
}
Object* Network_INTERNAL_CALL_Instantiate(MonoObject* prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group)
{
    Object* object = ScriptingObjectToObject<Object>(prefab);
    // A null or destroyed prefab raises before the dereference below; the managed object is passed
    // along for the exception.
    if (object == nullptr)
        RaiseNullExceptionObject(prefab);
    // The manager creates the copy and its result goes back to the script as it is.
    return GetNetworkManager().Instantiate(*object, position, rotation, group);
}

// NetworkPlayer ------------------------------------------------------------------------------------

EngineString NetworkPlayer_Internal_GetIPAddress(int32_t index) { return GetNetworkManager().GetIPAddress(index); }
int32_t NetworkPlayer_Internal_GetPort(int32_t index) { return GetNetworkManager().GetPort(index); }
EngineString NetworkPlayer_Internal_GetExternalIP() { return GetNetworkManager().GetExternalIP(); }
int32_t NetworkPlayer_Internal_GetExternalPort() { return GetNetworkManager().GetExternalPort(); }
EngineString NetworkPlayer_Internal_GetLocalIP() { return GetLocalIP(); }
int32_t NetworkPlayer_Internal_GetLocalPort() { return GetNetworkManager().GetLocalPort(); }
// Same source as Network_Internal_GetPlayer, so both report the same local player ID.
int32_t NetworkPlayer_Internal_GetPlayerIndex() { return GetNetworkManager().GetPlayerID(); }
EngineString NetworkPlayer_Internal_GetGUID(int32_t index) { return GetNetworkManager().GetPlayerGUID(index); }
// Asks the local peer for its own GUID, while the indexed form above looks up a player's.
EngineString NetworkPlayer_Internal_GetLocalGUID() { return GetNetworkManager().GetPeer().GetMyGUID().ToString(); }

// MasterServer -------------------------------------------------------------------------------------

EngineString MasterServer_get_ipAddress() { return GetMasterServerInterface().GetIPAddress(); }
// The master server calls go to their own interface object, not to the network manager, and
// likewise make no null test.
void MasterServer_set_ipAddress(ICallString value) { GetMasterServerInterface().SetIPAddress(value.AsUTF8()); }
int32_t MasterServer_get_port() { return GetMasterServerInterface().GetPort(); }
void MasterServer_set_port(int32_t value) { GetMasterServerInterface().SetPort(value); }
// Starts the query and returns nothing; scripts collect the answers later through PollHostList.
void MasterServer_RequestHostList(ICallString gameTypeName) { GetMasterServerInterface().QueryHostList(gameTypeName.AsUTF8()); }
MonoArray* MasterServer_PollHostList()
{
    MonoClass* hostClass = GetCommonScriptingClasses().hostData;
    // Without the managed host class there is nothing to fill, so the result is null and not an
    // empty array.
    if (hostClass == nullptr)
        return nullptr;
    // Takes the list into a local so that the data pointer and size below stay valid while the
    // managed objects are created.
    const MasterServerInterface::HostList hosts = GetMasterServerInterface().GetHostList();
    // The lambda runs for a host and its managed instance, and copies the native entry into the
    // instance's fields by name.
    return VectorToScriptingClassArray(hosts.data(), hosts.size(), hostClass, [hostClass](const HostData& host, MonoObject* instance) {
        // mono_field_set_value expects a pointer to the data for a value field but the object
        // pointer itself for a reference field. That is why the ints and the bool below are passed
        // with & and the strings and the array without.
        auto setField = [&](const char* name, void* value) {
            // A name the class does not have is skipped silently, so a field renamed on the
            // managed side would just keep its default value.
            if (MonoClassField* field = mono_class_get_field_from_name(hostClass, name))
                mono_field_set_value(instance, field, value);
        };
        // The locals give each number the 32-bit width of a managed int, because Mono copies as
        // many bytes as the field's type has.
        int32_t nat = host.useNat, players = host.connectedPlayers, limit = host.playerLimit, port = host.port;
        // A managed bool field is one byte wide, so the flag is passed as a mono_byte and not as
        // an int.
        mono_byte password = host.passwordProtected ? 1 : 0;
        MonoArray* addresses = mono_array_new(mono_domain_get(), mono_get_string_class(), host.IP.size());
        // If the array cannot be allocated, the filling is skipped and m_IP is set to null; the
        // other fields are still set.
        if (addresses != nullptr)
        {
            MonoString** texts = GetScriptingArrayData<MonoString*>(addresses);
            // The slots hold managed references, so each string is stored through the array helper
            // and not by a plain assignment. A host with two addresses gives a two-element array
            // in the same order.
            for (size_t i = 0; i < host.IP.size(); ++i)
                StoreScriptingArrayReference(addresses, reinterpret_cast<MonoObject**>(&texts[i]),
                                             reinterpret_cast<MonoObject*>(CppStringToScripting(host.IP[i])));
        }
        setField("m_Nat", &nat);
        setField("m_GameType", CppStringToScripting(host.gameType));
        setField("m_GameName", CppStringToScripting(host.gameName));
        setField("m_ConnectedPlayers", &players);
        setField("m_PlayerLimit", &limit);
        setField("m_IP", addresses);
        setField("m_Port", &port);
        setField("m_PasswordProtected", &password);
        setField("m_Comment", CppStringToScripting(host.comment));
        setField("m_GUID", CppStringToScripting(host.guid));
    });
}
void MasterServer_RegisterHost(ICallString gameTypeName, ICallString gameName, ICallString comment)
{
    // All three texts are converted to UTF-8 and passed on in the order type, name, comment;
    // swapping two of them would still compile.
    GetMasterServerInterface().RegisterHost(gameTypeName.AsUTF8(), gameName.AsUTF8(), comment.AsUTF8());
}
void MasterServer_UnregisterHost() { GetMasterServerInterface().UnregisterHost(); }
// Empties the list held by the interface. Arrays already returned by PollHostList are separate
// managed objects and keep their content.
void MasterServer_ClearHostList() { GetMasterServerInterface().ClearHostList(); }
int32_t MasterServer_get_updateRate() { return GetMasterServerInterface().GetUpdateRate(); }
void MasterServer_set_updateRate(int32_t value) { GetMasterServerInterface().SetUpdateRate(value); }
mono_byte MasterServer_get_dedicatedServer() { return GetMasterServerInterface().GetDedicatedServer(); }
void MasterServer_set_dedicatedServer(mono_byte value) { GetMasterServerInterface().SetDedicatedServer(value != 0); }
