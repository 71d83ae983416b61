#include "Runtime/Network/PackMonoRPC.h"
#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Allocator/LinearAllocator.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocationNoArgs.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The runtime's type codes of the parameter kinds an RPC carries.
enum
{
    kRPCTypeBoolean = 2,
    kRPCTypeInt = 8,
    kRPCTypeFloat = 12,
    kRPCTypeString = 14,
    kRPCTypeValueType = 17,
    kRPCTypeArray = 29,
};
enum RPCValueKind { kRPCValueUnsupported, kRPCValueNetworkPlayer, kRPCValueViewID, kRPCValueVector3, kRPCValueQuaternion, kRPCValueMessageInfo };

const size_t kRPCMaxStringBytes = 4095;
const size_t kRPCUnpackBlockSize = 1024;
const size_t kRPCSlotAlignment = 4;

// The managed layout of a NetworkMessageInfo: time stamp, sender, view ID (level prefix, ID, type).
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, sender) == 8 &&
                  offsetof(NetworkMessageInfo, viewID) == 12 && sizeof(NetworkViewID) == 12,
              "NetworkMessageInfo matches its managed struct");

int ContextID(Object* context) { return context != nullptr ? context->GetInstanceID() : 0; }

EngineString TypeName(MonoType* type)
{
    char* name = type != nullptr ? mono_type_get_name(type) : nullptr;
    EngineString text(name != nullptr ? name : "");
    if (name != nullptr)
        g_free(name);
    return text;
}

RPCValueKind ValueKindOf(MonoClass* klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (klass == nullptr)
        return kRPCValueUnsupported;
    if (klass == common.networkPlayer)
        return kRPCValueNetworkPlayer;
    if (klass == common.networkViewID)
        return kRPCValueViewID;
    if (klass == common.vector3)
        return kRPCValueVector3;
    if (klass == common.quaternion)
        return kRPCValueQuaternion;
    if (klass == common.networkMessageInfo)
        return kRPCValueMessageInfo;
    return kRPCValueUnsupported;
}

// Only arrays of bytes travel: any other element type would be sent as its raw bytes.
bool IsByteArrayClass(MonoClass* klass)
{
    return klass != nullptr && mono_class_get_element_class(klass) == mono_get_byte_class();
}

struct RPCSignature
{
    explicit RPCSignature(ScriptingMethod* method) : signature(mono_method_signature(method->monoMethod))
    {
        count = signature != nullptr ? int(mono_signature_get_param_count(signature)) : 0;
    }
    // The parameter types in order (iterated once per pass).
    MonoType* Next() { return signature != nullptr ? mono_signature_get_params(signature, &iterator) : nullptr; }

    MonoMethodSignature* signature;
    void* iterator = nullptr;
    int count = 0;
};

// A call with the argument pointers the unpacker built.
class RPCInvocation : public ScriptingInvocationNoArgs
{
public:
    explicit RPCInvocation(const ScriptingMethod* m) : ScriptingInvocationNoArgs(m) {}
    MonoObject* InvokeWith(void** arguments, MonoObject** exception) { return InvokeWithArguments(arguments, exception); }
};

NetworkViewID ViewIDFromManaged(const void* data)
{
    uint32_t fields[3];
    std::memcpy(fields, data, sizeof(fields));
    return NetworkViewID::FromFields(fields[0], fields[1], fields[2]);
}

void ViewIDToManaged(const NetworkViewID& id, void* data)
{
    const uint32_t fields[3] = {id.GetLevelPrefix(), id.GetIDNumber(), id.GetType()};
    std::memcpy(data, fields, sizeof(fields));
}

bool WriteValueType(RPCValueKind kind, MonoObject* argument, BitStreamPacker& packer)
{
    const void* data = mono_object_unbox(argument);
    switch (kind)
    {
        case kRPCValueNetworkPlayer:
        {
            int32_t player;
            std::memcpy(&player, data, sizeof(player));
            packer.Serialize(player);
            return true;
        }
        case kRPCValueViewID:
        {
            NetworkViewID id = ViewIDFromManaged(data);
            packer.Serialize(id);
            return true;
        }
        case kRPCValueVector3:
        {
            Vector3f v;
            std::memcpy(&v, data, sizeof(float) * 3);
            packer.Serialize(v, -1.0f);
            return true;
        }
        case kRPCValueQuaternion:
        {
            Quaternionf q;
            std::memcpy(&q, data, sizeof(float) * 4);
            packer.Serialize(q, -1.0f);
            return true;
        }
        default:
            return false;
    }
}
}  // namespace

int FindRPCMethod(Object* object, const char* name, ScriptingMethod*& method, Object* context)
{
    method = nullptr;
    if (object == nullptr || !object->IsDerivedFrom(CLASS_MonoBehaviour))
    {
        ErrorStringObject("RPC call failed because the observed object is not a script.", ContextID(context));
        return -1;
    }
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
    ScriptingMethod* found = behaviour.FindMethod(name);
    if (found == nullptr)
    {
        if (behaviour.GetInstance() != nullptr)
            return 0;
        ErrorStringObject(Format("RPC call failed because the script couldn't be loaded. The function was '%s'.", name), ContextID(context));
        return -1;
    }
    MonoClass* rpc = GetCommonScriptingClasses().rpc;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(found->monoMethod);
    const bool hasAttribute = rpc != nullptr && attributes != nullptr && mono_custom_attrs_has_attr(attributes, rpc);
    if (attributes != nullptr)
        mono_custom_attrs_free(attributes);
    if (!hasAttribute)
    {
        ErrorStringObject(Format("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add "
                                 "the RPC attribute in front of the function declaration",
                                 name, behaviour.GetScriptClassName().c_str()),
                          ContextID(context));
        return -1;
    }
    method = found;
    return 1;
}

bool PackRPCParameters(ScriptingMethod* method, MonoArray* arguments, BitStream& stream, Object* context, bool write)
{
    const char* methodName = mono_method_get_name(method->monoMethod);
    RPCSignature signature(method);
    const int declared = signature.count;
    const int supplied = arguments != nullptr ? int(GetScriptingArrayLength(arguments)) : 0;
    if (supplied != declared && supplied + 1 != declared)
    {
        ErrorStringObject(Format("Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc declaration. "
                                 "Expected %d but got %d parameters.",
                                 methodName, declared, supplied),
                          ContextID(context));
        return false;
    }
    MonoObject** elements = arguments != nullptr ? GetScriptingArrayData<MonoObject*>(arguments) : nullptr;
    BitStreamPacker packer(stream, false);
    for (int i = 0; i < declared; ++i)
    {
        MonoType* type = signature.Next();
        const int code = mono_type_get_type(type);
        MonoClass* klass = mono_class_from_mono_type(type);
        if (i == supplied)
        {
            if (code == kRPCTypeValueType && ValueKindOf(klass) == kRPCValueMessageInfo)
                return true;
            ErrorStringObject(Format("Sending RPC '%s' failed because the number of supplied parameters doesn't match the RPC "
                                     "declaration. Expected %d but got %d parameters.",
                                     methodName, declared, supplied),
                              ContextID(context));
            return false;
        }
        MonoObject* argument = elements[i];
        if (argument == nullptr)
        {
            ErrorStringObject(Format("Sending RPC failed because '%s' parameter %d was null", methodName, i), ContextID(context));
            return false;
        }
        MonoClass* argumentClass = mono_object_get_class(argument);
        MonoType* argumentType = mono_class_get_type(argumentClass);
        const int argumentCode = mono_type_get_type(argumentType);
        const bool classDiffers = (code == kRPCTypeValueType || code == kRPCTypeArray) && argumentClass != klass;
        if (argumentCode != code || classDiffers)
        {
            ErrorStringObject(Format("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. Expected '%s' but "
                                     "got '%s'",
                                     methodName, i, TypeName(type).c_str(), TypeName(argumentType).c_str()),
                              ContextID(context));
            return false;
        }
        bool supported = true;
        switch (code)
        {
            case kRPCTypeBoolean:
                if (write)
                {
                    bool value = *static_cast<const mono_byte*>(mono_object_unbox(argument)) != 0;
                    packer.Serialize(value);
                }
                break;
            case kRPCTypeInt:
                if (write)
                {
                    int32_t value;
                    std::memcpy(&value, mono_object_unbox(argument), sizeof(value));
                    packer.Serialize(value);
                }
                break;
            case kRPCTypeFloat:
                if (write)
                {
                    float value;
                    std::memcpy(&value, mono_object_unbox(argument), sizeof(value));
                    packer.Serialize(value, -1.0f);
                }
                break;
            case kRPCTypeString:
            {
                EngineString text = ScriptingStringToCpp(reinterpret_cast<MonoString*>(argument));
                if (text.size() > kRPCMaxStringBytes)
                    ErrorStringObject("Strings sent via RPC calls may not be larger than 4096 UTF8 characters", ContextID(context));
                if (write)
                    packer.Serialize(text);
                break;
            }
            case kRPCTypeValueType:
            {
                const RPCValueKind kind = ValueKindOf(klass);
                supported = kind != kRPCValueUnsupported && kind != kRPCValueMessageInfo;
                if (supported && write)
                    WriteValueType(kind, argument, packer);
                break;
            }
            case kRPCTypeArray:
            {
                supported = IsByteArrayClass(klass);
                if (supported && write)
                {
                    MonoArray* array = reinterpret_cast<MonoArray*>(argument);
                    int32_t count = int32_t(GetScriptingArrayLength(array));
                    packer.Serialize(count);
                    packer.Serialize(GetScriptingArrayData<uint8_t>(array), size_t(count));
                }
                break;
            }
            default:
                supported = false;
                break;
        }
        if (!supported)
        {
            ErrorStringObject(Format("Sending RPC failed because '%s' parameter %d (%s) is not supported.", methodName, i,
                                     TypeName(type).c_str()),
                              ContextID(context));
            return false;
        }
    }
    return true;
}

bool SerializeRPCParameters(Vorna::GameObject& gameObject, const char* name, BitStream& stream, MonoArray* arguments,
                            Object* context)
{
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        ScriptingMethod* method = nullptr;
        const int result = FindRPCMethod(&gameObject.GetComponentAtIndex(i), name, method, context);
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        // Written once; every further declaring script is only checked against the arguments.
        if (!PackRPCParameters(method, arguments, stream, context, !found))
            return false;
        found = true;
    }
    if (!found)
    {
        ErrorStringObject(Format("RPC call failed because the function '%s' does not exist in the any script attached to'%s'", name,
                                 gameObject.GetName()),
                          ContextID(context));
        return false;
    }
    return true;
}

bool UnpackAndInvokeRPCMethod(MonoBehaviour& behaviour, ScriptingMethod* method, BitStream& stream, SystemAddress sender,
                              NetworkViewID viewID, uint64_t timestamp, Object* context)
{
    LinearAllocator allocator(kRPCUnpackBlockSize, kMemSerializationTemp);
    RPCSignature signature(method);
    void** arguments =
        static_cast<void**>(allocator.Allocate(sizeof(void*) * size_t(signature.count > 0 ? signature.count : 1), alignof(void*)));
    BitStreamPacker packer(stream, true);
    // The argument array lives outside the collector's sight: the managed arguments are pinned
    // by handles until the call returns.
    dynamic_array<uint32_t> handles(kMemSerializationTemp);
    bool valid = arguments != nullptr;
    for (int i = 0; valid && i < signature.count; ++i)
    {
        MonoType* type = signature.Next();
        const int code = mono_type_get_type(type);
        MonoClass* klass = mono_class_from_mono_type(type);
        void* slot = nullptr;
        switch (code)
        {
            case kRPCTypeBoolean:
            {
                bool value = false;
                packer.Serialize(value);
                slot = allocator.Allocate(1, kRPCSlotAlignment);
                if (slot != nullptr)
                    *static_cast<mono_byte*>(slot) = value ? 1 : 0;
                break;
            }
            case kRPCTypeInt:
            {
                int32_t value = 0;
                packer.Serialize(value);
                if ((slot = allocator.Allocate(sizeof(value), kRPCSlotAlignment)) != nullptr)
                    std::memcpy(slot, &value, sizeof(value));
                break;
            }
            case kRPCTypeFloat:
            {
                float value = 0.0f;
                packer.Serialize(value, -1.0f);
                if ((slot = allocator.Allocate(sizeof(value), kRPCSlotAlignment)) != nullptr)
                    std::memcpy(slot, &value, sizeof(value));
                break;
            }
            case kRPCTypeString:
            {
                EngineString text;
                packer.Serialize(text);
                // A reference argument: the string itself (none when decoding failed).
                MonoString* managed = packer.HasNoErrors() ? CppStringToScripting(text) : nullptr;
                if (managed != nullptr)
                    handles.push_back(mono_gchandle_new(reinterpret_cast<MonoObject*>(managed), true));
                arguments[i] = managed;
                continue;
            }
            case kRPCTypeValueType:
            {
                const RPCValueKind kind = ValueKindOf(klass);
                if (kind == kRPCValueNetworkPlayer)
                {
                    int32_t player = -1;
                    packer.Serialize(player);
                    if ((slot = allocator.Allocate(sizeof(player), kRPCSlotAlignment)) != nullptr)
                        std::memcpy(slot, &player, sizeof(player));
                }
                else if (kind == kRPCValueViewID)
                {
                    NetworkViewID id;
                    packer.Serialize(id);
                    if ((slot = allocator.Allocate(sizeof(NetworkViewID), kRPCSlotAlignment)) != nullptr)
                        ViewIDToManaged(id, slot);
                }
                else if (kind == kRPCValueVector3)
                {
                    Vector3f v(0.0f, 0.0f, 0.0f);
                    packer.Serialize(v, -1.0f);
                    if ((slot = allocator.Allocate(sizeof(float) * 3, kRPCSlotAlignment)) != nullptr)
                        std::memcpy(slot, &v, sizeof(float) * 3);
                }
                else if (kind == kRPCValueQuaternion)
                {
                    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
                    packer.Serialize(q, -1.0f);
                    if ((slot = allocator.Allocate(sizeof(float) * 4, kRPCSlotAlignment)) != nullptr)
                        std::memcpy(slot, &q, sizeof(float) * 4);
                }
                else if (kind == kRPCValueMessageInfo)
                {
                    NetworkMessageInfo info;
                    info.timestamp = double(int64_t(timestamp)) / 1000.0;
                    NetworkManager* manager = GetNetworkManagerPtr();
                    // A call a player makes to itself comes from its own address, which is in
                    // no player table: its sender is the player itself.
                    info.sender = manager == nullptr                 ? -1
                                  : sender == manager->GetOwnAddress() ? manager->GetPlayerID()
                                                                       : manager->FindPlayerByAddress(sender);
                    info.viewID = viewID;
                    if ((slot = allocator.Allocate(sizeof(info), alignof(double))) != nullptr)
                        std::memcpy(slot, &info, sizeof(info));
                }
                else
                    valid = false;
                break;
            }
            case kRPCTypeArray:
            {
                int32_t count = -1;
                packer.Serialize(count);
                // The count comes from the peer: it must fit the bits that are left.
                if (!IsByteArrayClass(klass) || !packer.HasNoErrors() || count < 0 ||
                    size_t(count) > stream.GetNumberOfUnreadBits() / 8)
                {
                    valid = false;
                    break;
                }
                MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), uintptr_t(count));
                if (array != nullptr)
                {
                    handles.push_back(mono_gchandle_new(reinterpret_cast<MonoObject*>(array), true));
                    packer.Serialize(GetScriptingArrayData<uint8_t>(array), size_t(count));
                }
                arguments[i] = array;
                valid = array != nullptr;
                continue;
            }
            default:
                valid = false;
                break;
        }
        if (valid && slot == nullptr)
            valid = false;
        arguments[i] = slot;
    }

    bool result = false;
    if (valid && packer.HasNoErrors())
    {
        const int behaviourID = behaviour.GetInstanceID();
        MonoObject* instance = behaviour.GetInstance();
        RPCInvocation invocation(method);
        invocation.object = instance;
        invocation.contextInstanceID = behaviourID;
        invocation.classContextForProfiler = behaviour.GetClass();
        MonoObject* exception = nullptr;
        MonoObject* returned = invocation.InvokeWith(arguments, &exception);
        if (exception == nullptr)
        {
            // The method may have destroyed its own behaviour.
            Object* alive = Object::IDToPointer(behaviourID);
            if (returned != nullptr && alive == &behaviour && behaviour.GetInstance() == instance)
                behaviour.StartCoroutineOn(method, returned);
            result = true;
        }
    }
    else
        ErrorStringObject(Format("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                                 "'%s' of '%s'.",
                                 mono_method_get_name(method->monoMethod), behaviour.GetScriptClassName().c_str()),
                          ContextID(context));
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
    allocator.FreeAll();
    return result;
}

bool InvokeRPCOnGameObject(Vorna::GameObject& gameObject, const char* name, BitStream& stream, SystemAddress sender,
                           NetworkViewID viewID, uint64_t timestamp, Object* context)
{
    const size_t start = stream.GetReadOffset();
    const int gameObjectID = gameObject.GetInstanceID();
    const EngineString gameObjectName(gameObject.GetName());
    bool found = false;
    for (int i = 0;; ++i)
    {
        // A method may change (or destroy) the game object it runs on.
        Object* object = Object::IDToPointer(gameObjectID);
        Vorna::GameObject* go = object != nullptr && object->IsDerivedFrom(CLASS_GameObject) ? static_cast<Vorna::GameObject*>(object) : nullptr;
        if (go == nullptr || i >= go->GetComponentCount())
            break;
        if (go->GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        ScriptingMethod* method = nullptr;
        Vorna::Component& component = go->GetComponentAtIndex(i);
        const int result = FindRPCMethod(&component, name, method, context);
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        stream.SetReadOffset(start);
        if (!UnpackAndInvokeRPCMethod(static_cast<MonoBehaviour&>(component), method, stream, sender, viewID, timestamp, context))
            return false;
        found = true;
    }
    if (!found)
    {
        ErrorStringObject(Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                                 gameObjectName.c_str()),
                          ContextID(context));
        return false;
    }
    return true;
}
