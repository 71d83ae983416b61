/*
 * Connects flare components, lights and cameras to the one flare manager. A LensFlare gets a
 * handle when it is added, and from then on its setters, transform messages and loads push the
 * whole state through UpdateFlareEntry; without a handle that call does nothing. A FlareLayer
 * enters its camera in the same manager and gates the drawing for it. Lights and cameras come in
 * through function pointers that RegisterFlareClasses installs.
 */
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LightServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(LensFlare)
IMPLEMENT_CLASS(FlareLayer)

namespace
{
void OnLensFlareTransformChanged(void* receiver, int, MessageData&)
{
    // The receiver arrives as a Component pointer behind void*, so it must be cast back to
    // Component before the step down to LensFlare.
    LensFlare* flare = static_cast<LensFlare*>(static_cast<Vorna::Component*>(receiver));
    if (flare->GetHandle() != -1)
        flare->UpdateFlareEntry();
}
}  // namespace

LensFlare::LensFlare(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Color(1, 1, 1, 0), m_Brightness(1.0f), m_IgnoreLayers(kDefaultIgnoreLayers),
      m_Directional(false), m_Handle(-1)
{
}

LensFlare::~LensFlare()
{
    // A component destroyed while in the manager leaves no live entry behind.
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
}

// m_Handle is not transferred: it refers to an entry in the running manager and means nothing in
// stored data.
template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

INSTANTIATE_TEMPLATE_TRANSFER(LensFlare)
INSTANTIATE_TEMPLATE_TRANSFER(FlareLayer)

void LensFlare::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(LensFlare), kTransformChanged, &OnLensFlareTransformChanged,
                                              kIntMessageParameter);
}

// Restores the constructor's values but leaves m_Handle, since a reset does not take the component
// out of the manager.
void LensFlare::Reset()
{
    Super::Reset();
    m_Flare = PPtr<Flare>();
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
    m_Directional = false;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without an entry there is nothing to refresh; AddToManager sends the loaded values later.
    if ((int(mode) & 1) == 0 && m_Handle != -1)
        UpdateFlareEntry();
}

void LensFlare::UpdateFlareEntry()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || m_Handle == -1)
        return;
    Transform* transform = go->QueryComponent<Transform>();
    Vector3f position(0, 0, 0);
    // For a directional flare this holds the world-space forward axis, not a place; the
    // m_Directional argument below tells the manager which of the two it gets.
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    // The layer index becomes a one-bit mask, so layer 5 gives 32; the & 31 keeps the shift within
    // the 32-bit width.
    GetFlareManager().UpdateFlare(m_Handle, CheckedPPtrCast<Flare>(m_Flare), position, m_Directional, m_Brightness,
                                  m_Color, UInt32(1) << (go->GetLayer() & 31), m_IgnoreLayers.m_Bits);
}

void LensFlare::AddToManager()
{
    // The handle has to be stored first, because UpdateFlareEntry returns early while it is -1.
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlareEntry();
}

void LensFlare::RemoveFromManager()
{
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
    // Back to -1, so a second removal, the destructor and later setters leave the released entry
    // alone.
    m_Handle = -1;
}

// On a component without an entry the value is just stored, and AddToManager passes it on. The
// other two updating setters work the same way.
void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlareEntry();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlareEntry();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare);
    UpdateFlareEntry();
}

namespace
{
// Null when there is no game object or no camera on it; a FlareLayer then enters and removes
// nothing.
Camera* CameraOf(const Behaviour& behaviour)
{
    Vorna::GameObject* go = behaviour.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Camera>() : nullptr;
}
}  // namespace

void FlareLayer::AddToManager()
{
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().RemoveCamera(*camera);
}

namespace
{
void InitializeLensFlareClass() { LensFlare::InitializeClass(); }

void RenderCameraFlares(Camera& camera)
{
    Vorna::GameObject* go = camera.GetGameObjectPtr();
    FlareLayer* layer = go != nullptr ? go->QueryComponent<FlareLayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        GetFlareManager().RenderFlares();
}

// Light flares take handles from the same pool as LensFlare components, and each goes back through
// DeleteLightFlare.
int AddLightFlare() { return GetFlareManager().AddFlare(); }

void UpdateLightFlare(int handle, int flareInstanceID, const Vector3f& position, bool infinite, float brightness,
                      const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers)
{
    GetFlareManager().UpdateFlare(handle, flareInstanceID, position, infinite, brightness, color, layerMask,
                                  ignoreLayers);
}

void DeleteLightFlare(int handle) { GetFlareManager().DeleteFlare(handle); }
}  // namespace

// Until this has run, lights find no flare functions unless something else installs them;
// Light.cpp tests each pointer before calling it. LensFlare's class hook is what subscribes it to
// transform changes.
void RegisterFlareClasses()
{
    SetClassRegistrationWithTransferSlots<Flare>(nullptr, &CleanupFlareMaterial);
    SetClassRegistrationWithTransferSlots<LensFlare>(&InitializeLensFlareClass);
    SetClassRegistrationWithTransferSlots<FlareLayer>();
    LightServices& lights = GetLightServices();
    lights.addFlare = &AddLightFlare;
    lights.updateFlare = &UpdateLightFlare;
    lights.deleteFlare = &DeleteLightFlare;
    GetCameraRenderServices().renderFlares = &RenderCameraFlares;
}
