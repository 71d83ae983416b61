/*
 * Holds the one process-wide table of level-loading steps; installing replaces it whole, unset
 * entries included.
 */
#include "Runtime/Misc/LevelLoadingServices.h"

namespace
{
LevelLoadingServices s_LevelLoadingServices;
}

void SetLevelLoadingServices(const LevelLoadingServices& services) { s_LevelLoadingServices = services; }
const LevelLoadingServices& GetLevelLoadingServices() { return s_LevelLoadingServices; }
