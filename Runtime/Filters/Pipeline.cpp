/*
 * Emits the class and serialization code for Pipeline, a component without state.
 */
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(Pipeline)
INSTANTIATE_TEMPLATE_TRANSFER(Pipeline)
