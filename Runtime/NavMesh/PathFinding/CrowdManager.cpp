/*
 * Owns the storage of a navigation crowd and carries out the slot-based calls that change its
 * agents, destinations and obstacles. Init builds the sampler, path queue, obstacle arrays and
 * query before the agent arrays, and GrowAgents then sizes the proximity hash from both
 * capacities. A destination call only records a move request; ServiceMoveRequests later passes it
 * to the queue and joins the path found to the agent's corridor. SetAgentPath skips the queue and
 * installs a given path at once. Growth moves the arrays, so a slot index stays good where a
 * pointer to an agent does not.
 */
#include "Runtime/NavMesh/PathFinding/CrowdManager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"

// One NaN or infinite component is enough to reject the vector; the agent and destination calls
// use this to refuse input before storing it.
static bool CrowdIsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Returns raw memory with no constructor run, so the caller must fill it by memset, copy or
// placement new. A count of 0 or less still asks for one element, so null means failure and not an
// empty array.
template<class T> static T* CrowdAllocArray(int n)
{
    return static_cast<T*>(NavMeshAllocate(sizeof(T) * size_t(n > 0 ? n : 1)));
}

CrowdManager::CrowdManager()
    : m_AgentCapacity(0), m_PathIterations(0), m_Agents(nullptr), m_ActiveAgents(nullptr), m_Animations(nullptr), m_Filters(nullptr),
      m_Sampler(nullptr), m_ProximityHash(nullptr), m_PathResult(nullptr), m_ObstacleCapacity(0), m_ObstacleCount(0),
      m_ObstacleInUse(nullptr), m_Obstacles(nullptr), m_QueryExtents(0, 0, 0), m_VelocitySamples(0), m_MoveRequests(nullptr),
      m_MoveRequestCount(0), m_Query(nullptr), m_TileSet(nullptr), m_ActiveCount(0)
{
    std::memset(static_cast<void*>(m_AvoidanceParams), 0, sizeof(m_AvoidanceParams));
}

CrowdManager::~CrowdManager()
{
    Destroy();
    // Destroy leaves the path queue alone, so the queue needs its own teardown here.
    m_PathQueue.Teardown();
}

// Releases each corridor's polygon storage before freeing the agent array that holds the pointers
// to it. With the capacity at 0, the slot checks refuse every index afterwards.
void CrowdManager::FreeAgentArrays()
{
    for (int i = 0; i < m_AgentCapacity; ++i)
        m_Agents[i].m_Corridor.ReleaseStorage();
    NavMeshFree(m_Agents);
    NavMeshFree(m_ActiveAgents);
    NavMeshFree(m_Animations);
    NavMeshFree(m_Filters);
    NavMeshFree(m_MoveRequests);
    m_Agents = nullptr;
    m_ActiveAgents = nullptr;
    m_Animations = nullptr;
    m_Filters = nullptr;
    m_MoveRequests = nullptr;
    m_AgentCapacity = 0;
    m_MoveRequestCount = 0;
}

// Leaves an empty manager that Init can build on again. Pointers are nulled and counts zeroed, so
// a second call, such as the destructor's after an explicit Destroy, finds nothing left to free.
void CrowdManager::Destroy()
{
    FreeAgentArrays();
    AvoidanceSampler::Destroy(m_Sampler);
    m_Sampler = nullptr;
    CrowdProximityHash::Destroy(m_ProximityHash);
    m_ProximityHash = nullptr;
    NavMeshFree(m_PathResult);
    m_PathResult = nullptr;
    NavMeshFree(m_ObstacleInUse);
    NavMeshFree(m_Obstacles);
    m_ObstacleInUse = nullptr;
    m_Obstacles = nullptr;
    m_ObstacleCapacity = m_ObstacleCount = 0;
    NavQuery::Destroy(m_Query);
    m_Query = nullptr;
    m_TileSet = nullptr;
    m_ActiveCount = 0;
}

// Starts from Destroy, so a second Init drops the earlier agents and obstacles. On a false return,
// what was already built stays in the members until the next Destroy. An agent capacity of 0 or
// less also returns false, because GrowAgents refuses a size not above the current 0.
bool CrowdManager::Init(int agentCapacity, float maxAgentRadius, NavMeshTileSet* tileSet, int pathIterationsPerUpdate)
{
    Destroy();
    m_PathIterations = pathIterationsPerUpdate;
    // Search extents for the polygon lookup in CreateAgent: a largest radius of 0.5 gives (1,
    // 0.75, 1).
    m_QueryExtents = Vector3f(2.0f * maxAgentRadius, 1.5f * maxAgentRadius, 2.0f * maxAgentRadius);
    m_TileSet = tileSet;

    m_Sampler = AvoidanceSampler::Create();
    if (m_Sampler == nullptr || !m_Sampler->Init(8, 8))
        return false;
    std::memset(static_cast<void*>(m_AvoidanceParams), 0, sizeof(m_AvoidanceParams));
    for (AvoidanceSamplerParams& p : m_AvoidanceParams)
        p = DefaultAvoidanceSamplerParams();

    // One buffer serves the finished paths in turn, and ServiceMoveRequests also joins corridor
    // prefixes inside it.
    m_PathResult = CrowdAllocArray<PolygonRef>(kMaxPathResult);
    if (m_PathResult == nullptr || !m_PathQueue.Init(kMaxPathResult, 4096, tileSet))
        return false;

    // Has to be set before GrowAgents, whose hash rebuild counts the obstacle capacity.
    m_ObstacleCapacity = 4;
    m_ObstacleInUse = CrowdAllocArray<uint8_t>(m_ObstacleCapacity);
    m_Obstacles = CrowdAllocArray<CrowdObstacle>(m_ObstacleCapacity);
    // Missing obstacle memory does not fail Init. The capacity drops to 0 and AddObstacle then
    // returns -1, while agents still work.
    if (m_ObstacleInUse == nullptr || m_Obstacles == nullptr)
    {
        NavMeshFree(m_ObstacleInUse);
        NavMeshFree(m_Obstacles);
        m_ObstacleInUse = nullptr;
        m_Obstacles = nullptr;
        m_ObstacleCapacity = 0;
    }
    else
    {
        std::memset(m_ObstacleInUse, 0, size_t(m_ObstacleCapacity));
        std::memset(static_cast<void*>(m_Obstacles), 0, sizeof(CrowdObstacle) * size_t(m_ObstacleCapacity));
    }
    m_ObstacleCount = 0;

    m_Query = NavQuery::Create();
    if (m_Query == nullptr || NavMeshStatusFailed(m_Query->Init(tileSet, 512)))
        return false;
    m_MoveRequestCount = 0;
    return GrowAgents(agentCapacity);
}

// Moves the per-agent arrays to larger blocks, or changes nothing and returns false if an
// allocation fails or the capacity is not above the present one. Pointers from AgentAt,
// GetAgentFilter and GetAgentAnimation are invalid after a successful call.
bool CrowdManager::GrowAgents(int capacity)
{
    if (capacity <= m_AgentCapacity)
        return false;
    CrowdMember* agents = CrowdAllocArray<CrowdMember>(capacity);
    CrowdMoveRequest* requests = CrowdAllocArray<CrowdMoveRequest>(capacity);
    NavMeshQueryFilter* filters = CrowdAllocArray<NavMeshQueryFilter>(capacity);
    CrowdOffMeshAnimation* animations = CrowdAllocArray<CrowdOffMeshAnimation>(capacity);
    CrowdMember** active = CrowdAllocArray<CrowdMember*>(capacity);
    if (agents == nullptr || requests == nullptr || filters == nullptr || animations == nullptr || active == nullptr)
    {
        NavMeshFree(agents);
        NavMeshFree(requests);
        NavMeshFree(filters);
        NavMeshFree(animations);
        NavMeshFree(active);
        return false;
    }
    const int old = m_AgentCapacity;
    if (old > 0)
    {
        // The byte copy carries each corridor's polygon pointer to the new record, which now owns
        // that storage. The old block is therefore freed below without ReleaseStorage.
        std::memcpy(static_cast<void*>(agents), m_Agents, sizeof(CrowdMember) * size_t(old));
        // Requests are packed at the front of their array, so their own count bounds the copy, not
        // the agent count.
        std::memcpy(static_cast<void*>(requests), m_MoveRequests, sizeof(CrowdMoveRequest) * size_t(m_MoveRequestCount));
        std::memcpy(static_cast<void*>(filters), m_Filters, sizeof(NavMeshQueryFilter) * size_t(old));
        std::memcpy(static_cast<void*>(animations), m_Animations, sizeof(CrowdOffMeshAnimation) * size_t(old));
    }
    NavMeshFree(m_Agents);
    NavMeshFree(m_MoveRequests);
    NavMeshFree(m_Filters);
    NavMeshFree(m_Animations);
    NavMeshFree(m_ActiveAgents);
    m_Agents = agents;
    m_MoveRequests = requests;
    m_Filters = filters;
    m_Animations = animations;
    m_ActiveAgents = active;
    // Growth from 4 to 8 sets up slots 4 to 7 and leaves 0 to 3 as copied.
    for (int i = old; i < capacity; ++i)
    {
        new (&m_Filters[i]) NavMeshQueryFilter();
        CrowdMember& a = m_Agents[i];
        std::memset(static_cast<void*>(&a), 0, sizeof(CrowdMember));
        a.m_Corridor.Clear();
        a.m_Corridor.m_TileSet = m_TileSet;
        a.m_Boundary.Reset();
        a.m_Active = 0;
        std::memset(static_cast<void*>(&m_Animations[i]), 0, sizeof(CrowdOffMeshAnimation));
    }
    std::memset(static_cast<void*>(m_MoveRequests + m_MoveRequestCount), 0,
                sizeof(CrowdMoveRequest) * size_t(capacity - m_MoveRequestCount));
    m_AgentCapacity = capacity;
    // The old active list pointed into the freed agent array and its new block is not filled, so
    // no entry may be read until the list is built again.
    m_ActiveCount = 0;
    RebuildProximityHash();
    return true;
}

// Builds the new hash first and swaps it in only when it is ready, so a failure keeps the previous
// one. With 4 obstacle slots and 100 agent slots the size is 4 * 104 = 416.
bool CrowdManager::RebuildProximityHash()
{
    CrowdProximityHash* hash = CrowdProximityHash::Create();
    if (hash == nullptr || !hash->Init(4 * (m_ObstacleCapacity + m_AgentCapacity)))
    {
        CrowdProximityHash::Destroy(hash);
        return false;
    }
    CrowdProximityHash::Destroy(m_ProximityHash);
    m_ProximityHash = hash;
    return true;
}

// Copies the agent's walkable mask into its filter on each use, so a change through SetAgentParams
// reaches the next query. An include mask set directly on the filter is overwritten here. The slot
// must be in range.
const NavMeshQueryFilter& CrowdManager::FilterFor(int slot)
{
    m_Filters[slot].SetIncludeMask(m_Agents[slot].m_Params.m_WalkableMask);
    return m_Filters[slot];
}

// Returns the new slot, or -1 if the manager is not set up, the position is not finite, no polygon
// is found near it, or memory runs out. The agent is placed at the nearest point found, not at the
// position passed in.
int CrowdManager::CreateAgent(const Vector3f& position, const CrowdMemberParams& params)
{
    if (m_TileSet == nullptr || m_Query == nullptr || !CrowdIsFinite(position))
        return -1;
    int slot = -1;
    for (int i = 0; i < m_AgentCapacity && slot < 0; ++i)
        if (!m_Agents[i].m_Active)
            slot = i;
    // The first slot past the old capacity is free after growth: with 4 agents in 4 slots, the
    // arrays grow to 8 and the new agent gets slot 4.
    if (slot < 0)
    {
        const int old = m_AgentCapacity;
        if (!GrowAgents(old > 0 ? old * 2 : 4))
            return -1;
        slot = old;
    }
    // The lookup uses a temporary filter because the slot does not hold the new parameters yet. A
    // failure up to the storage call leaves the slot inactive and free for the next attempt.
    NavMeshQueryFilter filter(params.m_WalkableMask);
    PolygonRef ref = 0;
    Vector3f nearest;
    if (NavMeshStatusFailed(m_Query->LocatePoly(position, m_QueryExtents, filter, &ref, &nearest)) || ref == 0)
        return -1;
    CrowdMember& a = m_Agents[slot];
    if (!a.m_Corridor.CreateStorage(m_TileSet, kCorridorCapacity))
        return -1;
    a.m_Corridor.Reset(ref, nearest);
    a.m_Boundary.Reset();
    a.m_Params = params;
    a.m_NeighbourCount = 0;
    a.m_CornerCount = 0;
    a.m_Displacement = a.m_DesiredVelocity = a.m_NewVelocity = a.m_MeasuredVelocity = a.m_Velocity = Vector3f(0, 0, 0);
    a.m_Position = nearest;
    a.m_State = kCrowdAgentIdle;
    a.m_Active = 1;
    a.m_Stopped = 0;
    a.m_Braked = 0;
    // A request left in the list by the slot's former agent is no longer pending, so
    // ServiceMoveRequests drops it instead of steering the new agent.
    a.m_RequestPending = 0;
    a.m_TopologyTimer = 0;
    a.m_DesiredSpeed = 0;
    m_Animations[slot].m_Active = 0;
    return slot;
}

// Ends a link traversal first, so the link does not stay marked as occupied by an agent that is
// gone. A move request is not removed here; ServiceMoveRequests drops it when it finds the slot
// inactive.
void CrowdManager::ReleaseAgent(int slot)
{
    if (slot < 0 || slot >= m_AgentCapacity)
        return;
    CompleteOffMeshLink(slot);
    m_Agents[slot].m_Active = 0;
    m_Agents[slot].m_Corridor.ReleaseStorage();
}

// Gives a pointer for an inactive slot too, so m_Active has to be checked by the caller.
CrowdMember* CrowdManager::AgentAt(int slot)
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Agents[slot] : nullptr;
}

const CrowdMember* CrowdManager::AgentAt(int slot) const
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Agents[slot] : nullptr;
}

void CrowdManager::SetAgentParams(int slot, const CrowdMemberParams& params)
{
    if (slot >= 0 && slot < m_AgentCapacity)
        m_Agents[slot].m_Params = params;
}

NavMeshQueryFilter* CrowdManager::GetAgentFilter(const CrowdMember* agent)
{
    // The range test must come before SlotOf, which subtracts pointers without a check.
    if (agent == nullptr || agent < m_Agents || agent >= m_Agents + m_AgentCapacity)
        return nullptr;
    const int slot = SlotOf(agent);
    FilterFor(slot);
    return &m_Filters[slot];
}

CrowdOffMeshAnimation* CrowdManager::GetAgentAnimation(int slot)
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Animations[slot] : nullptr;
}

// Writes the position alone and leaves the corridor where it was; MoveAgent keeps the two
// together.
void CrowdManager::SetAgentPosition(int slot, const Vector3f& position)
{
    if (slot >= 0 && slot < m_AgentCapacity && CrowdIsFinite(position))
        m_Agents[slot].m_Position = position;
}

void CrowdManager::SetAgentVelocity(int slot, const Vector3f& velocity)
{
    if (slot >= 0 && slot < m_AgentCapacity && CrowdIsFinite(velocity))
        m_Agents[slot].m_Velocity = velocity;
}

void CrowdManager::MoveAgent(int slot, const Vector3f& position)
{
    if (slot < 0 || slot >= m_AgentCapacity || !CrowdIsFinite(position) || m_Query == nullptr)
        return;
    CrowdMember& a = m_Agents[slot];
    a.m_Corridor.FollowPosition(position, m_Query, FilterFor(slot));
    // Takes the corridor's own result back, so the agent stands where the corridor could follow,
    // which may differ from the point asked for.
    a.m_Position = a.m_Corridor.m_Position;
}

void CrowdManager::StopAgent(int slot)
{
    if (slot >= 0 && slot < m_AgentCapacity)
        m_Agents[slot].m_Stopped = 1;
}

void CrowdManager::ResumeAgent(int slot)
{
    if (slot >= 0 && slot < m_AgentCapacity)
        m_Agents[slot].m_Stopped = 0;
}

// Linear scan of the packed list. FindOrAddMoveRequest keeps one entry per slot, so the first
// match is the only one.
const CrowdMoveRequest* CrowdManager::FindMoveRequest(int slot) const
{
    for (int i = 0; i < m_MoveRequestCount; ++i)
        if (m_MoveRequests[i].m_Agent == slot)
            return &m_MoveRequests[i];
    return nullptr;
}

CrowdMoveRequest* CrowdManager::FindOrAddMoveRequest(int slot)
{
    CrowdMoveRequest* r = const_cast<CrowdMoveRequest*>(FindMoveRequest(slot));
    if (r != nullptr)
        return r;
    if (m_MoveRequestCount >= m_AgentCapacity)
        return nullptr;
    r = &m_MoveRequests[m_MoveRequestCount++];
    // A zeroed entry names slot 0, so the caller must set m_Agent at once.
    std::memset(static_cast<void*>(r), 0, sizeof(CrowdMoveRequest));
    return r;
}

// Stores the destination without searching, so true means that the request was recorded, not that
// a path exists. A second call before the first is served reuses the entry, forgets its queue
// handle and starts the search anew.
bool CrowdManager::RequestDestination(int slot, PolygonRef ref, const Vector3f& position)
{
    if (slot < 0 || slot >= m_AgentCapacity || ref == 0 || !CrowdIsFinite(position))
        return false;
    CrowdMoveRequest* r = FindOrAddMoveRequest(slot);
    if (r == nullptr)
        return false;
    r->m_Agent = slot;
    r->m_TargetRef = ref;
    r->m_TargetPosition = position;
    r->m_Handle = 0;
    r->m_State = kMoveRequestNeedsSearch;
    r->m_RequestPath[0] = ref;
    r->m_RequestPathLength = 1;
    CrowdMember& a = m_Agents[slot];
    // An agent on an off-mesh link keeps that state, so a new destination does not cut the
    // traversal short.
    if (a.m_State != kCrowdAgentOffMesh)
        a.m_State = kCrowdAgentWalking;
    a.m_RequestPending = 1;
    return true;
}

// Records a moved end point. If a request exists, only the adjustment is stored and its search
// goes on. Otherwise a kMoveRequestMoveEnd entry is made, which later drags the end of the present
// corridor without a search.
bool CrowdManager::NudgeDestination(int slot, PolygonRef ref, const Vector3f& position)
{
    if (slot < 0 || slot >= m_AgentCapacity || ref == 0 || !CrowdIsFinite(position))
        return false;
    // Must be asked before FindOrAddMoveRequest, after which an entry exists either way.
    const bool existing = FindMoveRequest(slot) != nullptr;
    CrowdMoveRequest* r = FindOrAddMoveRequest(slot);
    if (r == nullptr)
        return false;
    if (!existing)
    {
        r->m_State = kMoveRequestMoveEnd;
        r->m_Agent = slot;
    }
    r->m_AdjustRef = ref;
    r->m_AdjustPosition = position;
    CrowdMember& a = m_Agents[slot];
    if (a.m_State != kCrowdAgentOffMesh)
        a.m_State = kCrowdAgentWalking;
    a.m_RequestPending = 1;
    return true;
}

// Cuts the corridor back to its first polygon and idles the agent. Clearing m_RequestPending is
// what cancels a request: ServiceMoveRequests then drops the entry.
void CrowdManager::ResetDestination(int slot)
{
    if (slot < 0 || slot >= m_AgentCapacity)
        return;
    CrowdMember& a = m_Agents[slot];
    a.m_CornerCount = 0;
    a.m_RequestPending = 0;
    a.m_Corridor.Reset(a.m_Corridor.FirstPoly(), a.m_Position);
    a.m_State = kCrowdAgentIdle;
    a.m_DesiredVelocity = Vector3f(0, 0, 0);
    m_Animations[slot].m_Active = 0;
}

// Installs a path computed elsewhere and returns the number of corners ahead. The path counts from
// the agent's current polygon on: with the agent on C, A B C D is taken as C D. If the path cannot
// be used, the corridor shrinks to the current polygon, is marked invalid, and the result is 0.
int CrowdManager::SetAgentPath(int slot, const Vector3f& pathStart, const Vector3f&, const Vector3f& target, const PolygonRef* polys,
                               int count, bool partial)
{
    if (slot < 0 || slot >= m_AgentCapacity || m_Query == nullptr)
        return 0;
    CrowdMember& a = m_Agents[slot];
    CrowdCorridor& c = a.m_Corridor;
    m_Animations[slot].m_Active = 0;
    a.m_CornerCount = 0;
    const PolygonRef current = c.FirstPoly();
    const NavMeshQueryFilter& filter = FilterFor(slot);
    if (polys != nullptr && count > 0 && CrowdIsFinite(target) && CrowdIsFinite(pathStart))
    {
        int found = -1;
        // An empty corridor has no polygon to match, so the path is taken from its start.
        if (c.m_Length == 0)
            found = 0;
        for (int i = 0; i < count && found < 0; ++i)
            if (polys[i] == current)
                found = i;
        if (found >= 0)
        {
            // Only the polygons that will be kept are tested; those already behind the agent do
            // not matter.
            bool passable = true;
            for (int i = found; i < count && passable; ++i)
                passable = m_Query->IsPolyPassable(polys[i], filter);
            if (passable)
            {
                c.Assign(target, polys + found, count - found, partial);
                a.m_CornerCount = c.CollectCorners(a.m_CornerPoints, a.m_CornerFlags, a.m_CornerPolys, CrowdMember::kMaxCorners, m_Query, filter);
                a.m_State = kCrowdAgentWalking;
                return a.m_CornerCount;
            }
        }
        else
        {
            // The agent is not on the path, so the corridor is laid from pathStart and its start
            // is then dragged to the agent. This counts only if the first polygon comes out as the
            // agent's own; otherwise the reset below runs.
            c.Assign(target, polys, count, partial);
            c.m_Position = pathStart;
            c.FollowPosition(a.m_Position, m_Query, filter);
            if (c.FirstPoly() == current)
            {
                a.m_CornerCount = c.CollectCorners(a.m_CornerPoints, a.m_CornerFlags, a.m_CornerPolys, CrowdMember::kMaxCorners, m_Query, filter);
                a.m_State = kCrowdAgentWalking;
                return a.m_CornerCount;
            }
        }
    }
    c.Reset(current, a.m_Position);
    c.SetValid(false);
    a.m_State = kCrowdAgentIdle;
    return 0;
}

void CrowdManager::CompleteOffMeshLink(int slot)
{
    if (slot < 0 || slot >= m_AgentCapacity)
        return;
    m_Agents[slot].m_State = kCrowdAgentWalking;
    CrowdOffMeshAnimation& anim = m_Animations[slot];
    // The occupied flag lives in the tile set, so ending the animation alone would leave the link
    // marked as taken.
    if (anim.m_Link != 0 && m_TileSet != nullptr)
        m_TileSet->SetOffMeshLinkOccupied(anim.m_Link, false);
    anim.m_Active = 0;
}

// Zeroes the change counter stored with the corridor's last path and, while a request is pending,
// marks its queue entry stale. The corridor's polygons stay in place.
void CrowdManager::InvalidateAgentPath(int slot)
{
    if (slot < 0 || slot >= m_AgentCapacity)
        return;
    m_Agents[slot].m_Corridor.m_ChangeCounter = 0;
    if (m_Agents[slot].m_RequestPending)
    {
        const CrowdMoveRequest* r = FindMoveRequest(slot);
        if (r != nullptr)
            m_PathQueue.MarkStale(r->m_Handle);
    }
}

// Tests the corridor only up to the polygon of the next corner, or up to the second polygon when
// no corner is known. In A B C D with the next corner on C, a blocked D goes unnoticed until the
// agent is nearer.
void CrowdManager::CheckPathValidity(CrowdMember* agent)
{
    if (agent == nullptr || agent < m_Agents || agent >= m_Agents + m_AgentCapacity || m_Query == nullptr)
        return;
    const NavMeshQueryFilter& filter = FilterFor(SlotOf(agent));
    const CrowdCorridor& c = agent->m_Corridor;
    PolygonRef end = 0;
    if (agent->m_CornerCount > 0 && agent->m_CornerPolys[0] != 0)
        end = agent->m_CornerPolys[0];
    else if (c.m_Length >= 2)
        end = c.m_Polys[1];
    else
        end = c.FirstPoly();
    if (end == 0)
        return;
    bool valid = true;
    for (int i = 0; i < c.m_Length && valid; ++i)
    {
        valid = m_Query->IsPolyPassable(c.m_Polys[i], filter);
        if (c.m_Polys[i] == end)
            break;
    }
    if (valid != ((c.m_Flags & kCorridorValid) != 0))
        agent->m_Corridor.SetValid(valid);
}

// Falls back to the corridor's target when there are no corners. The agent must not be null.
Vector3f CrowdManager::GetSteeringTarget(const CrowdMember* agent) const
{
    return agent->m_CornerCount > 0 ? agent->m_CornerPoints[0] : agent->m_Corridor.m_Target;
}

void CrowdManager::SetAvoidanceParams(int slot, const AvoidanceSamplerParams& params)
{
    if (slot >= 0 && slot < kAvoidanceSlotCount)
        m_AvoidanceParams[slot] = params;
}

const AvoidanceSamplerParams* CrowdManager::GetAvoidanceParams(int slot) const
{
    return slot >= 0 && slot < kAvoidanceSlotCount ? &m_AvoidanceParams[slot] : nullptr;
}

// Makes two passes around one queue update. The first applies nudges and hands new searches to the
// queue; the second collects finished paths and packs the list. A search that fits the iteration
// budget can thus start and finish in one call.
void CrowdManager::ServiceMoveRequests()
{
    for (int k = 0; k < m_MoveRequestCount; ++k)
    {
        CrowdMoveRequest& r = m_MoveRequests[k];
        const int slot = r.m_Agent;
        if (slot < 0 || slot >= m_AgentCapacity || !m_Agents[slot].m_Active || !m_Agents[slot].m_RequestPending)
        {
            r.m_State = kMoveRequestNone;
            continue;
        }
        CrowdMember& a = m_Agents[slot];
        const NavMeshQueryFilter& filter = FilterFor(slot);
        if (r.m_AdjustRef != 0)
        {
            // No search is needed here: the corridor's end follows the adjusted position, and the
            // second pass removes the request.
            if (r.m_State == kMoveRequestMoveEnd)
            {
                a.m_Corridor.FollowTarget(r.m_AdjustPosition, m_Query, filter);
                r.m_State = kMoveRequestDone;
                continue;
            }
            enum { kAdjustVisited = 16 };
            PolygonRef visited[kAdjustVisited];
            int n = 0;
            Vector3f result;
            // The slide starts where earlier nudges ended, so they chain: target C nudged onto D
            // and then E gives the request path C D E.
            const PolygonRef from = r.m_RequestPathLength > 0 ? r.m_RequestPath[r.m_RequestPathLength - 1] : r.m_TargetRef;
            if (!NavMeshStatusFailed(m_Query->SlideAlongSurface(from, r.m_TargetPosition, r.m_AdjustPosition, filter, &result, visited, &n,
                                                               kAdjustVisited)))
            {
                r.m_RequestPathLength = SpliceVisitedAtEnd(r.m_RequestPath, r.m_RequestPathLength, CrowdMoveRequest::kMaxRequestPath,
                                                           visited, n);
                r.m_TargetPosition = result;
            }
            r.m_AdjustRef = 0;
        }
        if (r.m_State == kMoveRequestNeedsSearch)
        {
            const PolygonRef start = a.m_Corridor.FirstPoly();
            r.m_Handle = m_PathQueue.Request(start, r.m_TargetRef, a.m_Corridor.m_Position, r.m_TargetPosition, filter);
            // With a handle of 0 the state stays as it is, and the search is requested again on
            // the next call.
            if (r.m_Handle != 0)
            {
                // The corridor is cut to the polygon where the search starts. If the agent moves
                // on meanwhile, the corridor can grow at its front but should still end there,
                // which the join in the second pass depends on.
                a.m_Corridor.Assign(a.m_Corridor.m_Position, &start, start != 0 ? 1 : 0, false);
                r.m_State = kMoveRequestWaitingForQueue;
            }
        }
    }

    m_PathQueue.Update(m_PathIterations);

    int kept = 0;
    for (int k = 0; k < m_MoveRequestCount; ++k)
    {
        CrowdMoveRequest& r = m_MoveRequests[k];
        bool finished = false;
        if (r.m_State == kMoveRequestWaitingForQueue)
        {
            const NavMeshStatus status = m_PathQueue.GetStatus(r.m_Handle);
            if (NavMeshStatusFailed(status))
            {
                r.m_Handle = 0;
                r.m_State = kMoveRequestNone;
                finished = true;
            }
            else if (NavMeshStatusSucceeded(status))
            {
                finished = true;
                CrowdMember& a = m_Agents[r.m_Agent];
                CrowdCorridor& c = a.m_Corridor;
                int n = 0;
                uint32_t counter = 0;
                const NavMeshStatus taken = m_PathQueue.TakeResult(r.m_Handle, m_PathResult, &n, kMaxPathResult, &counter);
                r.m_Handle = 0;
                c.m_ChangeCounter = counter;
                // Adds the polygons that the target crossed during the search: path A B C and
                // request path C D become A B C D.
                if (r.m_RequestPathLength > 1)
                    n = SpliceVisitedAtEnd(m_PathResult, n, kMaxPathResult, r.m_RequestPath, r.m_RequestPathLength);
                // The result must begin where the corridor ends, or the two cannot be joined; in
                // that case the request is dropped and the polygons stay unchanged.
                const bool usable = NavMeshStatusSucceeded(taken) && n > 0 && c.LastPoly() == m_PathResult[0];
                r.m_State = kMoveRequestNone;
                if (usable)
                {
                    if (c.m_Length > 1)
                    {
                        // Puts the polygons before the search start in front of the result.
                        // Corridor A B C and result C D E give a prefix of 2 and a joined path A B
                        // C D E. The far end is cut if space runs out: a prefix of 10 leaves room
                        // for 246 polygons.
                        const int prefix = c.m_Length - 1;
                        if (prefix + n > kMaxPathResult)
                            n = kMaxPathResult - prefix;
                        // The ranges can overlap, hence memmove, and it must run before the prefix
                        // is written over the front of the buffer.
                        std::memmove(m_PathResult + prefix, m_PathResult, sizeof(PolygonRef) * size_t(n));
                        std::memcpy(m_PathResult, c.m_Polys, sizeof(PolygonRef) * size_t(prefix));
                        n += prefix;
                    }
                    const bool partial = NavMeshStatusDetail(status, kNavMeshPartialResult);
                    if (m_PathResult[n - 1] == r.m_TargetRef)
                    {
                        c.Assign(r.m_TargetPosition, m_PathResult, n, partial);
                        r.m_State = kMoveRequestDone;
                    }
                    else
                    {
                        // The path ends on another polygon, for instance because it was cut or the
                        // target was nudged, so the target is projected onto the last one to keep
                        // it inside the corridor.
                        Vector3f projected;
                        if (NavMeshStatusSucceeded(m_Query->ProjectToPoly(m_PathResult[n - 1], r.m_TargetPosition, &projected)))
                        {
                            c.Assign(projected, m_PathResult, n, partial);
                            r.m_State = kMoveRequestDone;
                        }
                    }
                }
            }
        }
        // Ended requests clear the agent's pending flag and leave the list, while waiting ones
        // move down in order: of entries 0, 1 and 2, if 1 is finished, 2 moves to position 1.
        if (r.m_State == kMoveRequestNone || r.m_State == kMoveRequestDone || finished)
        {
            if (r.m_Agent >= 0 && r.m_Agent < m_AgentCapacity)
                m_Agents[r.m_Agent].m_RequestPending = 0;
            continue;
        }
        if (kept != k)
            m_MoveRequests[kept] = r;
        ++kept;
    }
    m_MoveRequestCount = kept;
}

// Limits the cost to one local shortcut per call, given to the agent that has waited longest once
// its timer reaches 0.5. With timers of 0.6 and 0.9 the second goes and restarts at 0, while the
// first keeps its time. Agents that do not qualify are passed over with their timers standing
// still.
void CrowdManager::RefreshCorridorTopology(float dt)
{
    CrowdMember* best = nullptr;
    for (int i = 0; i < m_ActiveCount; ++i)
    {
        CrowdMember* a = m_ActiveAgents[i];
        if (a->m_State != kCrowdAgentWalking || (a->m_Params.m_UpdateFlags & kCrowdOptimizeTopology) == 0 || a->m_Corridor.m_Length <= 2)
            continue;
        a->m_TopologyTimer += dt;
        if (a->m_TopologyTimer >= 0.5f && (best == nullptr || a->m_TopologyTimer > best->m_TopologyTimer))
            best = a;
    }
    if (best != nullptr)
    {
        best->m_Corridor.ShortcutLocal(m_Query, FilterFor(SlotOf(best)));
        best->m_TopologyTimer = 0;
    }
}

// Returns the slot of a zeroed record, or -1. Free slots are reused first; when none is left, both
// arrays double, so 4 become 8 and slot 4 is returned. Growth invalidates pointers from
// ObstacleAt.
int CrowdManager::AddObstacle()
{
    // Doubling 0 would stay 0, so the arrays could never grow from here.
    if (m_ObstacleCapacity == 0)
        return -1;
    int slot = -1;
    if (m_ObstacleCount < m_ObstacleCapacity)
    {
        for (int i = 0; i < m_ObstacleCapacity && slot < 0; ++i)
            if (!m_ObstacleInUse[i])
                slot = i;
    }
    if (slot < 0)
    {
        const int old = m_ObstacleCapacity;
        uint8_t* inUse = CrowdAllocArray<uint8_t>(old * 2);
        CrowdObstacle* records = CrowdAllocArray<CrowdObstacle>(old * 2);
        if (inUse == nullptr || records == nullptr)
        {
            NavMeshFree(inUse);
            NavMeshFree(records);
            return -1;
        }
        std::memcpy(inUse, m_ObstacleInUse, size_t(old));
        std::memset(inUse + old, 0, size_t(old));
        std::memcpy(static_cast<void*>(records), m_Obstacles, sizeof(CrowdObstacle) * size_t(old));
        NavMeshFree(m_ObstacleInUse);
        NavMeshFree(m_Obstacles);
        m_ObstacleInUse = inUse;
        m_Obstacles = records;
        m_ObstacleCapacity = old * 2;
        // The hash size depends on the obstacle capacity as well as the agent capacity.
        RebuildProximityHash();
        slot = old;
    }
    std::memset(static_cast<void*>(&m_Obstacles[slot]), 0, sizeof(CrowdObstacle));
    m_ObstacleInUse[slot] = 1;
    ++m_ObstacleCount;
    return slot;
}

void CrowdManager::RemoveObstacle(int slot)
{
    // The in-use test keeps m_ObstacleCount right when a slot is removed twice.
    if (slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleInUse[slot])
    {
        m_ObstacleInUse[slot] = 0;
        --m_ObstacleCount;
    }
}

void CrowdManager::SetObstaclePosition(int slot, const Vector3f& position)
{
    if (slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleInUse[slot])
        m_Obstacles[slot].m_Position = position;
}

void CrowdManager::SetObstacleVelocity(int slot, const Vector3f& velocity)
{
    if (slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleInUse[slot])
        m_Obstacles[slot].m_Velocity = velocity;
}

void CrowdManager::SetObstacleShape(int slot, float radius, float height)
{
    if (slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleInUse[slot])
    {
        m_Obstacles[slot].m_Radius = radius;
        m_Obstacles[slot].m_Height = height;
    }
}

// Null for a free slot, unlike AgentAt, which does not look at the active flag.
const CrowdObstacle* CrowdManager::ObstacleAt(int slot) const
{
    return slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleInUse[slot] ? &m_Obstacles[slot] : nullptr;
}
