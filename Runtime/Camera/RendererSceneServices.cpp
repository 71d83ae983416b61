/*
 * Wraps scene, render-manager and renderer calls in plain functions and installs them in the
 * callback tables of other subsystems. The player-loop and level-loading tables are copied,
 * changed and written back, which keeps entries set elsewhere. The bounds and occlusion tables are
 * built from scratch and replace what was installed.
 */
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Camera/SceneOcclusionCulling.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
void SceneBeginFrame() { GetScene().NotifyBecameInvisible(); }
void SceneEndFrame() { GetScene().ClearIntermediateRenderers(); }

void RenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void RenderCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras();
}

void ResetSceneOcclusion() { GetScene().ResetOcclusion(); }

void SetScenePortalOpen(int portalIndex, bool open)
{
    // Uses the pointer form, so without a scene the request is dropped.
    if (VornaScene* scene = GetScenePtr())
        scene->SetPortalOpen(portalIndex, open);
}

bool SceneUsesOcclusionData(const OcclusionData* data)
{
    const VornaScene* scene = GetScenePtr();
    return scene != nullptr && scene->UsesOcclusionData(data);
}

// Called for its side effect: asking for the scene brings it into being, and the returned
// reference is not needed.
void CreateScene() { GetScene(); }

bool RendererLocalBounds(Vorna::GameObject& gameObject, AABB& bounds) { return CalculateLocalAABB(gameObject, &bounds); }

// Called for loaded objects of class 25 only. "None" and the reserved index stay.
void ShiftRendererLightmapIndex(Object& object, int shift)
{
    Renderer& renderer = static_cast<Renderer&>(object);
    const int index = renderer.GetLightmapIndex();
    // These two values are markers, not positions in the lightmap array; shifting them would turn
    // them into ordinary indices. An ordinary index 3 with shift 4 becomes 7.
    if (index == BaseRenderer::kNoLightmap || index == BaseRenderer::kReservedLightmap)
        return;
    renderer.SetLightmapIndexInt(index + shift);
}

Transform* RendererRenderTransform(Vorna::Component& component)
{
    // The class test has to come before the static_cast. The game object is tested too, because
    // GetRenderTransform returns a reference and cannot report a missing transform.
    if (!component.IsDerivedFrom(ClassID(Renderer)) || component.GetGameObjectPtr() == nullptr)
        return nullptr;
    return &static_cast<Renderer&>(component).GetRenderTransform();
}
}  // namespace

void InstallRendererLevelLoadingServices()
{
    LevelLoadingServices levels = GetLevelLoadingServices();
    levels.shiftRendererLightmapIndex = &ShiftRendererLightmapIndex;
    SetLevelLoadingServices(levels);
}

void InstallRendererSceneServices()
{
    InstallRendererLevelLoadingServices();
    PlayerLoopCameraServices camera = GetPlayerLoopServices().camera;
    camera.sceneBeginFrame = &SceneBeginFrame;
    camera.sceneEndFrame = &SceneEndFrame;
    camera.updateChangedRendererNodes = &UpdateAllRenderers;
    camera.renderOffscreenCameras = &RenderOffscreenCameras;
    camera.renderCameras = &RenderCameras;
    SetPlayerLoopServices(camera);

    // Read again after the first installer has run, so this copy already holds the lightmap shift;
    // writing back an earlier copy would erase it.
    LevelLoadingServices levels = GetLevelLoadingServices();
    levels.flushCuller = &FlushAllCullers;
    SetLevelLoadingServices(levels);

    RendererBoundsServices bounds;
    bounds.calculateLocalAABB = &RendererLocalBounds;
    bounds.getRenderTransform = &RendererRenderTransform;
    SetRendererBoundsServices(bounds);

    OcclusionSceneServices occlusion;
    occlusion.resetOcclusion = &ResetSceneOcclusion;
    occlusion.setPortalOpen = &SetScenePortalOpen;
    occlusion.usesOcclusionData = &SceneUsesOcclusionData;
    occlusion.createScene = &CreateScene;
    occlusion.destroyScene = &DestroyScene;
    SetOcclusionSceneServices(occlusion);
    InstallSceneOcclusionCulling();
}
