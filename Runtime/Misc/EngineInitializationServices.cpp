/*
 * Holds one shared table of engine start-up and clean-up steps, replaced whole by each set.
 */
#include "Runtime/Misc/EngineInitializationServices.h"

namespace
{
EngineInitializationServices s_Services;
}

void SetEngineInitializationServices(const EngineInitializationServices& services) { s_Services = services; }
const EngineInitializationServices& GetEngineInitializationServices() { return s_Services; }
