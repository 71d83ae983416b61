/*
 * Registers LightProbeGroup with the class system and instantiates its transfer code.
 */
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(LightProbeGroup)
INSTANTIATE_TEMPLATE_TRANSFER(LightProbeGroup)
