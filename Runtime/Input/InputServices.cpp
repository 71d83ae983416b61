/*
 * Holds one process-wide service table, which each install replaces as a whole.
 */
#include "Runtime/Input/InputServices.h"

namespace
{
InputServices s_InputServices;
}

void SetInputServices(const InputServices& services) { s_InputServices = services; }
const InputServices& GetInputServices() { return s_InputServices; }
