// The navigation module's classes in place of their placeholders; the module's class
// registration enters them in the order 126, 194, 195, 196, 191, 208.
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

void RegisterNavMeshClasses()
{
    SetClassRegistrationWithTransferSlots<NavMeshLayers>();
    SetClassRegistrationWithTransferSlots<NavMesh>();
    SetClassRegistrationWithTransferSlots<NavMeshAgent>(&NavMeshAgent::InitializeClass);
    SetClassRegistrationWithTransferSlots<NavMeshSettings>(&CreateNavMeshManager, &DestroyNavMeshManager);
    SetClassRegistrationWithTransferSlots<OffMeshLink>();
    SetClassRegistrationWithTransferSlots<NavMeshObstacle>(&NavMeshObstacle::InitializeClass);
}
