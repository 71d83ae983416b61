#pragma once
// An agent's polygon path from the polygon it stands on to its target, kept consistent in
// place while the agent and its target move, shortened when a shortcut shows, and advanced
// over off-mesh links. Also the merges of visited polygon lists into such a path.
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

enum
{
    kCorridorValid = 1,
    kCorridorPartial = 2,
};

// Each merges a second list into list (length, capacity) at their furthest common polygon and
// returns the new length; without a common polygon the list is unchanged.
// The visited polygons, last first, replace the list up to the common one.
int SpliceVisitedAtStart(PolygonRef* list, int length, int capacity, const PolygonRef* visited, int visitedCount);
// The visited polygons after the common one replace the list after it.
int SpliceVisitedAtEnd(PolygonRef* list, int length, int capacity, const PolygonRef* visited, int visitedCount);
// The shortcut's polygons before the common one replace the list before it.
int SpliceShortcutAtStart(PolygonRef* list, int length, int capacity, const PolygonRef* shortcut, int shortcutCount);

struct CrowdCorridor
{
    Vector3f m_Position;
    Vector3f m_Target;
    const NavMeshTileSet* m_TileSet;
    PolygonRef* m_Polys;
    int32_t m_Length;
    int32_t m_Capacity;
    uint8_t m_Flags;
    uint32_t m_ChangeCounter;

    // A corridor without storage.
    void Clear();
    bool CreateStorage(const NavMeshTileSet* tileSet, int capacity);
    void ReleaseStorage();

    void Reset(PolygonRef ref, const Vector3f& position);
    void ResetToEnd();
    void SetValid(bool valid);
    void SetStale(bool invalidate);
    // Copies at most the capacity of polygons.
    void Assign(const Vector3f& target, const PolygonRef* polys, int count, bool partial);

    PolygonRef FirstPoly() const { return m_Length > 0 ? m_Polys[0] : 0; }
    PolygonRef LastPoly() const { return m_Length > 0 ? m_Polys[m_Length - 1] : 0; }

    int CollectCorners(Vector3f* points, unsigned char* flags, PolygonRef* refs, int capacity, const NavQuery* query,
                       const NavMeshQueryFilter& filter) const;
    void ShortcutVisible(const Vector3f& point, float range, const NavQuery* query, const NavMeshQueryFilter& filter);
    bool ShortcutLocal(NavQuery* query, const NavMeshQueryFilter& filter);
    void FollowPosition(const Vector3f& position, NavQuery* query, const NavMeshQueryFilter& filter);
    void FollowTarget(const Vector3f& target, NavQuery* query, const NavMeshQueryFilter& filter);
    bool EnterOffMeshLink(PolygonRef link, const NavQuery* query, Vector3f& start, Vector3f& end);
};
