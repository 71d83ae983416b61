#pragma once
// NavMesh (class 194): a baked navigation mesh asset. m_MeshData holds the tile set blob and
// m_Heightmaps the terrains that complete its heights. Awakening builds the tile set and its
// path query; a blob that does not load leaves the mesh empty ("Creating NavMesh failed").
// The position queries (NavMeshQueries.cpp) answer "not found" while the mesh is empty.
// Main thread only.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/NavMesh/NavMeshPath.h"
#include "Runtime/NavMesh/PathFinding/NavMeshQueryFilter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class NavMeshTileSet;
class NavQuery;

struct HeightmapData
{
    Vector3f position = Vector3f(0, 0, 0);     // the terrain's world position
    PPtr<Object> terrainData;                   // its TerrainData

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<>
struct StoredRecordLayout<HeightmapData>
{
    static constexpr int kMinimumSize = 20;
    static constexpr bool kBlock = false;
    static constexpr bool kKeepByteOrder = false;
};

class NavMesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(NavMesh, NamedObject)
public:
    typedef dynamic_array<HeightmapData> Heightmaps;
    enum { kQueryNodeCount = 2048 };

    NavMesh(MemLabelId label, ObjectCreationMode mode);
    // Tells the navigation manager that the tile set goes away, then frees it and the query.
    ~NavMesh() override;

    // The NamedObject fields, "m_MeshData" (bytes, aligned to 4; converted after reading from
    // the other byte order), "m_Heightmaps".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Rebuilds the tile set and the query from m_MeshData (every mode alike).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    dynamic_array<UInt8>& GetMeshData() { return m_MeshData; }
    Heightmaps& GetHeightmaps() { return m_Heightmaps; }
    const Heightmaps& GetHeightmaps() const { return m_Heightmaps; }
    // Null while the mesh is empty or failed to build.
    NavMeshTileSet* GetTileSet() const { return m_TileSet; }
    NavQuery* GetQuery() const { return m_Query; }
    // Half-sizes of the box in which the queries look for the nearest polygon.
    const Vector3f& GetExtents() const { return m_Extents; }

    // The mesh as a triangle list (ground polygons fanned, heights from the query).
    void Triangulate(dynamic_array<Vector3f>& vertices, dynamic_array<int>& indices) const;

    // Position queries with the caller's filter; each fails at once without a query.
    // The polygon path from source to target into path; returns its polygon count (0 on failure,
    // when the record is left unchanged unless the search itself failed).
    int CalculatePolygonPath(const Vector3f& source, const Vector3f& target, const NavMeshQueryFilter& filter,
                             NavMeshPath& path);
    // The path's corners, at most maxCorners; returns their count (0 on failure).
    int CalculateCorners(const NavMeshPath& path, Vector3f* corners, int maxCorners) const;
    bool Raycast(const Vector3f& source, const Vector3f& target, const NavMeshQueryFilter& filter, NavMeshHit& hit) const;
    bool SamplePosition(const Vector3f& position, const NavMeshQueryFilter& filter, float maxDistance, NavMeshHit& hit) const;
    bool FindClosestEdge(const Vector3f& position, const NavMeshQueryFilter& filter, NavMeshHit& hit) const;

private:
    void ReleaseTileSet();

    Vector3f m_Extents;
    dynamic_array<UInt8> m_MeshData;
    Heightmaps m_Heightmaps;
    NavMeshTileSet* m_TileSet;
    NavQuery* m_Query;
};

// Puts NavMesh, NavMeshLayers, NavMeshSettings, NavMeshAgent, OffMeshLink and NavMeshObstacle
// in place of their placeholders; the NavMeshSettings class's set-up installs the navigation
// manager.
void RegisterNavMeshClasses();
