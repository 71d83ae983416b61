#pragma once
// The navigation module's run-time object: the crowd built on the scene's navigation mesh,
// the height provider of the crowd's query and the timer that maps the crowd's sections to
// the "CrowdManager." profiler markers. The frame loop advances it through INavMeshManager.
// Created by the NavMeshSettings class's set-up, destroyed by its clean-up. Main thread only.
#include "Runtime/BaseClasses/INavMeshManager.h"
#include "Runtime/NavMesh/NavMesh.h"

class CrowdManager;
class CrowdSectionTimer;
struct CrowdDebugInfo;
class HeightmapHeightProvider;
class NavQuery;

class NavMeshManager : public INavMeshManager
{
public:
    enum { kInitialAgentCapacity = 4, kPathIterationsPerUpdate = 100 };

    NavMeshManager();
    ~NavMeshManager() override;

    // Advances the crowd by the frame's delta time and lets every agent take over its result;
    // nothing without a crowd or while the delta time is 0.
    void Update() override;
    // Rebuilds the crowd on tileSet (null drops the crowd's storage); a tile set without tiles
    // leaves the crowd as it is. heightmaps may be null.
    void SetNavMesh(NavMeshTileSet* tileSet, const NavMesh::Heightmaps* heightmaps);
    // Before tileSet goes away: when the crowd works on it, its agents leave and it is purged.
    void InvalidateNavMesh(const NavMeshTileSet* tileSet);
    // A changed layer cost for every crowd agent whose filter differs (their paths are re-planned).
    void SetLayerCostForAllAgents(int layer, float cost);

    CrowdManager* GetCrowd() const { return m_Crowd; }
    // The crowd's query, null without a crowd.
    NavQuery* GetCrowdQuery() const;
    // The crowd query's tile set, null without one.
    const NavMeshTileSet* GetCrowdTileSet() const;
    const HeightmapHeightProvider* GetHeightProvider() const { return m_HeightProvider; }

private:
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    CrowdManager* m_Crowd;
    CrowdDebugInfo* m_DebugInfo;    // never filled by the player
    HeightmapHeightProvider* m_HeightProvider;
    CrowdSectionTimer* m_SectionTimer;
};

// The navigation manager, null outside the NavMeshSettings class's lifetime.
NavMeshManager* GetNavMeshManagerPtr();
// The manager's crowd; null without a manager or before a mesh built one.
CrowdManager* GetNavMeshCrowd();
// Creates the manager and installs it as the frame loop's INavMeshManager (class set-up);
// the clean-up destroys it and installs null.
void CreateNavMeshManager();
void DestroyNavMeshManager();
