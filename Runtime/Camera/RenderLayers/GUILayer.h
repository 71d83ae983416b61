#pragma once
// GUILayer (class 92): put on a camera's game object, it draws every registered GUI element
// whose layer the camera sees, back to front by local z, after the camera's scene and image
// effects, and answers which element lies under a screen position. Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector2.h"

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(GUILayer, Behaviour)
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode);

    // A GUI layer is found through its camera's game object, never through a manager list.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the queued element changes, then draws the elements for this layer's camera.
    void RenderGUILayer();
    // The element with the greatest local z under the position (pixels, the camera's pixel
    // rectangle's space), or null: outside the camera's viewport, on layer 2, or without a
    // camera. Sees the element set as the last render left it.
    GUIElement* HitTest(const Vector2f& screenPosition);

    // The element registry's lifetime.
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// Draws the camera's GUI layer when its game object has an enabled one (the camera's render
// step after its scene and image effects).
void RenderGUILayerOfCamera(Camera& camera);

// GUIElement, GUILayer, GUITexture and GUIText in place of their placeholders, and the camera's
// GUI layer step.
void RegisterGUILayerClasses();
void InstallGUILayerRendering();
