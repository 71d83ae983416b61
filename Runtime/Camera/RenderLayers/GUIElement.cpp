/*
 * Reports a GUI element's enable and disable to the registry as queued changes under its instance
 * ID, and tests points against the rectangle the derived class supplies.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/RenderLayers/GUIElementRegistry.h"

IMPLEMENT_ABSTRACT_CLASS(GUIElement)

GUIElement::GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

GUIElement::~GUIElement()
{
    // A destroyed element leaves the set and the pending list at once: nothing keeps its ID.
    GUIElementRegistry* registry = GetGUIElementRegistry();
    // An ID of 0 means that no change was ever queued, so there is nothing to forget.
    if (registry != nullptr && m_QueuedID != 0)
        registry->Forget(m_QueuedID);
}

void GUIElement::AddToManager()
{
    m_QueuedID = GetInstanceID();
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    m_QueuedID = GetInstanceID();
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->QueueChange(false, GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& screenPoint, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // With x 10 and width 5, 10 is in and 15 is out, so rectangles sharing an edge never both
    // claim it.
    return r.x <= screenPoint.x && screenPoint.x < r.x + r.width && r.y <= screenPoint.y &&
           screenPoint.y < r.y + r.height;
}

void RegisterGUIElementClass()
{
    ClassRegistrationEntry entry;
    entry.classID = GUIElement::GetClassIDStatic();
    entry.registerClass = &GUIElement::RegisterClass;
    SetClassRegistration(entry);
}
