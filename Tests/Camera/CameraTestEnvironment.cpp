// Start-up of the object model with the LOD group, camera, render manager, render settings, renderer, mesh, texture and shader classes for the
// camera tests.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
// Registers the engine classes that the camera tests create or read settings from, and hands that
// function to a test environment which the test framework holds for the whole run. The function is
// passed by address and is not called here: the environment object receives it, together with the
// render message logger, when the static below is initialised.
void RegisterCameraTestClasses()
{
    RegisterLODGroupClass();
    RegisterCameraClass();
    RegisterLightClass();
    RegisterHaloClasses();
    RegisterProjectorClass();
    RegisterFlareClasses();
    RegisterLightProbesClass();
    RegisterSkyboxClass();
    RegisterRenderManagerClass();
    RegisterSceneSettingsClass();
    RegisterRenderSettingsClass();
    RegisterOcclusionPortalClass();
    RegisterOcclusionAreaClass();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
    RegisterMeshRendererClasses();
    RegisterBuildSettingsClass();
    RegisterTimeManagerClass();
}

// The static exists for its initialiser, which adds the environment during start-up, before the
// tests run. The framework takes ownership of the environment it is given, so the pointer must not
// be deleted here.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterCameraTestClasses, &RegisterRenderMessageLogger));
}
