// The camera's culling pass: its CullingSetup, the script and terrain callbacks, and its Culler.
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/LogAssert.h"

// Works out which renderers the camera can see and leaves them in m_VisibleRenderers, which the
// later render reads. CustomCull empties that list, sends kPreCull, builds a CullingSetup from the
// camera's state, calls the terrain script and then runs the Culler, which is created on first use
// and kept. CalculateCullingParameters fills the setup in a fixed order: the shared fields and
// planes first, then the per-layer distances and their mode.
void Camera::Cull() { CustomCull(false, m_OcclusionCulling); }

void Camera::CustomCull(bool force, bool useOcclusionCulling)
{
    PlayerLoopProfilerSample sample("Culling");
    // A pass started from a handler of this camera's own pass: the outer pass's list must survive,
    // so the check comes before the list is emptied.
    if (m_Culler != nullptr && m_Culler->IsCulling())
    {
        ErrorString("Recursive culling with the same camera is not possible");
        return;
    }
    m_VisibleRenderers.clear();
    if (!IsValidToRender())
        return;
    SetRenderingInProgress(true);
    // Handlers run before the setup is computed, so a camera they move or a mask they change still
    // counts in this pass.
    SendMessage(kPreCull);

    CullingSetup setup;
    CalculateCullingParameters(setup, useOcclusionCulling);
    if (setup.cullingMask != 0)
    {
        // The terrain system culls its terrains for this camera and queues their patches on it.
        if (const ScriptingMethod* cullAllTerrains = GetCommonScriptingClasses().cullAllTerrains)
        {
            ScriptingInvocation invocation(cullAllTerrains);
            invocation.AddInt(int(setup.cullingMask));
            invocation.Invoke();
        }
    }
    Vorna::GameObject* go = GetGameObjectPtr();
    // Tested after the message and the terrain call, since either may switch the camera off. With
    // force, which StandaloneRender passes, a disabled camera is culled too; otherwise its list
    // stays empty.
    if ((go != nullptr && go->IsActive() && GetEnabled()) || force)
    {
        if (m_Culler == nullptr)
            m_Culler = VORNA_NEW(Culler, kMemRenderer)();
        m_Culler->Cull(setup, m_IntermediateRenderers, m_VisibleRenderers);
    }
    SetRenderingInProgress(false);
}

void Camera::CalculateCullingParameters(CullingSetup& out, bool useOcclusionCulling) const
{
    out.worldToClipMatrix = GetWorldToClipMatrix();
    out.cameraPosition = GetPosition();
    Plane planes[6];
    float baseFarDistance = 0.0f;
    CalculateFrustumPlanes(planes, out.worldToClipMatrix, m_Far, baseFarDistance, false);
    SetupCullingSetup(out, useOcclusionCulling, out.cameraPosition, planes, 6);
    if (m_LayerCullSpherical)
    {
        std::memcpy(out.layerCullDistances, m_LayerCullDistances, sizeof(m_LayerCullDistances));
        out.layerCullMode = CullingSetup::kLayerCullSpherical;
    }
    else
    {
        CalculateFarCullDistances(out.layerCullDistances, baseFarDistance);
        out.layerCullMode = CullingSetup::kLayerCullPlanar;
    }
}

void Camera::SetupCullingSetup(CullingSetup& out, bool useOcclusionCulling, const Vector3f& position, const Plane* planes,
                               int planeCount) const
{
    out.position = position;
    out.fieldOfView = m_FieldOfView;
    out.orthographicSize = m_OrthographicSize;
    out.viewportHeight = int(GetScreenViewportRect().height);
    const int count = planeCount < CullingSetup::kMaxPlanes ? planeCount : int(CullingSetup::kMaxPlanes);
    for (int i = 0; i < count; ++i)
        out.planes[i] = planes[i];
    out.planeCount = count;
    out.cullingMask = m_CullingMask.m_Bits;
    // A default only: CalculateCullingParameters overwrites it, so the real mode has to be set
    // after this call.
    out.layerCullMode = CullingSetup::kLayerCullNone;
    out.isOrthographic = m_Orthographic;
    out.useOcclusionCulling = useOcclusionCulling;
    out.lodData = nullptr;
    out.occlusionBuffer = nullptr;
}

void Camera::CalculateFrustumPlanes(Plane out[6], const Matrix4x4f& worldToClip, float farDistance, float& baseFarDistance,
                                    bool forceRebuild) const
{
    ExtractProjectionPlanes(worldToClip, out);
    // With the view taken from the transform, the near and far planes are rebuilt from position
    // and direction. For a camera at z = 10 looking along +z with near 1 and far 100, along is 10,
    // the near plane keeps z >= 11 and the far plane keeps z <= 110.
    if (m_ImplicitWorldToCameraMatrix || forceRebuild)
    {
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        const Vector3f forward = -Normalize(Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2)));
        const Vector3f position = GetPosition();
        const float along = Dot(forward, position);
        out[4] = Plane(forward, -along - m_Near);
        out[5] = Plane(-forward, along + farDistance);
        baseFarDistance = along;
    }
    else
        baseFarDistance = out[5].distance - farDistance;
}

void Camera::CalculateFarCullDistances(float* out32, float baseFarDistance) const
{
    // A layer distance of 0 means the layer has no limit of its own and uses m_Far. With a base of
    // 10 and m_Far 100, a layer set to 30 gets 40 and one left at 0 gets 110.
    for (int i = 0; i < kNumLayers; ++i)
        out32[i] = baseFarDistance + (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_Far);
}
