// MonoBehaviour's transfer template and its transfer slots: the behaviour's fields, the
// script reference, the name, then the script data of the instance's class.
#include <type_traits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (IsRemap<TransferFunction>())
    {
        const int newID = transfer.GetNewInstanceIDforOldInstanceID(m_Script.GetInstanceID());
        if (transfer.IsReadingPPtr())
            SetScript(PPtr<MonoScript>(newID));
    }
    else
    {
        // Read into a copy: a changed script goes through SetScript and its instance
        // rebuild, so the fields below land in an instance of the class just read.
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script", 0);
        transfer.Transfer(m_Name, "m_Name", kMetaHidden);
        transfer.Align();
        if constexpr (IsReadingTransfer<TransferFunction>())
            SetScript(script);
    }
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if constexpr (IsSafeRead<TransferFunction>())
        transfer.OverrideRootTypeName(mono_class_get_name(GetClass()));
    TransferScriptData(transfer, instance, GetClass());
}

template void MonoBehaviour::Transfer(SafeBinaryRead&);
template void MonoBehaviour::Transfer(StreamedBinaryRead<false>&);
template void MonoBehaviour::Transfer(StreamedBinaryRead<true>&);
template void MonoBehaviour::Transfer(StreamedBinaryWrite<false>&);
template void MonoBehaviour::Transfer(ProxyTransfer&);
template void MonoBehaviour::Transfer(RemapPPtrTransfer&);

void MonoBehaviour::RegisterClassWithSlots()
{
    RegisterClass();
    Object::RTTI* rtti = Object::ClassIDToRTTI(CLASS_MonoBehaviour);
    if (rtti == nullptr)
        return;
    ObjectTransferSlots& slots = rtti->transfer;
    slots.streamedBinaryWriteSwap = &TransferObjectFields<Object, StreamedBinaryWrite<true> >;
    slots.safeBinaryRead = &TransferObjectWithRoot<MonoBehaviour, SafeBinaryRead>;
    slots.streamedBinaryReadSwap = &TransferObjectFields<MonoBehaviour, StreamedBinaryRead<true> >;
    slots.proxyTransfer = &TransferObjectWithRoot<MonoBehaviour, ProxyTransfer>;
    slots.remapPPtrTransfer = &TransferObjectFields<MonoBehaviour, RemapPPtrTransfer>;
    slots.streamedBinaryRead = &TransferObjectFields<MonoBehaviour, StreamedBinaryRead<false> >;
    slots.streamedBinaryWrite = &TransferObjectFields<MonoBehaviour, StreamedBinaryWrite<false> >;
}
