/*
 * Owns the crowd simulation for the scene's navigation mesh and passes its results on to the
 * agents. SetNavMesh first clears a crowd that already works on the given tile set, then
 * initialises the crowd and sets up its query, link states and avoidance presets; Update steps
 * that crowd and afterwards visits its active members. The crowd object is created on first need
 * and kept after Destroy, so code here tests its query as well as the pointer. A file-level
 * pointer gives other code access between CreateNavMeshManager and DestroyNavMeshManager.
 */
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/NavMesh/HeightmapHeightProvider.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"

namespace
{
NavMeshManager* s_NavMeshManager = nullptr;

// The crowd's numbered sections as profiler samples; unknown sections start nothing.
class CrowdProfilerTimer : public CrowdSectionTimer
{
public:
    CrowdProfilerTimer() { m_Enabled = 1; }
    void BeginSection(int section) override
    {
        ProfilerInformation* marker = MarkerOf(section);
        if (marker != nullptr)
            profiler_begin(marker, nullptr);
    }
    void EndSection(int section) override
    {
        // The same lookup as in BeginSection, so a section that started no sample ends none and
        // the begin and end calls stay paired.
        if (MarkerOf(section) != nullptr)
            profiler_end();
    }

private:
    static ProfilerInformation* MarkerOf(int section)
    {
        switch (section)
        {
            case kCrowdSectionAvoidance: return &gCrowdManagerAvoidance;
            case kCrowdSectionAvoidanceSampling: return &gCrowdManagerAvoidanceSampling;
            case kCrowdSectionProximity: return &gCrowdManagerProximity;
            case kCrowdSectionProximityInsert: return &gCrowdManagerProximityInsert;
            case kCrowdSectionProximityCollect: return &gCrowdManagerProximityCollect;
            case kCrowdSectionPathFinding: return &gCrowdManagerPathFinding;
            case kCrowdSectionPathFollowing: return &gCrowdManagerPathFollowing;
            case kCrowdSectionCollision: return &gCrowdManagerCollision;
            default: return nullptr;
        }
    }
};

// The adaptive sampler's (divisions, rings, depth) of avoidance qualities 1 to 4.
const uint8_t kAvoidanceQualitySampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};

NavMeshAgent* OwnerOf(const CrowdMember* member)
{
    // The cast is unchecked: m_Owner must hold a NavMeshAgent or null, and callers test the result
    // for null.
    return static_cast<NavMeshAgent*>(member->m_Params.m_Owner);
}
}  // namespace

// Only the timer exists from the start; the crowd and the height provider wait until SetNavMesh
// needs them.
NavMeshManager::NavMeshManager()
    : m_Crowd(nullptr), m_DebugInfo(nullptr), m_HeightProvider(nullptr),
      m_SectionTimer(VORNA_NEW(CrowdProfilerTimer, kMemNavigation)())
{
}

NavMeshManager::~NavMeshManager()
{
    // The crowd goes first because its query may still hold the height provider, and the timer is
    // passed to each crowd update.
    if (m_Crowd != nullptr)
    {
        m_Crowd->Destroy();
        VORNA_DELETE(m_Crowd, kMemNavigation);
    }
    VORNA_DELETE(m_HeightProvider, kMemNavigation);
    VORNA_DELETE(m_SectionTimer, kMemNavigation);
}

NavQuery* NavMeshManager::GetCrowdQuery() const
{
    return m_Crowd != nullptr ? m_Crowd->GetQuery() : nullptr;
}

const NavMeshTileSet* NavMeshManager::GetCrowdTileSet() const
{
    const NavQuery* query = GetCrowdQuery();
    return query != nullptr ? query->GetTileSet() : nullptr;
}

void NavMeshManager::Update()
{
    if (m_Crowd == nullptr || m_Crowd->GetQuery() == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A missing time manager also ends here, as its delta time counts as 0. Neither the crowd nor
    // the agents' UpdateState then runs.
    if (dt == 0.0f)
        return;
    PROFILER_AUTO(gCrowdManagerUpdate, nullptr);
    m_Crowd->CrowdUpdate(dt, m_DebugInfo, m_SectionTimer);
    // A separate pass after CrowdUpdate, so agents read the finished step. Slots can be empty,
    // inactive or without an owner.
    for (int slot = 0; slot < m_Crowd->GetAgentCapacity(); ++slot)
    {
        const CrowdMember* member = m_Crowd->AgentAt(slot);
        if (member != nullptr && member->m_Active && OwnerOf(member) != nullptr)
            OwnerOf(member)->UpdateState(dt);
    }
}

void NavMeshManager::InvalidateNavMesh(const NavMeshTileSet* tileSet)
{
    if (m_Crowd == nullptr || m_Crowd->GetQuery() == nullptr || m_Crowd->GetQuery()->GetTileSet() != tileSet)
        return;
    // The agents leave before Destroy, while the crowd still has their slots.
    for (int slot = 0; slot < m_Crowd->GetAgentCapacity(); ++slot)
    {
        const CrowdMember* member = m_Crowd->AgentAt(slot);
        if (member != nullptr && member->m_Active && OwnerOf(member) != nullptr)
            OwnerOf(member)->RemoveFromManager();
    }
    m_Crowd->Destroy();
}

void NavMeshManager::SetNavMesh(NavMeshTileSet* tileSet, const NavMesh::Heightmaps* heightmaps)
{
    InvalidateNavMesh(tileSet);
    if (tileSet == nullptr)
    {
        if (m_Crowd != nullptr)
            m_Crowd->Destroy();
        return;
    }
    if (tileSet->GetTileCount() == 0 || tileSet->GetTileSlotCount() == 0)
        return;
    // The header in slot 0 speaks for the whole mesh: its agent radius, climb and flags are used
    // below. If that slot is empty, no crowd is built.
    const NavMeshTileHeader* header = tileSet->GetTileSlot(0)->m_Header;
    if (header == nullptr)
        return;

    if (m_Crowd == nullptr)
        m_Crowd = VORNA_NEW(CrowdManager, kMemNavigation)();
    // An agent radius of 0.5 passes 5.0 as the second argument. After a failed Init the query must
    // not be touched, hence the return.
    if (!m_Crowd->Init(kInitialAgentCapacity, 10.0f * header->m_AgentRadius, tileSet, kPathIterationsPerUpdate))
        return;

    NavQuery* query = m_Crowd->GetQuery();
    const bool hasHeightmaps = heightmaps != nullptr && !heightmaps->empty();
    // Either source of heights is enough: heightmaps handed in, or a height mesh flagged in the
    // header. The provider object is reused, but needs Init each time because the query and
    // heightmaps may be new. Otherwise the query's provider is set to null.
    if (hasHeightmaps || (header->m_Flags & kNavMeshTileHeaderHasHeightMesh) != 0)
    {
        if (m_HeightProvider == nullptr)
            m_HeightProvider = VORNA_NEW(HeightmapHeightProvider, kMemNavigation)();
        m_HeightProvider->Init(query, heightmaps, header->m_AgentClimb);
        query->SetHeightProvider(m_HeightProvider);
    }
    else
        query->SetHeightProvider(nullptr);

    // Every link starts active and free; the OffMeshLink components apply their state when
    // they awaken.
    for (int slot = 0; slot < tileSet->GetTileCount(); ++slot)
    {
        NavMeshTile* tile = const_cast<NavMeshTile*>(tileSet->GetTileSlot(slot));
        if (tile->m_Header == nullptr)
            continue;
        // Only off-mesh link polygons carry this state. The plain assignment, rather than or-ing
        // the flag in, also drops an occupied bit left from earlier use.
        for (int p = 0; p < tile->m_Header->m_PolyCount; ++p)
            if (tile->m_Polys[p].IsOffMeshLink())
                tile->m_Polys[p].OffMeshLinkState() = kOffMeshLinkActivated;
    }

    for (int quality = 0; quality < 4; ++quality)
    {
        // Each preset is a copy of entry 0 with three sampling values replaced. It is stored at
        // quality + 1, so entry 0 stays intact as the template: quality 2 puts 7 divisions, 2
        // rings and depth 3 into entry 3.
        AvoidanceSamplerParams params = *m_Crowd->GetAvoidanceParams(0);
        params.m_AdaptiveDivisions = kAvoidanceQualitySampling[quality][0];
        params.m_AdaptiveRings = kAvoidanceQualitySampling[quality][1];
        params.m_AdaptiveDepth = kAvoidanceQualitySampling[quality][2];
        m_Crowd->SetAvoidanceParams(quality + 1, params);
    }
}

void NavMeshManager::SetLayerCostForAllAgents(int layer, float cost)
{
    if (m_Crowd == nullptr)
        return;
    for (int slot = 0; slot < m_Crowd->GetAgentCapacity(); ++slot)
    {
        CrowdMember* member = m_Crowd->AgentAt(slot);
        if (member == nullptr || !member->m_Active)
            continue;
        NavMeshQueryFilter* filter = m_Crowd->GetAgentFilter(member);
        // An agent that already has this cost keeps its path, which avoids needless planning.
        if (filter == nullptr || filter->GetLayerCost(layer) == cost)
            continue;
        filter->SetLayerCost(layer, cost);
        // The current path was planned with the old cost, so it is invalidated after the filter
        // has the new one.
        m_Crowd->InvalidateAgentPath(slot);
    }
}

NavMeshManager* GetNavMeshManagerPtr() { return s_NavMeshManager; }

CrowdManager* GetNavMeshCrowd() { return s_NavMeshManager != nullptr ? s_NavMeshManager->GetCrowd() : nullptr; }

void CreateNavMeshManager()
{
    // A repeated call keeps the existing manager and only installs it again.
    if (s_NavMeshManager == nullptr)
        s_NavMeshManager = VORNA_NEW(NavMeshManager, kMemNavigation)();
    SetINavMeshManager(s_NavMeshManager);
}

void DestroyNavMeshManager()
{
    // The frame loop's pointer is cleared before the delete, so it never refers to a destroyed
    // manager.
    SetINavMeshManager(nullptr);
    VORNA_DELETE(s_NavMeshManager, kMemNavigation);
    s_NavMeshManager = nullptr;
}
