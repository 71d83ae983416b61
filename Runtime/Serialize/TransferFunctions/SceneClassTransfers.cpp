// Explicit instantiations of the scene classes' transfer templates (declared in
// their headers) for every transfer function, and their slots.
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

INSTANTIATE_TEMPLATE_TRANSFER(Vorna::GameObject)
INSTANTIATE_TEMPLATE_TRANSFER(Vorna::Component)
INSTANTIATE_TEMPLATE_TRANSFER(Behaviour)
INSTANTIATE_TEMPLATE_TRANSFER(Transform)
INSTANTIATE_TEMPLATE_TRANSFER(TagManager)

void InstallSceneClassTransferSlots()
{
    InstallTransferSlots<Vorna::GameObject>();
    InstallTransferSlots<TagManager>();

    // Components: every placeholder below Component takes the slots of its nearest
    // implemented ancestor (placeholders store no fields of their own). A class that
    // installed its own slots (a script behaviour, a camera) keeps them.
    const int implemented[] = {CLASS_Component, CLASS_Behaviour, CLASS_Transform};
    InstallTransferSlots<Vorna::Component>();
    InstallTransferSlots<Behaviour>();
    InstallTransferSlots<Transform>();
    std::vector<int> classIDs;
    Object::GetAllRegisteredClassIDs(classIDs);
    for (int classID : classIDs)
    {
        if (!Object::IsDerivedFromClassID(classID, CLASS_Component))
            continue;
        bool isImplemented = false;
        for (int id : implemented)
            isImplemented |= id == classID;
        if (isImplemented)
            continue;
        Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
        // A placeholder holds an ancestor's slots (the base classes' pass copied them down).
        bool ownSlots = rtti->transfer.safeBinaryRead != nullptr;
        for (Object::RTTI* base = rtti->base; base != nullptr && ownSlots; base = base->base)
            ownSlots = base->transfer.safeBinaryRead != rtti->transfer.safeBinaryRead;
        if (ownSlots)
            continue;
        for (Object::RTTI* base = rtti->base; base != nullptr; base = base->base)
            if (base->classID == CLASS_Behaviour || base->classID == CLASS_Component || base->classID == CLASS_Transform)
            {
                rtti->transfer = base->transfer;
                break;
            }
    }
}
