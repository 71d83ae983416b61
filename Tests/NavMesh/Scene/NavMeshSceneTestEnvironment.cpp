// Start-up of the object model with the navigation module's classes and the time manager for
// the navigation scene tests, with the scene classes' transfers.
#include "Runtime/Input/TimeManager.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterNavMeshSceneTestClasses()
{
    RegisterNavMeshClasses();
    RegisterTimeManagerClass();
}

void InstallNavMeshSceneTestTransfers() { InstallSceneClassTransferSlots(); }

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(
    new ObjectModelTestEnvironment(&RegisterNavMeshSceneTestClasses, &InstallNavMeshSceneTestTransfers));
}  // namespace
