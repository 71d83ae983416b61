// The tree database's stored data and its refresh notification.
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TerrainData.h"

void TreeDatabase::RefreshPrototypes()
{
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(kTerrainDataReloaded);
}
