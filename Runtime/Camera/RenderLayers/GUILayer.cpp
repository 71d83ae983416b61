/*
 * Draws and hit-tests the shared GUI elements for one camera. RenderGUILayerOfCamera is the
 * installed entry point and calls RenderGUILayer on an enabled layer, which applies the queued
 * changes, sorts by local z and draws what the camera's mask admits. HitTest walks the same set
 * but does not apply the queue, so it sees an added element only after a render.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include <algorithm>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUIElementRegistry.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceProfileScope.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(GUILayer)
INSTANTIATE_TEMPLATE_TRANSFER(GUILayer)

namespace
{
// Ignore Raycast: drawn, never hit.
const int kIgnoreRaycastLayer = 2;

// The local position is used, so a parent's depth has no effect; an element without a transform
// counts as 0.
float LocalZ(const GUIElement& element)
{
    const Transform* transform = element.GetGameObject().QueryComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

struct DepthElement
{
    float z;
    // Raw pointer, held only for the length of one RenderGUILayer call.
    GUIElement* element;
};

// Ascending local z; equal depths keep no defined order.
bool CompareGUIElementDepth(const DepthElement& a, const DepthElement& b) { return a.z < b.z; }

GUIElement* AsGUIElement(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(CLASS_GUIElement) ? static_cast<GUIElement*>(object) : nullptr;
}

// The range check comes first because shifting by a layer outside 0 to 31 would be undefined.
bool SeesLayer(UInt32 cullingMask, const GUIElement& element)
{
    const int layer = element.GetGameObject().GetLayer();
    return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0;
}
}  // namespace

GUILayer::GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void GUILayer::InitializeClass() { CreateGUIElementRegistry(); }
void GUILayer::CleanupClass() { DestroyGUIElementRegistry(); }

void GUILayer::RenderGUILayer()
{
    PROFILER_AUTO(gCameraGUILayer, nullptr);
    GfxDeviceProfileScope section("Camera.GUILayer");
    GUIElementRegistry* registry = GetGUIElementRegistry();
    if (registry == nullptr)
        return;
    // Applied before the camera is looked up, so the queue empties even when nothing can be drawn.
    registry->ApplyPendingChanges();
    if (registry->GetElements().empty())
        return;
    Camera* camera = GetGameObject().QueryComponentExactType<Camera>();
    if (camera == nullptr)
        return;

    // Resolved with their depth, so the sort reads each transform once.
    dynamic_array<DepthElement> sorted(kMemRendererTemp);
    sorted.reserve(registry->GetElements().size());
    // IDs that resolve to no GUI element are skipped but stay in the set.
    for (SInt32 id : registry->GetElements())
        if (GUIElement* element = AsGUIElement(Object::IDToPointer(id)))
            sorted.push_back(DepthElement{ LocalZ(*element), element });
    // Higher z is drawn later and so lands on top, matching HitTest, which prefers the highest z.
    std::sort(sorted.begin(), sorted.end(), &CompareGUIElementDepth);

    const UInt32 cullingMask = camera->GetCullingMask();
    const Rectf pixelRect = camera->GetScreenViewportRect();
    for (const DepthElement& entry : sorted)
        if (SeesLayer(cullingMask, *entry.element))
            entry.element->RenderGUIElement(pixelRect);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    Camera* camera = GetGameObject().QueryComponentExactType<Camera>();
    GUIElementRegistry* registry = GetGUIElementRegistry();
    if (camera == nullptr || registry == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, 0.0f));
    // Written as a negated range test so that a NaN coordinate is rejected too.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf pixelRect = camera->GetScreenViewportRect();
    const Rectf window = GetRenderManager().GetWindowRect();
    // Scales the viewport position to the whole window: 0.5 and 0.25 in an 800 by 600 window give
    // (400, 150).
    const Vector2f point(window.width * viewport.x, window.height * viewport.y);
    const UInt32 hitMask = camera->GetCullingMask() & ~(1u << kIgnoreRaycastLayer);

    GUIElement* best = nullptr;
    // Starts below every finite depth, so elements with a negative z can be hit.
    float bestZ = -std::numeric_limits<float>::infinity();
    for (SInt32 id : registry->GetElements())
    {
        GUIElement* element = AsGUIElement(PPtrToObject(id));
        if (element == nullptr || !SeesLayer(hitMask, *element) || !element->HitTest(point, pixelRect))
            continue;
        const float z = LocalZ(*element);
        // The strict comparison keeps the first element at equal depth, which is the one with the
        // lowest ID since the set is ascending.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void RenderGUILayerOfCamera(Camera& camera)
{
    GUILayer* layer = camera.GetGameObject().QueryComponent<GUILayer>();
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}

void RegisterGUILayerClasses()
{
    // The base class is registered along with GUILayer and the two element classes, so this one
    // call covers the group.
    RegisterGUIElementClass();
    SetClassRegistrationWithTransferSlots<GUILayer>(&GUILayer::InitializeClass, &GUILayer::CleanupClass);
    RegisterGUITextureClass();
    RegisterGUITextClass();
}

void InstallGUILayerRendering() { GetCameraRenderServices().renderGUILayer = &RenderGUILayerOfCamera; }
