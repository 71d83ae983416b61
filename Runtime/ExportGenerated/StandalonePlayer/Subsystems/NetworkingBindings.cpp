// The bodies of the networking table's internal calls.
#include "NetworkingBindings.gen.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/PingRecord.h"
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
    if (packer == nullptr)
        RaiseNullException("%s", "");
    return *packer;
}

// The record of a managed ping: its first field, swapped to null once by DestroyPing.
void** PingSlot(MonoObject* self) { return &ScriptingObjectNativePtr(self); }
PingRecord* PingOf(MonoObject* self) { return static_cast<PingRecord*>(__atomic_load_n(PingSlot(self), __ATOMIC_ACQUIRE)); }

int OwnerOf(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetViewIDAllocator().FindOwner(id) : -1;
}
}  // namespace

void NetworkView_Internal_RPC(NetworkView& self, ICallString name, int32_t mode, MonoArray* args)
{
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
void NetworkView_set_group(NetworkView& self, int32_t value) { self.SetGroup(uint32_t(value)); }
mono_byte NetworkView_SetScope(NetworkView& self, int32_t player, mono_byte relevant) { return self.SetScope(player, relevant != 0); }
NetworkView* NetworkView_INTERNAL_CALL_Find(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->ViewIDAtIndex(viewID) : nullptr;
}

NetworkViewID NetworkViewID_get_unassigned() { return NetworkViewID::GetUnassignedViewID(); }
mono_byte NetworkViewID_INTERNAL_CALL_Internal_IsMine(const NetworkViewID& value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && OwnerOf(value) == manager->GetPlayerID();
}
void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(const NetworkViewID& value, int32_t& player) { player = OwnerOf(value); }
mono_byte NetworkViewID_INTERNAL_CALL_Internal_Compare(const NetworkViewID& lhs, const NetworkViewID& rhs) { return lhs == rhs; }
EngineString NetworkViewID_INTERNAL_CALL_Internal_GetString(const NetworkViewID& value) { return value.ToString(); }

NetworkView* NetworkMessageInfo_NullNetworkView() { return nullptr; }

void BitStream_Serializeb(MonoObject* self, mono_byte& value)
{
    bool flag = value != 0;
    PackerOrThrow(self).Serialize(flag);
    value = flag ? 1 : 0;
}
void BitStream_Serializec(MonoObject* self, mono_unichar2& value)
{
    // A char travels as its low byte.
    uint8_t byte = uint8_t(value);
    PackerOrThrow(self).Serialize(byte);
    value = byte;
}
void BitStream_Serializes(MonoObject* self, int16_t& value) { PackerOrThrow(self).Serialize(value); }
void BitStream_Serializei(MonoObject* self, int32_t& value) { PackerOrThrow(self).Serialize(value); }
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
void BitStream_Serialize(MonoObject* self, MonoString*& value)
{
    BitStreamPacker& packer = PackerOrThrow(self);
    if (packer.IsWriting())
    {
        EngineString text = value != nullptr ? ScriptingStringToCpp(value) : EngineString();
        packer.Serialize(text);
        return;
    }
    EngineString text;
    packer.Serialize(text);
    StoreScriptingReference(&value, reinterpret_cast<MonoObject*>(CppStringToScripting(text)));
}
mono_byte BitStream_get_isReading(MonoObject* self) { return PackerOrThrow(self).IsReading(); }
mono_byte BitStream_get_isWriting(MonoObject* self) { return PackerOrThrow(self).IsWriting(); }

void Ping_ctor(MonoObject* self, ICallString address)
{
    PingRecord* record = VORNA_NEW(PingRecord, kMemNetwork)(address.AsUTF8().c_str());
    __atomic_store_n(PingSlot(self), record, __ATOMIC_RELEASE);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->PingWrapper(record);
}
void Ping_DestroyPing(MonoObject* self)
{
    // Any thread (the finalizer's too): only the caller that takes the record releases it.
    PingRecord* record = static_cast<PingRecord*>(__atomic_exchange_n(PingSlot(self), nullptr, __ATOMIC_ACQ_REL));
    if (record != nullptr)
        record->Release();
}
mono_byte Ping_get_isDone(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    return record != nullptr && record->GetIsDone();
}
int32_t Ping_get_time(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    return record != nullptr ? record->GetTime() : -1;
}
EngineString Ping_get_ip(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    return record != nullptr ? record->GetAddress() : EngineString();
}
