#pragma once
// TreeDatabase: the tree prototypes and instances of a TerrainData and, per prototype, the
// runtime record the tree renderer draws from (mesh, material copies, billboard materials,
// size from the mesh bounds). Stored fields travel inside the detail database's transfer
// ("m_TreeInstances", "m_TreePrototypes"). Every edit tells the terrain data's users. Main thread.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Heightmap/TerrainDataInterface.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2.h"

class TerrainData;
class Material;

class TreeDatabase
{
public:
    typedef TerrainDataInterface::TreePrototypes TreePrototypes;
    typedef TerrainDataInterface::TreeInstances TreeInstances;

    // The runtime record of one tree prototype. Owns its material copies (hide flags 13).
    class Prototype
    {
    public:
        Prototype() = default;
        // Destroys the material copies and billboard materials.
        ~Prototype();
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;

        // Fills the record from the prototype's prefab; logs and stops at the first missing
        // part (context: terrainData for a missing prefab, the prefab otherwise).
        void Set(const TreePrototype& prototype, const TerrainData* terrainData);

        int prefab = 0;
        int mesh = 0;
        std::vector<float, stl_allocator<float, kMemTerrainId> > inverseAlphaCutoff;
        std::vector<Material*, stl_allocator<Material*, kMemTerrainId> > materials;
        std::vector<ColorRGBAf, stl_allocator<ColorRGBAf, kMemTerrainId> > originalMaterialColors;
        std::vector<Material*, stl_allocator<Material*, kMemTerrainId> > imposterMaterials;
        float treeHeight = 1.0f;
        float treeVisibleHeight = 1.0f;  // the tree's top: bounds centre y + extent y
        float treeWidth = 1.0f;
        float treeAspectRatio = 1.0f;
        AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        float bendFactor = 0.0f;

    private:
        void DestroyMaterials();
    };
    typedef std::vector<Prototype*, stl_allocator<Prototype*, kMemTerrainId> > Prototypes;

    explicit TreeDatabase(TerrainData* owner) : m_TerrainData(owner) {}
    // Destroys every runtime record.
    ~TreeDatabase();
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    TreePrototypes& GetTreePrototypes() { return m_TreePrototypes; }
    const TreePrototypes& GetTreePrototypes() const { return m_TreePrototypes; }
    TreeInstances& GetInstances() { return m_Instances; }
    const TreeInstances& GetInstances() const { return m_Instances; }
    const Prototypes& GetRuntimePrototypes() const { return m_Prototypes; }

    // Replaces the prototypes, then ValidateTrees and RefreshPrototypes.
    void SetTreePrototypes(const TreePrototypes& prototypes);
    // Rebuilds one runtime record per tree prototype, then tells the users (8).
    void RefreshPrototypes();
    // Player: logs "only implemented in editor" and changes nothing.
    void RemoveTreePrototype(int index);
    // Clamps every position to [0, 1] and every index to [0, prototype count - 1] (a
    // non-negative index becomes -1 without prototypes; a negative one becomes 0).
    void ValidateTrees();
    // ValidateTrees, then tells the users (2).
    void UpdateTreeInstances();
    // Appends the tree on the ground under its x and z, validates, tells the users (2).
    void AddTree(const TreeInstance& tree);
    // Puts every tree on the ground, validates, tells the users (2).
    void RecalculateTreePositions();
    // Removes the trees within radius of position (normalised x, z) of the prototype, or of
    // every prototype for -1; one exactly at the radius goes too. Keeps the order of the others.
    // Returns the number removed; tells the users (2) only when it is not 0.
    int RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);

private:
    void ClearPrototypes();
    // Normalised ground height under normalised (x, z): 0 on a flat or empty terrain.
    float GroundHeight(float x, float z) const;
    void NotifyUsers(int flags);

    TerrainData* m_TerrainData;
    TreePrototypes m_TreePrototypes;
    TreeInstances m_Instances;
    Prototypes m_Prototypes;
};

// The side of a point to a plane: dot(normal, point) + distance > 0.
bool TreePointInFrontOfPlane(const Vector3f& normal, float distance, const Vector3f& point);
// The squared distance from the point to the box on x and z only (0 inside).
float TreeSqrHorizontalDistanceToBox(const Vector3f& point, const AABB& box);
