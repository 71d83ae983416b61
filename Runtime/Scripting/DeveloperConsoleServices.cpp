#include "Runtime/Scripting/DeveloperConsoleServices.h"

namespace
{
DeveloperConsoleServices s_Services;
}

void SetDeveloperConsoleServices(const DeveloperConsoleServices& services) { s_Services = services; }
const DeveloperConsoleServices& GetDeveloperConsoleServices() { return s_Services; }
