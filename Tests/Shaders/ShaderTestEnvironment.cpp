// Start-up of the object model with the real texture, text-asset and shader classes.
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterClasses()
{
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
}

testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterClasses));
}
