#include "Runtime/Scripting/DeveloperConsoleServices.h"

namespace
{
DeveloperConsoleServices s_DeveloperConsoleServices;
}

void SetDeveloperConsoleServices(const DeveloperConsoleServices& services) { s_DeveloperConsoleServices = services; }
const DeveloperConsoleServices& GetDeveloperConsoleServices() { return s_DeveloperConsoleServices; }
