#pragma once
// The navigation module's manager, as the core reaches it. Null while the module
// is absent or its manager does not exist; every user tests for null.
class INavMeshManager
{
public:
    virtual ~INavMeshManager() {}
    // The per-frame navigation update.
    virtual void Update() = 0;
};

INavMeshManager* GetINavMeshManager();
void SetINavMeshManager(INavMeshManager* manager);
