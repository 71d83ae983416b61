#pragma once
// What the physics subsystem reaches of a TerrainData (class 156): its heightmap, its users'
// notification and the tree records the collider builds capsules from. TerrainData (terrain
// library) derives from it, so a collider resolves its PPtr to this class with the class test
// of class 156. Also the change flags of kTerrainChanged and the stored tree records.
#include <vector>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Allocator/STLAllocator.h"

class Heightmap;

// The bits of "OnTerrainChanged" (an integer message argument).
enum TerrainChangedFlags
{
    kTerrainHeightsChanged = 1,
    kTerrainTreesChanged = 2,
    kTerrainHeightsChangedDelayLod = 4,
    kTerrainDataReloaded = 8,
    kTerrainDetailsChanged = 16,
    kTerrainDataDestroyed = 256
};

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
    PackedColor32 color = PackedColor32(255, 255, 255, 255);
    PackedColor32 lightmapColor = PackedColor32(255, 255, 255, 255);
    int index = 0;  // the tree prototype
    // Not stored: the tree renderer's squared distance to the camera; scripts copy it unchanged.
    float temporaryDistance = 0.0f;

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

// Scripts copy tree instances byte for byte as 36-byte records.
static_assert(sizeof(TreeInstance) == 36, "TreeInstance is the 36-byte record scripts exchange");

class TerrainDataInterface : public NamedObject
{
public:
    typedef std::vector<TreePrototype, stl_allocator<TreePrototype, kMemTerrainId> > TreePrototypes;
    typedef std::vector<TreeInstance, stl_allocator<TreeInstance, kMemTerrainId> > TreeInstances;

    TerrainDataInterface(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // The class test and the stored pointer type are those of TerrainData.
    static int GetClassIDStatic() { return CLASS_TerrainData; }
    static const char* GetPPtrTypeString() { return "PPtr<TerrainData>"; }

    virtual Heightmap& GetHeightmap() = 0;
    // Sends "OnTerrainChanged" with the TerrainChangedFlags to every user game object.
    virtual void UpdateUsers(int flags) = 0;
    virtual const TreePrototypes& GetTreePrototypes() const = 0;
    virtual const TreeInstances& GetTreeInstances() const = 0;
};
