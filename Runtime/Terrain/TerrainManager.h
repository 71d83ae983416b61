#pragma once
// TerrainManager: the terrain module's stateless ITerrainManager, installed by class 156's
// initialisation. Main thread.
#include "Runtime/BaseClasses/ITerrainManager.h"

class TerrainManager : public ITerrainManager
{
public:
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point,
                               float& outHeight) override;
};
