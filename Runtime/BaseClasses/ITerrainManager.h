#pragma once
// The terrain module's manager, as the core reaches it; null while the module is absent.
class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
};

ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* manager);
