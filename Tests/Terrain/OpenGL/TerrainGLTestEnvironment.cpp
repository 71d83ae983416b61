// Start-up of the object model with the terrain, camera, lighting, mesh, texture, shader and
// settings classes for the terrain's pictures on the OpenGL device.
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Camera/CameraSceneClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterTerrainGLTestClasses()
{
    RegisterPhysicsClasses();
    RegisterTerrainClasses();
    RegisterCameraSceneClasses();
    RegisterTimeManagerClass();
}

testing::Environment* const s_TerrainGLEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTerrainGLTestClasses));
}  // namespace
