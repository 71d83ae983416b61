#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"

IMPLEMENT_CLASS(RenderManager)

namespace
{
Camera* ResolveCamera(int instanceID) { return dynamic_cast<Camera*>(Object::IDToPointer(instanceID)); }

RenderManager::CameraRenderFunction* s_RenderCamera = nullptr;

// Culls the camera and, while it stays enabled, renders it.
void CullAndRender(Camera& camera)
{
    if (!camera.GetEnabled())
        return;
    camera.Cull();
    if (camera.GetEnabled() && s_RenderCamera != nullptr)
        s_RenderCamera(camera);
}
}

void RenderManager::SetCameraRenderFunction(CameraRenderFunction* function) { s_RenderCamera = function; }

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    int savedViewport[4];
    for (int i = 0; i < 4; ++i)
        savedViewport[i] = m_CurrentViewPort[i];
    for (int id : m_OffScreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        PlayerLoopProfilerSample sample("Camera.Render");
        m_CurrentCamera = camera;
        if (camera != nullptr)
            CullAndRender(*camera);
        // Removals deferred by this camera's callbacks: left waiting, a later immediate removal
        // could move their slots.
        GetScene().ApplyPendingRemovals();
    }
    for (int i = 0; i < 4; ++i)
        m_CurrentViewPort[i] = savedViewport[i];
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    for (int id : m_Cameras)
    {
        Camera* camera = ResolveCamera(id);
        PlayerLoopProfilerSample sample("Camera.Render");
        VornaScene& scene = GetScene();
        scene.ApplyPendingOcclusionSetup();
        m_CurrentCamera = camera;
        if (camera != nullptr)
            CullAndRender(*camera);
        scene.ApplyPendingRemovals();
    }
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

RenderManager::RenderManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CurrentCamera(nullptr), m_InsideRenderOrCull(false),
      m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f), m_CurrentViewPort{ 0, 0, 128, 128 }
{
}

void RenderManager::AddCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_InsideRenderOrCull)
    {
        m_CamerasToRemove.remove(id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    m_Cameras.remove(id);
    m_OffScreenCameras.remove(id);
    if (camera == nullptr)
        return;
    CameraContainer& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    for (CameraContainer::iterator it = list.begin(); it != list.end(); ++it)
    {
        Camera* other = ResolveCamera(*it);
        if (other != nullptr && other->GetDepth() > depth)
        {
            list.insert(it, id);
            return;
        }
    }
    list.push_back(id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    m_CamerasToAdd.remove(id);
    m_CamerasToRemove.remove(id);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(id);
    else
    {
        m_Cameras.remove(id);
        m_OffScreenCameras.remove(id);
    }
    if (camera != nullptr && camera == m_CurrentCamera)
        m_CurrentCamera = m_Cameras.empty() ? nullptr : ResolveCamera(m_Cameras.front());
}

void RenderManager::AddRemoveCamerasDelayed()
{
    // Copies: RemoveCamera and AddCamera edit the queues they come from.
    const CameraContainer removals(m_CamerasToRemove);
    m_CamerasToRemove.clear();
    for (int id : removals)
        RemoveCamera(ResolveCamera(id));
    m_CamerasToRemove.clear();
    const CameraContainer additions(m_CamerasToAdd);
    m_CamerasToAdd.clear();
    for (int id : additions)
        AddCamera(ResolveCamera(id));
    m_CamerasToAdd.clear();
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    for (int id : m_Cameras)
        if (Camera* camera = ResolveCamera(id))
            camera->ResetAspectIfImplicit();
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int queue)
{
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetManagerFromContext(ManagerContext::kRenderManager));
}

RenderManager& GetRenderManager() { return *GetRenderManagerPtr(); }

void RegisterRenderManagerClass() { SetClassRegistrationWithTransferSlots<RenderManager>(); }

INSTANTIATE_TEMPLATE_TRANSFER(RenderManager)

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_OnRenderObjectCallbacks.empty())
        return;
    // The nodes move to a local list and back one by one, so each is called once even when
    // callbacks unlink or link behaviours.
    List pending;
    pending.append(m_OnRenderObjectCallbacks);
    while (!pending.empty())
    {
        BehaviourListNode& node = static_cast<BehaviourListNode&>(*pending.front());
        node.RemoveFromList();
        m_OnRenderObjectCallbacks.push_back(node);
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(node.GetOwner()))
            behaviour->RenderObject();
    }
}
