// Start-up of the object model with the real Mesh class for the mesh tests.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterMeshClass, &RegisterMeshTestUserHandlers));
}
