#pragma once
// NavMeshSettings (class 196, manager slot 21): the scene's pointer to its baked NavMesh. It
// hands the mesh's tile set and heightmaps to the navigation manager and forwards off-mesh
// link state changes to that tile set. Main thread only.
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/NavMesh/NavMesh.h"

class NavMeshSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(NavMeshSettings, LevelGameManager)
public:
    NavMeshSettings(MemLabelId label, ObjectCreationMode mode);

    // "m_NavMesh".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Hands the mesh (or none) to the navigation manager, except for a default awakening in a
    // running world.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The scene's mesh, loaded when needed; null when the reference resolves to nothing.
    NavMesh* GetNavMesh() const { return m_NavMesh; }
    void SetNavMesh(NavMesh* mesh) { m_NavMesh = mesh; }

    // Off-mesh link state on the mesh's tile set; nothing without a mesh or tile set.
    void SetOffMeshLinkActivated(PolygonRef ref, bool activated);
    void SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId);
    void SetOffMeshLinkCost(PolygonRef ref, float cost);
    void SetOffMeshLinkOccupied(PolygonRef ref, bool occupied);

private:
    NavMeshTileSet* GetTileSet() const;

    PPtr<NavMesh> m_NavMesh;
};

// The manager of slot 21; null while none is loaded.
NavMeshSettings* GetNavMeshSettingsPtr();
// The scene's mesh through the settings; null without settings or mesh.
NavMesh* GetSceneNavMesh();
