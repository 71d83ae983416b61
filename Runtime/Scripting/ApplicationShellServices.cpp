/*
 * Holds one process-wide copy of the shell's function table, replaced whole by each set.
 */
#include "Runtime/Scripting/ApplicationShellServices.h"

namespace
{
ApplicationShellServices s_Services;
}

void SetApplicationShellServices(const ApplicationShellServices& services) { s_Services = services; }
const ApplicationShellServices& GetApplicationShellServices() { return s_Services; }
