#pragma once
// GUIElement (class 133, abstract): a screen-space element drawn by every camera's GUI layer.
// Enabling, disabling, activating or destroying an element only queues a change; the element set
// that GUI layers draw and hit-test changes at the next GUI layer render. Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"

class GUIElement : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(MemLabelId label, ObjectCreationMode mode);
    ~GUIElement() override;

    // Queue an add (remove) of this element for the next GUI layer render.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element; cameraRect is the camera's pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in screen pixels (x, y at its bottom left, non-negative size).
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Inside the screen rectangle: left and bottom edges in, right and top edges out; NaN is out.
    bool HitTest(const Vector2f& screenPoint, const Rectf& cameraRect);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

private:
    // The ID this element queued changes under (the destructor runs after the ID is released).
    int m_QueuedID = 0;
};

// Registers GUIElement in place of its placeholder (before the class registry is built).
void RegisterGUIElementClass();
