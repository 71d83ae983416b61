#pragma once
// Shared pieces of the script-field transfer: the stand-in value types whose traits
// give the stored type names of script data ("int" for Int32, "PPtr<$...>" for
// references), the in-place storage of a field, and the tests of transfer functions.
// Private to MonoBehaviourSerialization and MonoBehaviourSerialization_Array.
#include <type_traits>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/EngineString.h"

// An Int32 stored under the type name "int".
struct ScriptInt
{
    int value;
};
template<>
struct SerializeTraits<ScriptInt>
{
    static const char* GetTypeString() { return "int"; }
    static constexpr bool IsBasicType() { return true; }
    static constexpr int MinimumStoredSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(ScriptInt& data, TransferFunction& transfer) { transfer.TransferBasicData(data.value); }
};

// The object reference of a script field or array element while it is transferred.
// Arrays read their elements under "PPtr<$>", which accepts any stored "PPtr<...>".
struct ScriptPPtr
{
    int instanceID = 0;
};
template<>
struct SerializeTraits<ScriptPPtr>
{
    static const char* GetTypeString() { return "PPtr<$>"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(ScriptPPtr& data, TransferFunction& transfer) { transfer.TransferPPtr(data.instanceID); }
};

// "PPtr<$" + the class's name (no namespace) + ">"; any length (the name is never cut,
// so the type-tree builder and the safe reader always agree).
EngineString BuildScriptPPtrTypeName(MonoClass* klass);

// The managed wrapper of an instance ID as a reading transfer resolves it (on the
// loading thread when the transfer's flags say so); null for 0, and null with the error of a
// reference to another class when the object is not an instance of klass.
MonoObject* ScriptReferenceForInstanceID(int instanceID, int transferFlags, MonoClass* klass);

// A new object of the class with its parameterless constructor run (exceptions logged).
MonoObject* NewScriptObjectConstructed(MonoClass* klass);

// The field's current managed object (a reference-type field); null without owner.
inline MonoObject* GetScriptFieldObject(MonoObject* owner, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (owner != nullptr)
        mono_field_get_value(owner, field, &value);
    return value;
}
inline void SetScriptFieldObject(MonoObject* owner, MonoClassField* field, void* value)
{
    if (owner != nullptr)
        mono_field_set_value(owner, field, value);
}

template<class TransferFunction>
constexpr bool IsProxyTransfer()
{
    return std::is_same<TransferFunction, ProxyTransfer>::value;
}
template<class TransferFunction>
constexpr bool IsSafeRead()
{
    return std::is_same<TransferFunction, SafeBinaryRead>::value;
}
template<class TransferFunction>
constexpr bool IsRemap()
{
    return std::is_same<TransferFunction, RemapPPtrTransfer>::value;
}
template<class TransferFunction>
constexpr bool IsStreamedRead()
{
    return std::is_same<TransferFunction, StreamedBinaryRead<false> >::value ||
           std::is_same<TransferFunction, StreamedBinaryRead<true> >::value;
}

// The three reading transfer functions.
template<class TransferFunction>
constexpr bool IsReadingTransfer()
{
    return IsStreamedRead<TransferFunction>() || IsSafeRead<TransferFunction>();
}

// Explicit instantiation for the six transfer functions of script data.
#define INSTANTIATE_SCRIPT_TRANSFER(MACRO) \
    MACRO(SafeBinaryRead)                  \
    MACRO(StreamedBinaryRead<false>)       \
    MACRO(StreamedBinaryRead<true>)        \
    MACRO(StreamedBinaryWrite<false>)      \
    MACRO(ProxyTransfer)                   \
    MACRO(RemapPPtrTransfer)
