// The transfer templates of the object model's base classes and their
// instantiations for every transfer function.
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

template<class TransferFunction>
void Object::Transfer(TransferFunction&)
{
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kMetaHidden);
}

INSTANTIATE_TEMPLATE_TRANSFER(Object)
INSTANTIATE_TEMPLATE_TRANSFER(NamedObject)

void InstallBaseClassTransferSlots()
{
    InstallTransferSlots<Object>(CLASS_Object);
    InstallTransferSlots<Object>(CLASS_EditorExtension);
    InstallTransferSlots<NamedObject>();
    InstallTransferSlots<GameManager>();
    InstallTransferSlots<GlobalGameManager>();
    InstallTransferSlots<LevelGameManager>();

    std::vector<int> classIDs;
    Object::GetAllRegisteredClassIDs(classIDs);
    for (int classID : classIDs)
    {
        Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
        if (rtti->transfer.streamedBinaryRead != nullptr)
            continue;
        for (Object::RTTI* base = rtti->base; base != nullptr; base = base->base)
            if (base->transfer.streamedBinaryRead != nullptr)
            {
                rtti->transfer = base->transfer;
                break;
            }
    }
}
