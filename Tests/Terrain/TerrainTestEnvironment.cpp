// Start-up of the object model with the terrain, physics, mesh, texture, shader and camera
// classes for the terrain tests.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterTerrainTestClasses()
{
    RegisterPhysicsClasses();
    RegisterTerrainClasses();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterTimeManagerClass();
}

testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTerrainTestClasses));
}  // namespace
