#include "Runtime/Misc/LevelLoadingServices.h"

namespace
{
LevelLoadingServices s_Services;
}

void SetLevelLoadingServices(const LevelLoadingServices& services) { s_Services = services; }
const LevelLoadingServices& GetLevelLoadingServices() { return s_Services; }
