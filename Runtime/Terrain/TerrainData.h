#pragma once
// TerrainData (class 156): the terrain asset. Holds the splat, tree and detail databases and the
// Heightmap, and the set of user game objects told of every change with "OnTerrainChanged"
// and the TerrainChangedFlags. Main thread, except AwakeFromLoadThreaded.
#include <set>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Graphics/Heightmap/TerrainDataInterface.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

class TerrainData : public TerrainDataInterface
{
    REGISTER_DERIVED_CLASS(TerrainData, NamedObject)
public:
    typedef std::set<int, std::less<int>, stl_allocator<int, kMemTerrainId> > Users;

    TerrainData(MemLabelId label, ObjectCreationMode mode);
    // Tells the users (256) while everything is intact, then the members go: the heightmap, the
    // detail, tree and splat databases.
    ~TerrainData() override;

    // The name, "m_SplatDatabase", "m_DetailDatabase" (with the trees), "m_Heightmap".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Checks the loaded detail patches, awakens the splats (alphamaps made where missing),
    // refreshes the prototypes, tells the users (8), awakens the heightmap, then uploads the
    // basemap computed on the loading thread or recomputes it when dirty.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // On the loading thread: the basemap without upload; the detail prototypes marked dirty.
    void AwakeFromLoadThreaded() override;

    Heightmap& GetHeightmap() override { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    const TreePrototypes& GetTreePrototypes() const override { return m_TreeDatabase.GetTreePrototypes(); }
    const TreeInstances& GetTreeInstances() const override { return m_TreeDatabase.GetInstances(); }
    // Tree records as the collider tests set them (the tree edits are the tree database's).
    void SetTreePrototypes(const TreePrototypes& prototypes) { m_TreeDatabase.GetTreePrototypes() = prototypes; }
    void SetTreeInstances(const TreeInstances& instances) { m_TreeDatabase.GetInstances() = instances; }

    // Users by instance ID (0 for null); adding twice keeps one entry.
    bool HasUser(Vorna::GameObject* user) const;
    void AddUser(Vorna::GameObject* user);
    void RemoveUser(Vorna::GameObject* user);
    const Users& GetUsers() const { return m_Users; }
    // Sends "OnTerrainChanged" with the flags to every user in ascending instance ID, loading
    // those not in memory; 0 and users that do not resolve are skipped (and kept).
    void UpdateUsers(int flags) override;
    // Counts the UpdateUsers calls: a change of any kind to the data since a reading shows as
    // another count.
    UInt32 GetChangeCount() const { return m_ChangeCount; }

private:
    // Empties the splats, the detail patches and prototypes and the trees of a damaged read (logged).
    void DropDamagedData();

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    Users m_Users;
    UInt32 m_ChangeCount = 0;
};

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kMetaHidden);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kMetaHidden);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kMetaHidden);
    // What was read past the object's end (a lying count, reported as corruption) is not used.
    if (TransferReadCutShort(transfer, 0))
        DropDamagedData();
}

// Replaces the placeholders of classes 156, 182 and 193; class 156's initialisation installs the
// terrain manager (SetITerrainManager) and its clean-up removes it.
void RegisterTerrainClasses();
