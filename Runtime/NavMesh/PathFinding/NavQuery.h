#pragma once
// Queries over one NavMeshTileSet: polygons in a box, nearest polygon, projection, heights and
// portals; the sliced A* path search; corner paths and ray walks; local searches around a
// point. One query runs one path search at a time; its node pools and open list are sized
// by Init and never grow during a search.
#include "Runtime/NavMesh/PathFinding/NavMeshQueryFilter.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTileSet.h"
#include "Runtime/NavMesh/PathFinding/SearchNodePool.h"

class NavQuery;

// Optional source of ground heights under a polygon (terrains, height meshes).
class NavMeshHeightProvider
{
public:
    virtual ~NavMeshHeightProvider() {}
    // True with the height under position on polygon ref.
    virtual bool GetHeight(PolygonRef ref, const Vector3f& position, float& height) const = 0;
};

// Forwards to the detail mesh of a query; fails without one.
class NavQueryDetailHeightProvider : public NavMeshHeightProvider
{
public:
    explicit NavQueryDetailHeightProvider(const NavQuery* query) : m_Query(query) {}
    bool GetHeight(PolygonRef ref, const Vector3f& position, float& height) const override;

private:
    const NavQuery* m_Query;
};

// Corner flags of BuildCornerPath.
enum
{
    kCornerStart = 1,
    kCornerEnd = 2,
    kCornerOffMesh = 4,
};

class NavQuery
{
public:
    // A query with no tile set and no pools; null when the allocation fails.
    static NavQuery* Create();
    // Frees the pools, the open list and the query; null is accepted.
    static void Destroy(NavQuery* query);

    // Binds the tile set and sizes the pools and the open list for nodeBudget nodes.
    NavMeshStatus Init(const NavMeshTileSet* tileSet, int nodeBudget);
    const NavMeshTileSet* GetTileSet() const { return m_TileSet; }
    void SetHeightProvider(const NavMeshHeightProvider* provider) { m_HeightProvider = provider; }
    const NavMeshHeightProvider* GetHeightProvider() const { return m_HeightProvider; }

    // Polygon queries.
    NavMeshStatus CollectPolysInBox(const Vector3f& center, const Vector3f& extents, const NavMeshQueryFilter& filter,
                                    PolygonRef* polys, int* count, int capacity) const;
    NavMeshStatus LocatePoly(const Vector3f& center, const Vector3f& extents, const NavMeshQueryFilter& filter,
                             PolygonRef* nearestRef, Vector3f* nearestPoint) const;
    NavMeshStatus ProjectToPoly(PolygonRef ref, const Vector3f& position, Vector3f* closest) const;
    NavMeshStatus ClampToPolyBoundary(PolygonRef ref, const Vector3f& position, Vector3f* closest) const;
    NavMeshStatus PolyHeightAt(PolygonRef ref, const Vector3f& position, float* height) const;
    NavMeshStatus DetailHeightAt(PolygonRef ref, const Vector3f& position, float* height) const;
    NavMeshStatus PolyFanHeightAt(const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position, float* height) const;
    NavMeshStatus PortalBetween(PolygonRef from, PolygonRef to, Vector3f& left, Vector3f& right,
                                unsigned char& fromType, unsigned char& toType) const;
    // The polygon's flags word, or 0xFFFF when the reference does not resolve.
    uint32_t GetPolyFlags(PolygonRef ref) const;
    bool IsPolyPassable(PolygonRef ref, const NavMeshQueryFilter& filter) const;
    bool GetPolyEdge(PolygonRef ref, int edge, Vector3f& a, Vector3f& b) const;

    // Sliced path search.
    NavMeshStatus BeginPathSearch(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                                  const NavMeshQueryFilter* filter);
    NavMeshStatus StepPathSearch(int maxIterations, int* doneIterations);
    // capacity is at least 1.
    NavMeshStatus TakePathResult(PolygonRef* path, int* count, int capacity);
    NavMeshStatus TakePartialPathResult(const PolygonRef* existing, int existingCount, PolygonRef* path, int* count, int capacity);

    // Corners and rays. Corner capacity is at least 1.
    NavMeshStatus BuildCornerPath(const Vector3f& startPos, const Vector3f& endPos, const PolygonRef* path, int pathCount,
                                  Vector3f* corners, unsigned char* cornerFlags, PolygonRef* cornerRefs, int* cornerCount,
                                  int capacity) const;
    NavMeshStatus CastCostRay(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const NavMeshQueryFilter& filter,
                              float* t, Vector3f* hitNormal, uint32_t* blockingFlags, float* cost) const;
    NavMeshStatus WalkRay(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const NavMeshQueryFilter& filter,
                          float* t, Vector3f* hitPos, Vector3f* hitNormal, PolygonRef* visited, int* visitedCount,
                          int capacity) const;

    // Local searches.
    NavMeshStatus SlideAlongSurface(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                    const NavMeshQueryFilter& filter, Vector3f* result, PolygonRef* visited,
                                    int* visitedCount, int capacity);
    NavMeshStatus FindNearestEdge(PolygonRef startRef, const Vector3f& position, const NavMeshQueryFilter& filter,
                                  uint32_t* blockingFlags, Vector3f* normal, Vector3f* nearest);
    NavMeshStatus CollectNearbyPolys(PolygonRef startRef, const Vector3f& center, float radius, const NavMeshQueryFilter& filter,
                                     PolygonRef* refs, PolygonRef* parents, int* count, int capacity);
    NavMeshStatus CollectPolyEdges(PolygonRef ref, const NavMeshQueryFilter& filter, float* segments, PolygonRef* segmentRefs,
                                   int* count, int capacity) const;
    // One reference per edge of the polygon (0 where no link).
    void EdgeNeighbourRefs(const NavMeshTile* tile, const NavMeshPoly* poly, PolygonRef* refs) const;

    const SearchNodePool* GetMainPool() const { return m_MainPool; }

private:
    NavQuery() {}
    // The search's cost of moving from a to b inside the polygon.
    float StepCost(const Vector3f& a, const Vector3f& b, const NavMeshTile* tile, const NavMeshPoly* poly) const
    {
        return poly->IsOffMeshLink() ? OffMeshLinkStepCost(a, b, tile, poly) : m_Search.m_Filter->GetCost(a, b, tile, poly);
    }
    float OffMeshLinkStepCost(const Vector3f& a, const Vector3f& b, const NavMeshTile* tile, const NavMeshPoly* poly) const;
    // The polygon queries on polygons already resolved (the path search resolves each once).
    void ProjectToPoly(PolygonRef ref, const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position,
                       Vector3f* closest) const;
    NavMeshStatus PolyHeightAt(PolygonRef ref, const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position,
                               float* height) const;
    NavMeshStatus DetailHeightAt(const NavMeshTile* tile, const NavMeshPoly* poly, const Vector3f& position, float* height) const;
    // The portal over the link (the first of from's links to the other polygon).
    NavMeshStatus PortalBetween(PolygonRef from, const NavMeshTile* fromTile, const NavMeshPoly* fromPoly, const NavMeshLink& link,
                                const NavMeshTile* toTile, const NavMeshPoly* toPoly, Vector3f& left, Vector3f& right) const;
    void ClearSearchState();
    int WriteReversedChain(SearchNode* last, PolygonRef* path, int capacity, NavMeshStatus& status);

    struct SearchState
    {
        NavMeshStatus m_Status;
        SearchNode* m_BestNode;
        float m_BestHeuristic;
        PolygonRef m_StartRef;
        PolygonRef m_EndRef;
        Vector3f m_StartPos;
        Vector3f m_EndPos;
        const NavMeshQueryFilter* m_Filter;
    };

    const NavMeshTileSet* m_TileSet = nullptr;
    const NavMeshHeightProvider* m_HeightProvider = nullptr;
    SearchState m_Search = {};
    SearchNodePool* m_SmallPool = nullptr;
    SearchNodePool* m_MainPool = nullptr;
    SearchNodeHeap* m_OpenList = nullptr;
};

// Segment parameter of point p on a-b in 2D clamped to [0, 1] (the raw dot product for a
// segment of zero length).
float SegmentParam2D(const Vector3f& a, const Vector3f& b, const Vector3f& p);
