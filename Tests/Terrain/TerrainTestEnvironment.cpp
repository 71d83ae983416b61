// Start-up of the object model with the terrain, physics, mesh, texture, shader and camera
// classes for the terrain tests, with the scene classes' transfers.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterTerrainTestClasses()
{
    RegisterPhysicsClasses();
    RegisterTerrainClasses();
    RegisterMeshClass();
    RegisterMeshRendererClasses();
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterTimeManagerClass();
}

// Game objects and transforms are also read from and written to files; the tests' own message
// handlers join the table before it is built.
void InstallTerrainTestTransfers()
{
    InstallSceneClassTransferSlots();
    TerrainDataTests::RegisterTerrainDataTestHandlers();
}

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(
    new ObjectModelTestEnvironment(&RegisterTerrainTestClasses, &InstallTerrainTestTransfers));
}  // namespace
