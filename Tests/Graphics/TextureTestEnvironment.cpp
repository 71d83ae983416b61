// Start-up of the object model with the real texture classes for the texture tests.
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTextureClasses));
}
