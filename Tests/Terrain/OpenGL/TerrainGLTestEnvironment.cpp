// Start-up of the object model with the terrain, camera, lighting, mesh, texture, shader and
// settings classes for the terrain's pictures on the OpenGL device.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterTerrainGLTestClasses()
{
    RegisterPhysicsClasses();
    RegisterTerrainClasses();
    RegisterCameraClass();
    RegisterLightClass();
    RegisterRenderSettingsClass();
    RegisterRenderManagerClass();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
    RegisterBuildSettingsClass();
    RegisterMeshRendererClasses();
    RegisterTimeManagerClass();
}

testing::Environment* const s_TerrainGLEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTerrainGLTestClasses));
}  // namespace
