/*
 * Stores the size, centre, target resolution and two volume flags of a component and streams them
 * through one Transfer template, instantiated at the end for the transfer types. Registration
 * hands over a callback that maps an older field name. A new object has zero size until Reset or
 * loading sets it.
 */
#include "Runtime/Camera/OcclusionArea.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(OcclusionArea)

OcclusionArea::OcclusionArea(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), m_Size(0, 0, 0), m_Center(0, 0, 0), m_TargetResolution(0), m_IsViewVolume(true),
      m_IsTargetVolume(true)
{
}

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f(0, 0, 0);
    m_TargetResolution = 0;
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
}

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
    // Pads after the two bools, so the integer that follows starts on an aligned offset; the order
    // of these calls is the stored layout.
    transfer.Align();
    transfer.Transfer(m_TargetResolution, "m_TargetResolution");
}

namespace
{
void InitializeOcclusionAreaClass()
{
    SafeBinaryRead::RegisterFieldNameConversion("OcclusionArea", "m_Resolution", "m_TargetResolution");
}
}

void RegisterOcclusionAreaClass()
{
    SetClassRegistrationWithTransferSlots<OcclusionArea>(&InitializeOcclusionAreaClass);
}

INSTANTIATE_TEMPLATE_TRANSFER(OcclusionArea)
