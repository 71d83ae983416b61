/*
 * Keeps a portal's open flag and pushes its effective state to the scene through the service
 * table. SetOpen and AwakeFromLoad both derive that state with IsOpenForCulling and send it
 * through WriteState. Deactivate sends open directly.
 */
#include "Runtime/Camera/OcclusionPortal.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(OcclusionPortal)

OcclusionPortal::OcclusionPortal(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), m_Center(0, 0, 0), m_Size(1, 1, 1), m_PortalIndex(-1), m_Open(true)
{
}

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

void OcclusionPortal::WriteState(bool open) const
{
    const OcclusionSceneServices& services = GetOcclusionSceneServices();
    // Nothing is written for a portal without an index or while no scene has installed its
    // function.
    if (m_PortalIndex != -1 && services.setPortalOpen != nullptr)
        services.setPortalOpen(m_PortalIndex, open);
}

bool OcclusionPortal::IsOpenForCulling() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive() ? m_Open : true;
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    WriteState(IsOpenForCulling());
}

void OcclusionPortal::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    WriteState(IsOpenForCulling());
}

void OcclusionPortal::Deactivate(Vorna::DeactivateOperation)
{
    // m_Open is left alone, so a closed portal is written as closed again by the next
    // AwakeFromLoad on an active object.
    WriteState(true);
}

void RegisterOcclusionPortalClass()
{
    SetClassRegistrationWithTransferSlots<OcclusionPortal>();
}

INSTANTIATE_TEMPLATE_TRANSFER(OcclusionPortal)
