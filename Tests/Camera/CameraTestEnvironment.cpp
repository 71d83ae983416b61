// Start-up of the object model with the LOD group class for the camera tests.
#include "Runtime/Camera/LODGroup.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterLODGroupClass));
}
