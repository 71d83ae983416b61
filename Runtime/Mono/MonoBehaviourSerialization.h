#pragma once
// The transfer of a script object's fields: the managed class is walked through the
// runtime's reflection at every transfer and each selected field is transferred by its
// kind, in all six transfer functions (no byte-swapping writer). Reading transfers write
// into the managed instance as they go; the others only read it, except that null lists,
// arrays, nested classes and script-object array elements are filled in.
// Runs on the thread of the transfer (reads also on the loading thread); no lock taken.
#include "PlatformDependent/Win/MonoFunctions.h"

struct CommonScriptingClasses;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;

// Meta flags of every script field; Boolean fields and arrays add kScriptBoolFieldFlag.
enum
{
    kScriptFieldMetaFlags = 0x800,
    kScriptBoolFieldFlag = 0x100,
    // Classes nested deeper than this end their walk at the next nested field.
    kScriptMaxNestingDepth = 7,
};

// One class walk: the instance (null while the element class of a script-object array is
// described for a type tree), the class walked (the instance's class or one of its bases).
struct ScriptTransferState
{
    MonoObject* instance = nullptr;
    MonoClass* klass = nullptr;
    bool allowPrivate = false;
    const CommonScriptingClasses* classes = nullptr;
    int depth = 0;
};

// Whether the class carries the "SerializePrivateVariables" attribute.
bool HasSerializePrivateVariables(MonoClass* klass);

// The depth-0 entry: the fields of instance, walked as class klass.
void TransferScriptData(SafeBinaryRead& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptData(StreamedBinaryRead<false>& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptData(StreamedBinaryRead<true>& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptData(StreamedBinaryWrite<false>& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptData(ProxyTransfer& transfer, MonoObject* instance, MonoClass* klass);
void TransferScriptData(RemapPPtrTransfer& transfer, MonoObject* instance, MonoClass* klass);

// The walk of one class (bases first); instantiated for the six transfer functions.
template<class TransferFunction>
void TransferScriptFields(const ScriptTransferState& state, TransferFunction& transfer);

// An array (kind 29) or List<T> (kind 21) field of owner, with field type and kind.
template<class TransferFunction>
void TransferScriptArray(MonoObject* owner, MonoClassField* field, const char* name, const ScriptTransferState& state,
                         TransferFunction& transfer, MonoType* fieldType, int typeKind, int metaFlags);

// A class whose instances may be nested in script data: marked serializable, from one of
// the Mono manager's images other than the core library.
bool IsSerializableScriptClass(MonoClass* klass);
// The element type of an enumeration: kind Byte or Int32, or another kind (unsupported).
int ScriptEnumBaseKind(MonoClass* enumClass);
