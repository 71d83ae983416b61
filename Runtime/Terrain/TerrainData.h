#pragma once
// TerrainData (class 156): the terrain asset in the least form the physics subsystem uses: the
// Heightmap, the tree prototypes and instances, and the game objects told of its changes
// (kTerrainChanged with the change flags). The splat and detail data join with the terrain.
// Main thread.
#include <set>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Math/Vector3.h"

struct TreePrototype
{
    PPtr<Vorna::GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

struct TreeInstance
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);  // normalized on the terrain, 0..1 per axis
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    UInt32 color = 0xFFFFFFFFu;          // r, g, b, a bytes in memory order
    UInt32 lightmapColor = 0xFFFFFFFFu;
    int index = 0;                       // the tree prototype

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

class TerrainData : public NamedObject
{
    REGISTER_DERIVED_CLASS(TerrainData, NamedObject)
public:
    // Change flags of kTerrainChanged.
    enum
    {
        kHeightmapChanged = 1,
        kTreeInstancesChanged = 2,
        kHeightmapChangedDelayLod = 4,
        kTerrainDataDestroyed = 256
    };
    typedef std::vector<TreePrototype> TreePrototypes;
    typedef std::vector<TreeInstance> TreeInstances;

    TerrainData(MemLabelId label, ObjectCreationMode mode);
    // Tells the users the data is going (flags 256): their colliders release their shapes.
    ~TerrainData() override;

    // The name, "m_TreeInstances", "m_TreePrototypes", then "m_Heightmap".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Checks the loaded heightmap (Heightmap::AwakeFromLoad).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const TreePrototypes& GetTreePrototypes() const { return m_TreePrototypes; }
    const TreeInstances& GetTreeInstances() const { return m_TreeInstances; }
    void SetTreePrototypes(const TreePrototypes& prototypes) { m_TreePrototypes = prototypes; }
    void SetTreeInstances(const TreeInstances& instances) { m_TreeInstances = instances; }

    void AddUser(Vorna::GameObject* user);
    void RemoveUser(Vorna::GameObject* user);
    // Sends kTerrainChanged with the flags to every user game object that still exists.
    void UpdateUsers(int flags);

private:
    TreeInstances m_TreeInstances;
    TreePrototypes m_TreePrototypes;
    Heightmap m_Heightmap;
    std::set<int> m_Users;
};

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_TreeInstances, "m_TreeInstances");
    transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
    transfer.Transfer(m_Heightmap, "m_Heightmap");
}

// Replaces the placeholder of class 156.
void RegisterTerrainDataClass();
