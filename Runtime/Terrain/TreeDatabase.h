#pragma once
// TreeDatabase: the tree prototypes and instances of a TerrainData. Their stored fields travel
// inside the detail database's transfer ("m_TreeInstances", "m_TreePrototypes").
#include "Runtime/Graphics/Heightmap/TerrainDataInterface.h"

class TerrainData;

class TreeDatabase
{
public:
    typedef TerrainDataInterface::TreePrototypes TreePrototypes;
    typedef TerrainDataInterface::TreeInstances TreeInstances;

    explicit TreeDatabase(TerrainData* owner) : m_TerrainData(owner) {}

    TreePrototypes& GetTreePrototypes() { return m_TreePrototypes; }
    const TreePrototypes& GetTreePrototypes() const { return m_TreePrototypes; }
    TreeInstances& GetInstances() { return m_Instances; }
    const TreeInstances& GetInstances() const { return m_Instances; }
    // Tells the users the prototypes may have changed (kTerrainDataReloaded).
    void RefreshPrototypes();

private:
    TerrainData* m_TerrainData;
    TreePrototypes m_TreePrototypes;
    TreeInstances m_Instances;
};
