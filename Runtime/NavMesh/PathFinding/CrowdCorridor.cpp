/*
 * Maintains an agent's path as a polygon list running from the polygon under m_Position to the one
 * under m_Target, in one array of fixed capacity. Assign or Reset sets the list; FollowPosition
 * and FollowTarget then slide its two ends over the mesh, and the shortcut methods replace its
 * front with a more direct route. These edits go through the splice functions, which join the list
 * with a run of polygons at a shared one and return the new length. When space runs out, the end
 * of the list is cut.
 */
#include "Runtime/NavMesh/PathFinding/CrowdCorridor.h"

#include <cstring>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"

// Furthest common polygon: list entries from the back (from the front when forward), each
// matched at its smallest index in other.
static bool CorridorFurthestCommon(const PolygonRef* list, int length, const PolygonRef* other, int otherCount, bool forward,
                                   int& listIndex, int& otherIndex)
{
    for (int k = 0; k < length; ++k)
    {
        const int i = forward ? k : length - 1 - k;
        int found = -1;
        // Running j downwards leaves the smallest matching index in found.
        for (int j = otherCount - 1; j >= 0; --j)
            if (list[i] == other[j])
                found = j;
        if (found >= 0)
        {
            listIndex = i;
            otherIndex = found;
            return true;
        }
    }
    return false;
}

// Visited runs from the old start to the new one, so it is written in reverse. With list A B C D
// and visited A B E, the shared polygon is B and the result is E B C D; with visited A B it is B C
// D. Without a shared polygon the list stays as it was.
int SpliceVisitedAtStart(PolygonRef* list, int length, int capacity, const PolygonRef* visited, int visitedCount)
{
    int i, j;
    if (!CorridorFurthestCommon(list, length, visited, visitedCount, false, i, j))
        return length;
    int required = visitedCount - j;
    if (required > capacity)
        required = capacity;
    int kept = length - (i + 1);
    if (required + kept > capacity)
        kept = capacity - required;
    // The tail has to move before the front is written, or it would be overwritten.
    if (kept > 0)
        std::memmove(list + required, list + i + 1, sizeof(PolygonRef) * size_t(kept));
    else
        kept = 0;
    for (int k = 0; k < required; ++k)
        list[k] = visited[visitedCount - 1 - k];
    return required + kept;
}

// Extends or shortens the far end. With list A B C, visited C D gives A B C D, while visited C B
// gives A B, because the search from the front meets B first.
int SpliceVisitedAtEnd(PolygonRef* list, int length, int capacity, const PolygonRef* visited, int visitedCount)
{
    int i, j;
    if (!CorridorFurthestCommon(list, length, visited, visitedCount, true, i, j))
        return length;
    int count = visitedCount - (j + 1);
    if (count > capacity - (i + 1))
        count = capacity - (i + 1);
    if (count > 0)
        std::memcpy(list + i + 1, visited + j + 1, sizeof(PolygonRef) * size_t(count));
    else
        count = 0;
    return i + 1 + count;
}

// Here the shortcut already runs in list order: list A B C D and shortcut A E D share D, giving A
// E D. The shared polygon is kept from the list, so only the entries before it are copied.
int SpliceShortcutAtStart(PolygonRef* list, int length, int capacity, const PolygonRef* shortcut, int shortcutCount)
{
    int i, j;
    if (!CorridorFurthestCommon(list, length, shortcut, shortcutCount, false, i, j))
        return length;
    const int required = j;
    // Index 0 means the shortcut adds nothing ahead of the shared polygon.
    if (required <= 0 || required > capacity)
        return length;
    int kept = length - i;
    if (required + kept > capacity)
        kept = capacity - required;
    if (kept > 0)
        std::memmove(list + required, list + i, sizeof(PolygonRef) * size_t(kept));
    else
        kept = 0;
    std::memcpy(list, shortcut, sizeof(PolygonRef) * size_t(required));
    return required + kept;
}

// Drops the array pointer without freeing it, so owned storage must go through ReleaseStorage
// first.
void CrowdCorridor::Clear()
{
    m_Position = Vector3f(0, 0, 0);
    m_Target = Vector3f(0, 0, 0);
    m_TileSet = nullptr;
    m_Polys = nullptr;
    m_Length = 0;
    m_Capacity = 0;
    m_Flags = kCorridorValid;
    m_ChangeCounter = 0;
}

bool CrowdCorridor::CreateStorage(const NavMeshTileSet* tileSet, int capacity)
{
    // This frees m_Polys, which must therefore be null or owned by this corridor.
    ReleaseStorage();
    if (capacity <= 0)
        return false;
    m_Polys = static_cast<PolygonRef*>(NavMeshAllocate(sizeof(PolygonRef) * size_t(capacity)));
    if (m_Polys == nullptr)
        return false;
    m_TileSet = tileSet;
    m_Capacity = capacity;
    m_Length = 0;
    m_Flags = kCorridorValid;
    m_ChangeCounter = tileSet != nullptr ? tileSet->GetChangeCounter() : 0;
    return true;
}

void CrowdCorridor::ReleaseStorage()
{
    NavMeshFree(m_Polys);
    m_Polys = nullptr;
    m_Length = 0;
    m_Capacity = 0;
}

void CrowdCorridor::Reset(PolygonRef ref, const Vector3f& position)
{
    m_Position = position;
    m_Target = position;
    m_Length = 0;
    // Without storage the corridor stays empty, and the other methods return early on length 0.
    if (m_Capacity > 0)
    {
        m_Polys[0] = ref;
        m_Length = 1;
    }
    m_Flags = kCorridorValid;
    m_ChangeCounter = m_TileSet != nullptr ? m_TileSet->GetChangeCounter() : 0;
}

// Jumps to the target and keeps only its polygon; the flags and change counter stay as they are.
void CrowdCorridor::ResetToEnd()
{
    m_Position = m_Target;
    if (m_Length > 0)
    {
        m_Polys[0] = m_Polys[m_Length - 1];
        m_Length = 1;
    }
}

void CrowdCorridor::SetValid(bool valid)
{
    m_Flags = uint8_t(valid ? (m_Flags | kCorridorValid) : (m_Flags & ~kCorridorValid));
}

// True stores 0 instead of the tile set's change counter, false records the current one; the valid
// flag is not touched.
void CrowdCorridor::SetStale(bool invalidate)
{
    m_ChangeCounter = invalidate ? 0 : (m_TileSet != nullptr ? m_TileSet->GetChangeCounter() : 0);
}

// A path longer than the capacity loses its end while m_Target keeps the full target. The source
// may be m_Polys itself or overlap it.
void CrowdCorridor::Assign(const Vector3f& target, const PolygonRef* polys, int count, bool partial)
{
    m_Target = target;
    if (count > m_Capacity)
        count = m_Capacity;
    if (count < 0)
        count = 0;
    if (count > 0 && polys != m_Polys)
        std::memmove(m_Polys, polys, sizeof(PolygonRef) * size_t(count));
    m_Length = count;
    m_Flags = partial ? kCorridorValid | kCorridorPartial : kCorridorValid;
}

int CrowdCorridor::CollectCorners(Vector3f* points, unsigned char* flags, PolygonRef* refs, int capacity, const NavQuery* query,
                                  const NavMeshQueryFilter&) const
{
    int count = 0;
    if (m_Length <= 0 || capacity <= 0)
        return 0;
    if (NavMeshStatusFailed(query->BuildCornerPath(m_Position, m_Target, m_Polys, m_Length, points, flags, refs, &count, capacity)))
        return 0;
    // Drops leading corners within 0.01 units, which the agent has in effect reached; an off-mesh
    // corner is kept however near. The three arrays run in parallel and have to shift together.
    while (count > 0 && (flags[0] & kCornerOffMesh) == 0)
    {
        if (SqrDistance2D(points[0], m_Position) > 0.0001f)
            break;
        --count;
        std::memmove(points, points + 1, sizeof(Vector3f) * size_t(count));
        std::memmove(flags, flags + 1, size_t(count));
        std::memmove(refs, refs + 1, sizeof(PolygonRef) * size_t(count));
    }
    for (int i = 0; i < count; ++i)
    {
        if (flags[i] & kCornerOffMesh)
        {
            // Nothing past the first off-mesh corner is returned, since the link has to be crossed
            // first.
            count = i + 1;
            break;
        }
    }
    return count;
}

void CrowdCorridor::ShortcutVisible(const Vector3f& point, float range, const NavQuery* query, const NavMeshQueryFilter& filter)
{
    if (m_Length <= 0)
        return;
    const float d = Sqrt(SqrDistance2D(m_Position, point));
    if (d < 0.01f)
        return;
    const float r = d + 0.01f < range ? d + 0.01f : range;
    // Extends the ray past the point: at distance 2 with range 10 the factor is 10 / 2.01, so the
    // goal lies about 9.95 away.
    const Vector3f goal = m_Position + (point - m_Position) * (range / r);
    enum { kVisibleMax = 32 };
    PolygonRef visited[kVisibleMax];
    int n = 0;
    float t = 0;
    Vector3f hitPos, hitNormal;
    if (NavMeshStatusFailed(query->WalkRay(m_Polys[0], m_Position, goal, filter, &t, &hitPos, &hitNormal, visited, &n, kVisibleMax)))
        return;
    // Only a ray that got practically all the way and entered another polygon yields a shortcut.
    if (n >= 2 && t > 0.99f)
        m_Length = SpliceShortcutAtStart(m_Polys, m_Length, m_Capacity, visited, n);
}

bool CrowdCorridor::ShortcutLocal(NavQuery* query, const NavMeshQueryFilter& filter)
{
    // Two polygons or fewer leave nothing in between to shorten.
    if (m_Length <= 2)
        return false;
    enum { kLocalMax = 8 };
    PolygonRef res[kLocalMax];
    int n = 0;
    // The search state is held by the query from this call to TakePartialPathResult, so no other
    // stepped search on it may run in between. The step limit of 8 bounds the cost.
    query->BeginPathSearch(m_Polys[0], m_Polys[m_Length - 1], m_Position, m_Target, &filter);
    int done = 0;
    const NavMeshStatus status = query->StepPathSearch(8, &done);
    if (!NavMeshStatusSucceeded(status))
        return false;
    const NavMeshStatus taken = query->TakePartialPathResult(m_Polys, m_Length, res, &n, kLocalMax);
    if (!NavMeshStatusSucceeded(taken) || n <= 0)
        return false;
    m_Length = SpliceShortcutAtStart(m_Polys, m_Length, m_Capacity, res, n);
    return true;
}

void CrowdCorridor::FollowPosition(const Vector3f& position, NavQuery* query, const NavMeshQueryFilter& filter)
{
    // An exact 2D comparison: a change in height alone does nothing.
    if (m_Length <= 0 || SqrDistance2D(m_Position, position) == 0.0f)
        return;
    enum { kFollowMax = 16 };
    PolygonRef visited[kFollowMax];
    int n = 0;
    Vector3f result;
    if (NavMeshStatusFailed(query->SlideAlongSurface(m_Polys[0], m_Position, position, filter, &result, visited, &n, kFollowMax)))
        return;
    // The splice comes first because the height below is read from m_Polys[0], which must already
    // be the polygon at the new position.
    m_Length = SpliceVisitedAtStart(m_Polys, m_Length, m_Capacity, visited, n);
    float h = 0;
    result.y = NavMeshStatusSucceeded(query->PolyHeightAt(m_Polys[0], result, &h)) ? h : m_Position.y;
    m_Position = result;
}

// Same slide at the other end, starting from the last polygon; the height is taken as the slide
// returns it.
void CrowdCorridor::FollowTarget(const Vector3f& target, NavQuery* query, const NavMeshQueryFilter& filter)
{
    if (m_Length <= 0)
        return;
    enum { kFollowMax = 16 };
    PolygonRef visited[kFollowMax];
    int n = 0;
    Vector3f result;
    if (NavMeshStatusFailed(query->SlideAlongSurface(m_Polys[m_Length - 1], m_Target, target, filter, &result, visited, &n, kFollowMax)))
        return;
    m_Length = SpliceVisitedAtEnd(m_Polys, m_Length, m_Capacity, visited, n);
    m_Target = result;
}

// Cuts the list behind the link and moves the position to its far end. With A B L C, the loop
// stops with previous = B and consumed = 3, leaving C.
bool CrowdCorridor::EnterOffMeshLink(PolygonRef link, const NavQuery*, Vector3f& start, Vector3f& end)
{
    if (m_Length <= 0 || m_TileSet == nullptr)
        return false;
    PolygonRef previous = 0;
    PolygonRef current = m_Polys[0];
    int consumed = 0;
    while (current != link && consumed < m_Length)
    {
        previous = current;
        current = m_Polys[consumed++];
    }
    // Reached when the link is not in the list, or is its last entry and has no polygon to land
    // on.
    if (consumed >= m_Length)
        return false;
    // Ends first, so a link whose ends cannot be read leaves the list as it was.
    if (NavMeshStatusFailed(m_TileSet->GetOffMeshLinkEnds(previous, link, start, end)))
        return false;
    m_Length -= consumed;
    std::memmove(m_Polys, m_Polys + consumed, sizeof(PolygonRef) * size_t(m_Length));
    m_Position = end;
    return true;
}
