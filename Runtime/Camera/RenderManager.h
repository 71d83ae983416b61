#pragma once
// RenderManager (class 30, manager slot 6): every enabled camera in two lists ordered by depth,
// the off-screen cameras (those with a target texture) and the on-screen ones; equal depths keep
// the order of enabling. While a list is walked, membership changes are queued and applied after
// the walk, removals first. Also the current camera, the window rect, the current pixel viewport
// and the camera renderables by render queue. Main thread only.
#include <list>
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BehaviourUpdateList.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LinkedList.h"

class Camera;

// Something the render loops draw for the current camera when its queue comes up; the loop tells
// it whether the camera renders with a replacement shader.
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void RenderRenderable(bool hasReplacementShader) = 0;
};

class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
public:
    typedef std::list<int, stl_allocator<int, kMemRendererId> > CameraContainer;
    typedef std::multimap<int, Renderable*, std::less<int>, stl_allocator<std::pair<const int, Renderable*>, kMemRendererId> >
        Renderables;

    RenderManager(MemLabelId label, ObjectCreationMode mode);

    // Nothing stored of its own.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // Enters the camera in the list its target chooses, after every camera of the same depth;
    // queued while a list is being walked.
    void AddCamera(Camera* camera);
    // Leaves both lists (queued while walking); a current camera gives way to the first
    // on-screen camera.
    void RemoveCamera(Camera* camera);
    // The queued removals, then the queued additions.
    void AddRemoveCamerasDelayed();

    // Culls and renders every enabled off-screen camera in list order, the current viewport kept;
    // renderer removals deferred during a camera are applied after it.
    void RenderOffscreenCameras();
    // The same over the on-screen list, each camera after a requested occlusion set-up.
    void RenderCameras();
    // The drawing step of one culled camera; null: cameras are culled and draw nothing.
    typedef void CameraRenderFunction(Camera& camera);
    static void SetCameraRenderFunction(CameraRenderFunction* function);

    const CameraContainer& GetOnscreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffScreenCameras; }
    bool IsInsideRendering() const { return m_InsideRenderOrCull; }
    // Set by the camera walks; exposed for the cameras' render steps.
    void SetInsideRendering(bool inside) { m_InsideRenderOrCull = inside; }

    Camera* GetCurrentCameraPtr() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

    const Rectf& GetWindowRect() const { return m_WindowRect; }
    // Stores the rect; every on-screen camera with an implicit aspect follows it.
    void SetWindowRect(const Rectf& rect);
    const int* GetCurrentViewPort() const { return m_CurrentViewPort; }
    int* GetCurrentViewPortWriteable() { return m_CurrentViewPort; }

    // Equal queues keep the order of insertion.
    void AddCameraRenderable(Renderable* renderable, int queue);
    // Every entry of the renderable.
    void RemoveCameraRenderable(Renderable* renderable);

    // Behaviours with an OnRenderObject handler (the scripting host links and unlinks them).
    void AddOnRenderObject(BehaviourListNode& node) { m_OnRenderObjectCallbacks.push_back(node); }
    // Calls every linked behaviour's OnRenderObject once, in registration order; a behaviour may
    // leave the list (or another may join it) during a call.
    void InvokeOnRenderObjectCallbacks();
    const Renderables& GetRenderables() const { return m_Renderables; }

private:
    Camera* m_CurrentCamera;
    CameraContainer m_Cameras;
    CameraContainer m_OffScreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull;
    Rectf m_WindowRect;
    int m_CurrentViewPort[4];
    Renderables m_Renderables;
    List m_OnRenderObjectCallbacks;
};

RenderManager& GetRenderManager();
// Null when no render manager is loaded.
RenderManager* GetRenderManagerPtr();
void RegisterRenderManagerClass();

// Draws every variant of every loaded shader's normal passes once with a dummy triangle, so later
// first uses do not stall; prints the shader and combination counts with the elapsed time. Does
// nothing when the device's dynamic buffer refuses the triangle.
void WarmupAllShaders();
