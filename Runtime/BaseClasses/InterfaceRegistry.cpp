// The three interface pointers through which core code reaches optional modules.
#include "Runtime/BaseClasses/INavMeshManager.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/BaseClasses/ITerrainManager.h"

namespace
{
// Plain pointers without ownership: a setter overwrites the earlier value and deletes nothing, and
// passing null unregisters a module. They start as null, so a getter called before any
// registration reports the module as absent.
INavMeshManager* s_NavMeshManager = nullptr;
ITerrainManager* s_TerrainManager = nullptr;
IRaycast* s_Raycast = nullptr;
}

INavMeshManager* GetINavMeshManager() { return s_NavMeshManager; }
void SetINavMeshManager(INavMeshManager* manager) { s_NavMeshManager = manager; }
ITerrainManager* GetITerrainManager() { return s_TerrainManager; }
void SetITerrainManager(ITerrainManager* manager) { s_TerrainManager = manager; }
IRaycast* GetRaycastInterface() { return s_Raycast; }
void SetRaycastInterface(IRaycast* raycast) { s_Raycast = raycast; }
