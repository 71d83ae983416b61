/*
 * Connects the scene's mesh reference to the navigation manager and to the state of its off-mesh
 * links. Awakening passes the mesh's tile set and heightmaps to SetNavMesh, while the link setters
 * resolve the mesh on each call and write to its tile set directly, whether or not a crowd uses
 * it.
 */
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTileSet.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(NavMeshSettings)
INSTANTIATE_TEMPLATE_TRANSFER(NavMeshSettings)

NavMeshSettings::NavMeshSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}

void NavMeshSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Returning here leaves the crowd and its agents alone; SetNavMesh would clear a crowd that
    // works on the same tile set.
    if (mode == kDefaultAwakeFromLoad && IsWorldPlaying())
        return;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
        return;
    NavMesh* mesh = m_NavMesh;
    // A mesh whose tile set is null has the same effect as no mesh, because SetNavMesh tests the
    // tile set first.
    if (mesh != nullptr)
        manager->SetNavMesh(mesh->GetTileSet(), &mesh->GetHeightmaps());
    else
        manager->SetNavMesh(nullptr, nullptr);
}

NavMeshTileSet* NavMeshSettings::GetTileSet() const
{
    const NavMesh* mesh = m_NavMesh;
    return mesh != nullptr ? mesh->GetTileSet() : nullptr;
}

void NavMeshSettings::SetOffMeshLinkActivated(PolygonRef ref, bool activated)
{
    if (NavMeshTileSet* tileSet = GetTileSet())
        tileSet->SetOffMeshLinkActivated(ref, activated);
}

void NavMeshSettings::SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId)
{
    if (NavMeshTileSet* tileSet = GetTileSet())
        tileSet->SetOffMeshLinkUserId(ref, userId);
}

void NavMeshSettings::SetOffMeshLinkCost(PolygonRef ref, float cost)
{
    if (NavMeshTileSet* tileSet = GetTileSet())
        tileSet->SetOffMeshLinkCost(ref, cost);
}

void NavMeshSettings::SetOffMeshLinkOccupied(PolygonRef ref, bool occupied)
{
    if (NavMeshTileSet* tileSet = GetTileSet())
        tileSet->SetOffMeshLinkOccupied(ref, occupied);
}

NavMeshSettings* GetNavMeshSettingsPtr()
{
    // The cast turns both an empty slot and a manager of another class into null.
    return dynamic_cast<NavMeshSettings*>(GetManagerFromContext(ManagerContext::kNavMeshSettings));
}

NavMesh* GetSceneNavMesh()
{
    const NavMeshSettings* settings = GetNavMeshSettingsPtr();
    return settings != nullptr ? settings->GetNavMesh() : nullptr;
}
