#pragma once
// How a class's transfer template reaches the seven transfer functions: the
// explicit instantiations of X::Transfer and the per-class slots that
// Object::VirtualRedirectTransfer calls. Readers and builders that work by
// name open the root "Base" with the registered class name first.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#define INSTANTIATE_TEMPLATE_TRANSFER(X)                                   \
    template void X::Transfer(StreamedBinaryWrite<true>&);                 \
    template void X::Transfer(SafeBinaryRead&);                            \
    template void X::Transfer(StreamedBinaryRead<true>&);                  \
    template void X::Transfer(ProxyTransfer&);                             \
    template void X::Transfer(RemapPPtrTransfer&);                         \
    template void X::Transfer(StreamedBinaryRead<false>&);                 \
    template void X::Transfer(StreamedBinaryWrite<false>&);

template<class X, class TransferFunction>
void TransferObjectFields(Object& object, TransferFunction& transfer)
{
    static_cast<X&>(object).Transfer(transfer);
}

template<class X, class TransferFunction>
void TransferObjectWithRoot(Object& object, TransferFunction& transfer)
{
    transfer.TransferWithTypeString(static_cast<X&>(object), "Base", object.GetClassName().c_str());
}

// The slots of class X (for the records of X and of classes that share its fields).
template<class X>
ObjectTransferSlots MakeTransferSlots()
{
    ObjectTransferSlots slots;
    slots.streamedBinaryWriteSwap = &TransferObjectFields<X, StreamedBinaryWrite<true> >;
    slots.safeBinaryRead = &TransferObjectWithRoot<X, SafeBinaryRead>;
    slots.streamedBinaryReadSwap = &TransferObjectFields<X, StreamedBinaryRead<true> >;
    slots.proxyTransfer = &TransferObjectWithRoot<X, ProxyTransfer>;
    slots.remapPPtrTransfer = &TransferObjectFields<X, RemapPPtrTransfer>;
    slots.streamedBinaryRead = &TransferObjectFields<X, StreamedBinaryRead<false> >;
    slots.streamedBinaryWrite = &TransferObjectFields<X, StreamedBinaryWrite<false> >;
    return slots;
}

// Installs X's slots in the record of classID (X's own class by default); false when it is not registered.
template<class X>
bool InstallTransferSlots(int classID = X::GetClassIDStatic())
{
    Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti == nullptr)
        return false;
    rtti->transfer = MakeTransferSlots<X>();
    return true;
}

// The register callback of a class with its own transfer template: registers X, then installs its slots.
template<class X>
void RegisterClassWithTransferSlots()
{
    X::RegisterClass();
    InstallTransferSlots<X>();
}

// Puts X, with its transfer slots, in place of its class's placeholder (before RegisterAllClasses),
// with the class's own initialisation and clean-up callbacks when it has them.
template<class X>
void SetClassRegistrationWithTransferSlots(ClassCallback* initializeClass = nullptr, ClassCallback* cleanupClass = nullptr)
{
    ClassRegistrationEntry entry;
    entry.classID = X::GetClassIDStatic();
    entry.registerClass = &RegisterClassWithTransferSlots<X>;
    entry.initializeClass = initializeClass;
    entry.cleanupClass = cleanupClass;
    SetClassRegistration(entry);
}

// Installs the slots of the object model's base classes and gives every
// registered class without slots those of its nearest ancestor that has them.
// Runs once at start-up, after the classes are registered.
void InstallBaseClassTransferSlots();
