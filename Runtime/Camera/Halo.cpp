/*
 * Keeps one entry in the scene's halo manager in step with a halo component, and offers the same
 * manager to lights. AddToManager obtains a handle, and RefreshEntry pushes position, colour, size
 * and layer through it; the transform message and a later load take the same path. The handle is
 * the link between the two sides: 0 means no entry, so nothing is deleted. RegisterHaloClasses
 * connects the class set-up, the material clean-up and the light functions.
 */
#include "Runtime/Camera/Halo.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(Halo)
IMPLEMENT_CLASS(HaloLayer)

namespace
{
void OnHaloTransformChanged(void* receiver, int, MessageData&)
{
    // The receiver is read as a Component first and then cast down, so the compiler can apply any
    // base offset; a direct cast from void to Halo would skip it.
    Halo* halo = static_cast<Halo*>(static_cast<Vorna::Component*>(receiver));
    if (halo->GetHandle() != 0)
        halo->RefreshEntry();
}
}  // namespace

Halo::Halo(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Color(128, 128, 128, 255), m_Size(5.0f), m_Handle(0)
{
}

Halo::~Halo()
{
    // A component destroyed while in the manager leaves no entry behind.
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
}

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
}

INSTANTIATE_TEMPLATE_TRANSFER(Halo)
INSTANTIATE_TEMPLATE_TRANSFER(HaloLayer)

void Halo::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(Halo), kTransformChanged, &OnHaloTransformChanged,
                                              kIntMessageParameter);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = PackedColor32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & 1) == 0 && m_Handle != 0)
        RefreshEntry();
    CreateHaloMaterialIfMissing();
}

// The setters only change fields, so a new colour or size reaches the drawn halo when this next
// runs.
void Halo::RefreshEntry()
{
    HaloManager* manager = GetHaloManager();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (manager == nullptr || go == nullptr)
        return;
    Transform* transform = go->QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    // The layer number becomes a single bit, for example layer 8 gives 256; & 31 keeps the shift
    // within the mask's 32 bits.
    manager->UpdateHalo(m_Handle, position, m_Color, m_Size, UInt32(1) << (go->GetLayer() & 31));
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    // Stored before RefreshEntry, which finds the new entry by m_Handle.
    m_Handle = manager->AddHalo();
    RefreshEntry();
}

void Halo::RemoveFromManager()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
    // Cleared even without a manager, because a deleted number can be handed out again.
    m_Handle = 0;
}

namespace
{
void InitializeHaloClass() { Halo::InitializeClass(); }

int AddLightHalo()
{
    HaloManager* manager = GetHaloManager();
    return manager != nullptr ? manager->AddHalo() : 0;
}

void UpdateLightHalo(int handle, const Vector3f& position, const PackedColor32& color, float size, UInt32 layerMask)
{
    if (HaloManager* manager = GetHaloManager())
        manager->UpdateHalo(handle, position, color, size, layerMask);
}

void DeleteLightHalo(int handle)
{
    if (HaloManager* manager = GetHaloManager())
        manager->DeleteHalo(handle);
}
}  // namespace

void RegisterHaloClasses()
{
    SetClassRegistrationWithTransferSlots<Halo>(&InitializeHaloClass, &CleanupHaloMaterial);
    SetClassRegistrationWithTransferSlots<HaloLayer>();
    SetClassRegistrationWithTransferSlots<HaloManager>();
    LightServices& services = GetLightServices();
    services.addHalo = &AddLightHalo;
    services.updateHalo = &UpdateLightHalo;
    services.deleteHalo = &DeleteLightHalo;
}
