// The crowd's per-frame update: requests, neighbours, walls, corners, steering, avoidance,
// integration, collision resolution, off-mesh link animation and keeping agents on the mesh.
#include <cmath>
#include <cstring>

#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"

namespace
{
struct CrowdSection
{
    CrowdSection(CrowdSectionTimer* timer, int section) : m_Timer(timer != nullptr && timer->m_Enabled ? timer : nullptr), m_Section(section)
    {
        if (m_Timer != nullptr)
            m_Timer->BeginSection(m_Section);
    }
    ~CrowdSection() { End(); }
    void End()
    {
        if (m_Timer != nullptr)
            m_Timer->EndSection(m_Section);
        m_Timer = nullptr;
    }
    CrowdSectionTimer* m_Timer;
    int m_Section;
};

// 0.5 for equal priorities, 1 when own gives way (smaller number), 0 otherwise.
inline float CrowdPriorityFactor(int own, int other)
{
    return own == other ? 0.5f : (own < other ? 1.0f : 0.0f);
}

inline Vector3f CrowdNormalize2D(const Vector3f& v)
{
    const float len2 = v.x * v.x + v.z * v.z;
    if (!(len2 > 0.0f))
        return Vector3f(0, 0, 0);
    const float inv = 1.0f / Sqrt(len2);
    return Vector3f(v.x * inv, 0, v.z * inv);
}

inline void CrowdBox(const Vector3f& p, const Vector3f& v, float r, float& minX, float& minZ, float& maxX, float& maxZ)
{
    const float ex = p.x + 2.0f * v.x, ez = p.z + 2.0f * v.z;
    minX = (p.x < ex ? p.x : ex) - r;
    maxX = (p.x > ex ? p.x : ex) + r;
    minZ = (p.z < ez ? p.z : ez) - r;
    maxZ = (p.z > ez ? p.z : ez) + r;
}
}

float CrowdManager::PriorityFactorTowards(const CrowdMember& agent, uint32_t id, int activeCount) const
{
    const int other = id < uint32_t(activeCount) ? m_ActiveAgents[id]->m_Params.m_Priority : 255;
    return CrowdPriorityFactor(agent.m_Params.m_Priority, other);
}

void CrowdManager::GatherNeighbours(int index, int activeCount)
{
    CrowdMember& a = *m_ActiveAgents[index];
    enum { kQueryMax = 64 };
    uint16_t ids[kQueryMax];
    float minX, minZ, maxX, maxZ;
    CrowdBox(a.m_Position, a.m_Velocity, a.m_Params.m_Radius, minX, minZ, maxX, maxZ);
    const int n = m_ProximityHash != nullptr ? m_ProximityHash->QueryItems(minX, minZ, maxX, maxZ, ids, kQueryMax) : 0;
    a.m_NeighbourCount = 0;
    const float ownTop = a.m_Position.y + a.m_Params.m_Height;
    for (int k = 0; k < n; ++k)
    {
        const int id = ids[k];
        Vector3f pos, vel;
        float radius, top;
        if (id < activeCount)
        {
            const CrowdMember& b = *m_ActiveAgents[id];
            if (id == index || b.m_Params.m_Priority < a.m_Params.m_Priority)
                continue;
            pos = b.m_Position;
            vel = b.m_Velocity;
            radius = b.m_Params.m_Radius;
            top = b.m_Position.y + b.m_Params.m_Height;
        }
        else
        {
            const int s = id - activeCount;
            if (s >= m_ObstacleCapacity || !m_ObstacleInUse[s])
                continue;
            const CrowdObstacle& o = m_Obstacles[s];
            pos = o.m_Position;
            vel = o.m_Velocity;
            radius = o.m_Radius;
            top = o.m_Position.y + o.m_Height;
        }
        if (pos.y > ownTop || a.m_Position.y > top)
            continue;
        const float g = Sqrt(SqrDistance2D(a.m_Position, pos));
        const float gap = g - radius - a.m_Params.m_Radius;
        float time = 0.0f;
        if (!(gap < 0.00001f))
        {
            time = g * gap / Dot2D(pos - a.m_Position, a.m_Velocity - vel);
            if (!(time >= 0.0f && time <= 2.0f))
                continue;
        }
        // Sorted by time: before the first entry whose time is not smaller.
        int at = a.m_NeighbourCount;
        for (int j = 0; j < a.m_NeighbourCount; ++j)
        {
            if (a.m_Neighbours[j].m_Time >= time)
            {
                at = j;
                break;
            }
        }
        if (at >= CrowdMember::kMaxNeighbours)
            continue;
        const int last = a.m_NeighbourCount < CrowdMember::kMaxNeighbours ? a.m_NeighbourCount : CrowdMember::kMaxNeighbours - 1;
        for (int j = last; j > at; --j)
            a.m_Neighbours[j] = a.m_Neighbours[j - 1];
        a.m_Neighbours[at].m_Id = uint32_t(id);
        a.m_Neighbours[at].m_Time = time;
        if (a.m_NeighbourCount < CrowdMember::kMaxNeighbours)
            ++a.m_NeighbourCount;
    }
}

float CrowdManager::DistanceToGoal(const CrowdMember& a, float range) const
{
    if (a.m_CornerCount < 2)
    {
        const float d = Sqrt(SqrDistance2D(a.m_Position, a.m_Corridor.m_Target));
        return d < range ? d : range;
    }
    if (a.m_CornerFlags[a.m_CornerCount - 1] & kCornerEnd)
    {
        const float d = Sqrt(SqrDistance2D(a.m_Position, a.m_CornerPoints[a.m_CornerCount - 1]));
        return d < range ? d : range;
    }
    return range;
}

Vector3f CrowdManager::SmoothSteerDirection(const CrowdMember& a) const
{
    if (a.m_CornerCount == 0)
        return Vector3f(0, 0, 0);
    const Vector3f& p0 = a.m_CornerPoints[0];
    const Vector3f& p1 = a.m_CornerPoints[a.m_CornerCount > 1 ? 1 : 0];
    Vector3f d0(p0.x - a.m_Position.x, 0, p0.z - a.m_Position.z);
    Vector3f d1(p1.x - a.m_Position.x, 0, p1.z - a.m_Position.z);
    const float l0 = Sqrt(d0.x * d0.x + d0.z * d0.z);
    const float l1 = Sqrt(d1.x * d1.x + d1.z * d1.z);
    if (l1 > 0.001f)
        d1 = d1 * (1.0f / l1);
    return CrowdNormalize2D(Vector3f(d0.x - d1.x * l0 * 0.5f, 0, d0.z - d1.z * l0 * 0.5f));
}

void CrowdManager::CrowdUpdate(float dt, const CrowdDebugInfo* debug, CrowdSectionTimer* timer)
{
    // 1. Active list.
    m_VelocitySamples = 0;
    const int debugSlot = debug != nullptr ? debug->m_Slot : -1;
    int n = 0;
    for (int i = 0; i < m_AgentCapacity; ++i)
        if (m_Agents[i].m_Active)
            m_ActiveAgents[n++] = &m_Agents[i];
    m_ActiveCount = n;
    if (n == 0 || m_Query == nullptr)
        return;

    // 2. Requests and topology.
    {
        CrowdSection section(timer, kCrowdSectionPathFinding);
        ServiceMoveRequests();
        RefreshCorridorTopology(dt);
    }

    // 3-5. Proximity hash, neighbours and walls.
    {
        CrowdSection proximity(timer, kCrowdSectionProximity);
        const int hashedAgents = n < 65535 ? n : 65535;
        float cellX = 0, cellZ = 0;
        for (int i = 0; i < hashedAgents; ++i)
        {
            const CrowdMember& a = *m_ActiveAgents[i];
            cellX = std::fmax(cellX, 2.0f * std::fabs(a.m_Velocity.x) + 2.0f * a.m_Params.m_Radius);
            cellZ = std::fmax(cellZ, 2.0f * std::fabs(a.m_Velocity.z) + 2.0f * a.m_Params.m_Radius);
        }
        for (int s = 0; s < m_ObstacleCapacity && n + s < 65535; ++s)
        {
            if (!m_ObstacleInUse[s])
                continue;
            const CrowdObstacle& o = m_Obstacles[s];
            cellX = std::fmax(cellX, 2.0f * std::fabs(o.m_Velocity.x) + 2.0f * o.m_Radius);
            cellZ = std::fmax(cellZ, 2.0f * std::fabs(o.m_Velocity.z) + 2.0f * o.m_Radius);
        }
        if (m_ProximityHash != nullptr)
        {
            m_ProximityHash->Clear(cellX, cellZ);
            CrowdSection insert(timer, kCrowdSectionProximityInsert);
            float minX, minZ, maxX, maxZ;
            for (int i = 0; i < hashedAgents; ++i)
            {
                const CrowdMember& a = *m_ActiveAgents[i];
                CrowdBox(a.m_Position, a.m_Velocity, a.m_Params.m_Radius, minX, minZ, maxX, maxZ);
                m_ProximityHash->AddItem(uint16_t(i), minX, minZ, maxX, maxZ);
            }
            for (int s = 0; s < m_ObstacleCapacity && n + s < 65535; ++s)
            {
                if (!m_ObstacleInUse[s])
                    continue;
                const CrowdObstacle& o = m_Obstacles[s];
                CrowdBox(o.m_Position, o.m_Velocity, o.m_Radius, minX, minZ, maxX, maxZ);
                m_ProximityHash->AddItem(uint16_t(n + s), minX, minZ, maxX, maxZ);
            }
        }
        CrowdSection collect(timer, kCrowdSectionProximityCollect);
        for (int i = 0; i < n; ++i)
        {
            CrowdMember& a = *m_ActiveAgents[i];
            if (a.m_State != kCrowdAgentOffMesh && (a.m_Params.m_UpdateFlags & kCrowdObstacleAvoidance))
                GatherNeighbours(i, n);
        }
        for (int i = 0; i < n; ++i)
        {
            CrowdMember& a = *m_ActiveAgents[i];
            if (a.m_State == kCrowdAgentOffMesh || (a.m_Params.m_UpdateFlags & kCrowdObstacleAvoidance) == 0)
                continue;
            const CrowdCorridor& c = a.m_Corridor;
            if (c.FirstPoly() == c.LastPoly() || (a.m_CornerCount > 0 && (a.m_CornerFlags[0] & (kCornerEnd | kCornerOffMesh))))
            {
                a.m_Boundary.Reset();
                continue;
            }
            const float range = 2.0f * Magnitude(a.m_Velocity) + a.m_Params.m_Radius;
            const float threshold = range * 0.25f;
            if (SqrDistance2D(a.m_Boundary.m_Center, a.m_Position) >= threshold * threshold)
                a.m_Boundary.Refresh(c.FirstPoly(), a.m_Position, range, m_Query, FilterFor(SlotOf(&a)));
        }
        collect.End();
        proximity.End();
    }

    CrowdSection following(timer, kCrowdSectionPathFollowing);
    // 6. Corners and visibility shortcuts.
    for (int i = 0; i < n; ++i)
    {
        CrowdMember& a = *m_ActiveAgents[i];
        if (a.m_State != kCrowdAgentWalking)
            continue;
        const NavMeshQueryFilter& filter = FilterFor(SlotOf(&a));
        CrowdCorridor& c = a.m_Corridor;
        a.m_CornerCount = c.CollectCorners(a.m_CornerPoints, a.m_CornerFlags, a.m_CornerPolys, CrowdMember::kMaxCorners, m_Query, filter);
        if (a.m_CornerCount == 0 || (a.m_Params.m_UpdateFlags & kCrowdOptimizeVisibility) == 0)
            continue;
        if (a.m_CornerCount == 1)
        {
            c.ShortcutVisible(a.m_CornerPoints[0], Sqrt(SqrDistance2D(c.m_Position, a.m_CornerPoints[0])), m_Query, filter);
            continue;
        }
        float t = 0, cost = 0;
        Vector3f normal;
        uint32_t blocking = 0;
        if (NavMeshStatusFailed(m_Query->CastCostRay(c.FirstPoly(), c.m_Position, a.m_CornerPoints[1], filter, &t, &normal, &blocking, &cost)) ||
            t != 1.0f)
            continue;
        float t1 = 0, cost1 = 0, t2 = 0, cost2 = 0;
        m_Query->CastCostRay(c.FirstPoly(), c.m_Position, a.m_CornerPoints[0], filter, &t1, &normal, &blocking, &cost1);
        m_Query->CastCostRay(a.m_CornerPolys[0], a.m_CornerPoints[0], a.m_CornerPoints[1], filter, &t2, &normal, &blocking, &cost2);
        if (cost < cost1 + cost2)
            c.ShortcutVisible(a.m_CornerPoints[1], Sqrt(SqrDistance2D(c.m_Position, a.m_CornerPoints[1])), m_Query, filter);
    }

    // 7. Path validity.
    for (int i = 0; i < n; ++i)
        CheckPathValidity(m_ActiveAgents[i]);

    // 8. Off-mesh link trigger.
    for (int i = 0; i < n; ++i)
    {
        CrowdMember& a = *m_ActiveAgents[i];
        if (a.m_State == kCrowdAgentOffMesh)
            continue;
        const int nc = a.m_CornerCount;
        const float trigger = 2.25f * a.m_Params.m_Radius;
        if (nc > 0 && (a.m_CornerFlags[nc - 1] & kCornerOffMesh) && Sqrt(SqrDistance2D(a.m_CornerPoints[nc - 1], a.m_Position)) < trigger)
            a.m_State = kCrowdAgentWaitingForOffMesh;
        else if (a.m_State == kCrowdAgentWaitingForOffMesh)
            a.m_State = kCrowdAgentWalking;
        if (a.m_State != kCrowdAgentWaitingForOffMesh)
            continue;
        const PolygonRef link = a.m_CornerPolys[nc - 1];
        uint16_t flags = 0;
        if (NavMeshStatusFailed(m_TileSet->GetOffMeshLinkFlags(link, flags)) || (flags & kOffMeshLinkActivated) == 0 ||
            (flags & kOffMeshLinkOccupied) != 0)
            continue;
        const int slot = SlotOf(&a);
        CrowdOffMeshAnimation& anim = m_Animations[slot];
        if (!a.m_Corridor.EnterOffMeshLink(link, m_Query, anim.m_Start, anim.m_End))
            continue;
        m_TileSet->SetOffMeshLinkOccupied(link, true);
        anim.m_InitPosition = a.m_Position;
        anim.m_Link = link;
        anim.m_Active = 1;
        anim.m_T = 0;
        anim.m_Total = Sqrt(SqrDistance2D(anim.m_Start, anim.m_End));
        a.m_State = kCrowdAgentOffMesh;
        a.m_CornerCount = 0;
        a.m_NeighbourCount = 0;
    }

    // 9. Steering.
    for (int i = 0; i < n; ++i)
    {
        CrowdMember& a = *m_ActiveAgents[i];
        a.m_Braked = 0;
        if (a.m_State != kCrowdAgentWalking && a.m_State != kCrowdAgentWaitingForOffMesh)
            continue;
        Vector3f dir(0, 0, 0);
        if (a.m_Params.m_UpdateFlags & kCrowdAnticipateTurns)
            dir = SmoothSteerDirection(a);
        else if (a.m_State == kCrowdAgentWalking)
        {
            if (a.m_CornerCount > 0)
                dir = CrowdNormalize2D(a.m_CornerPoints[0] - a.m_Position);
            else if (a.m_Corridor.m_Length > 0)
                dir = CrowdNormalize2D(a.m_Corridor.m_Target - a.m_Position);
        }
        float speed = (a.m_Stopped || a.m_State == kCrowdAgentWaitingForOffMesh) ? 0.0f : a.m_Params.m_MaxSpeed;
        if (a.m_Params.m_UpdateFlags & kCrowdAutoBraking)
        {
            const float r2 = 2.0f * a.m_Params.m_Radius;
            const float d = DistanceToGoal(a, r2);
            const float s = Magnitude(a.m_Velocity) * dt;
            if ((d < s + 0.0001f && d < r2) || (r2 < s && DistanceToGoal(a, s) < s))
            {
                speed = 0.0f;
                a.m_Corridor.ResetToEnd();
                a.m_Position = a.m_Corridor.m_Target;
                a.m_Velocity = Vector3f(0, 0, 0);
                a.m_Boundary.Reset();
                a.m_Braked = 1;
            }
            else if (d < r2)
            {
                const float k = 3.0f * d / r2;
                speed *= k < 1.0f ? k : 1.0f;
                a.m_Boundary.Reset();
                a.m_Braked = 1;
            }
        }
        a.m_DesiredSpeed = speed;
        a.m_DesiredVelocity = dir * speed;

        if (a.m_Params.m_UpdateFlags & kCrowdSeparation)
        {
            const float sepDist = 2.5f * a.m_Params.m_Radius;
            Vector3f sum(0, 0, 0);
            float count = 0;
            for (int k = 0; k < a.m_NeighbourCount; ++k)
            {
                const uint32_t id = a.m_Neighbours[k].m_Id;
                if (id >= uint32_t(n))
                    continue;
                const CrowdMember& b = *m_ActiveAgents[id];
                const Vector3f diff(a.m_Position.x - b.m_Position.x, 0, a.m_Position.z - b.m_Position.z);
                const float d2 = diff.x * diff.x + diff.z * diff.z;
                if (d2 < 0.00001f || d2 > sepDist * sepDist)
                    continue;
                const float dist = Sqrt(d2);
                const float w = (1.0f - (dist / sepDist) * (dist / sepDist)) * 0.7f;
                const float k2 = 2.0f * PriorityFactorTowards(a, id, n) * w / dist;
                sum = sum + diff * k2;
                count += 1.0f;
            }
            if (count > 0.0001f)
            {
                a.m_DesiredVelocity = a.m_DesiredVelocity + sum * (1.0f / count);
                const float dv2 = Dot2D(a.m_DesiredVelocity, a.m_DesiredVelocity) + a.m_DesiredVelocity.y * a.m_DesiredVelocity.y;
                if (dv2 > speed * speed)
                    a.m_DesiredVelocity = a.m_DesiredVelocity * (speed * speed / dv2);
            }
        }
    }
    following.End();

    // 10. Velocity planning.
    {
        CrowdSection avoidance(timer, kCrowdSectionAvoidance);
        for (int i = 0; i < n; ++i)
        {
            CrowdMember& a = *m_ActiveAgents[i];
            if (a.m_State == kCrowdAgentOffMesh)
                continue;
            // An avoidance type without a parameter slot gets no avoidance.
            if ((a.m_Params.m_UpdateFlags & kCrowdObstacleAvoidance) == 0 || a.m_Params.m_AvoidanceType >= kAvoidanceSlotCount)
            {
                a.m_NewVelocity = a.m_DesiredVelocity;
                continue;
            }
            m_Sampler->Reset();
            for (int k = 0; k < a.m_NeighbourCount; ++k)
            {
                const uint32_t id = a.m_Neighbours[k].m_Id;
                if (id < uint32_t(n))
                {
                    const CrowdMember& b = *m_ActiveAgents[id];
                    m_Sampler->AddCircle(b.m_Position, b.m_Params.m_Radius, PriorityFactorTowards(a, id, n), b.m_Velocity, b.m_DesiredVelocity);
                }
                else
                {
                    const CrowdObstacle& o = m_Obstacles[id - uint32_t(n)];
                    m_Sampler->AddCircle(o.m_Position, o.m_Radius, 1.0f, o.m_Velocity, o.m_Velocity);
                }
            }
            for (int k = 0; k < a.m_Boundary.m_Count; ++k)
            {
                const CrowdBoundarySegment& s = a.m_Boundary.m_Segments[k];
                if (SignedArea2D(a.m_Position, s.m_P, s.m_Q) >= 0.0f)
                    m_Sampler->AddSegment(s.m_P, s.m_Q, s.m_Wall);
            }
            const Vector3f target = GetSteeringTarget(&a);
            const AvoidanceSamplerParams& params = m_AvoidanceParams[a.m_Params.m_AvoidanceType];
            AvoidanceSampleLog* log = (i == debugSlot && debug != nullptr) ? debug->m_Log : nullptr;
            CrowdSection sampling(timer, kCrowdSectionAvoidanceSampling);
            const int samples = params.m_GridSize == 0
                ? m_Sampler->SampleAdaptive(a.m_Position, a.m_Params.m_Radius, a.m_DesiredSpeed, a.m_Velocity, a.m_DesiredVelocity, target,
                                            &a.m_NewVelocity, params, log)
                : m_Sampler->SampleGrid(a.m_Position, a.m_Params.m_Radius, a.m_DesiredSpeed, a.m_Velocity, a.m_DesiredVelocity, target,
                                        &a.m_NewVelocity, params, log);
            m_VelocitySamples += samples;
        }
    }

    // 11-12. Integration and collision resolution.
    {
        CrowdSection collision(timer, kCrowdSectionCollision);
        for (int i = 0; i < n; ++i)
        {
            CrowdMember& a = *m_ActiveAgents[i];
            a.m_MeasuredVelocity = a.m_Position;
            if (a.m_State == kCrowdAgentOffMesh)
                continue;
            if (!a.m_Braked)
            {
                a.m_Position = AddScaled(a.m_Position, a.m_Velocity, dt);
                Vector3f dv = a.m_NewVelocity - a.m_Velocity;
                const float len = Magnitude(dv);
                const float maxDelta = a.m_Params.m_MaxAcceleration * dt;
                if (len > maxDelta)
                    dv = dv * (maxDelta / len);
                a.m_Velocity = a.m_Velocity + dv;
            }
            else
            {
                a.m_NewVelocity = a.m_Velocity = a.m_DesiredVelocity;
                a.m_Position = AddScaled(a.m_Position, a.m_Velocity, dt);
            }
        }
        for (int iter = 0; iter < 4; ++iter)
        {
            for (int i = 0; i < n; ++i)
            {
                CrowdMember& a = *m_ActiveAgents[i];
                if (a.m_State == kCrowdAgentOffMesh)
                    continue;
                a.m_Displacement = Vector3f(0, 0, 0);
                float count = 0;
                for (int k = 0; k < a.m_NeighbourCount; ++k)
                {
                    const uint32_t id = a.m_Neighbours[k].m_Id;
                    Vector3f pos;
                    float radius;
                    int index;
                    if (id < uint32_t(n))
                    {
                        pos = m_ActiveAgents[id]->m_Position;
                        radius = m_ActiveAgents[id]->m_Params.m_Radius;
                        index = int(id);
                    }
                    else
                    {
                        const CrowdObstacle& o = m_Obstacles[id - uint32_t(n)];
                        pos = o.m_Position;
                        radius = o.m_Radius;
                        index = n;
                    }
                    Vector3f diff(a.m_Position.x - pos.x, 0, a.m_Position.z - pos.z);
                    const float d2 = diff.x * diff.x + diff.z * diff.z;
                    const float sum = a.m_Params.m_Radius + radius;
                    if (d2 > sum * sum)
                        continue;
                    const float dist = Sqrt(d2);
                    float pen;
                    if (dist >= 0.0001f)
                        pen = PriorityFactorTowards(a, id, n) * (sum - dist) * 0.7f / dist;
                    else
                    {
                        const Vector3f& dvel = a.m_DesiredVelocity;
                        diff = index < i ? Vector3f(-dvel.z, 0, dvel.x) : Vector3f(dvel.z, 0, -dvel.x);
                        pen = 0.01f;
                    }
                    a.m_Displacement = a.m_Displacement + diff * pen;
                    count += 1.0f;
                }
                if (count > 0.0001f)
                    a.m_Displacement = a.m_Displacement * (1.0f / count);
            }
            for (int i = 0; i < n; ++i)
            {
                CrowdMember& a = *m_ActiveAgents[i];
                if (a.m_State != kCrowdAgentOffMesh)
                    a.m_Position = a.m_Position + a.m_Displacement;
            }
        }
    }

    CrowdSection following2(timer, kCrowdSectionPathFollowing);
    // 13. Off-mesh link animation.
    for (int i = 0; i < n; ++i)
    {
        CrowdMember& a = *m_ActiveAgents[i];
        const int slot = SlotOf(&a);
        CrowdOffMeshAnimation& anim = m_Animations[slot];
        if (a.m_Stopped || !anim.m_Active || (a.m_Params.m_UpdateFlags & kCrowdAutoTraverseOffMeshLink) == 0)
            continue;
        anim.m_T += 2.0f * a.m_Params.m_MaxSpeed * dt;
        if (anim.m_T > anim.m_Total)
        {
            a.m_State = kCrowdAgentWalking;
            m_TileSet->SetOffMeshLinkOccupied(anim.m_Link, false);
            anim.m_Active = 0;
        }
        const float ta = std::fmin(2.25f * a.m_Params.m_Radius, 0.15f * anim.m_Total);
        if (anim.m_T < ta)
            a.m_Position = LerpPoints(anim.m_InitPosition, anim.m_Start, anim.m_T / ta);
        else if (anim.m_Total - ta > 0.0f)
            a.m_Position = LerpPoints(anim.m_Start, anim.m_End, (anim.m_T - ta) / (anim.m_Total - ta));
        else
            a.m_Position = anim.m_End;
    }

    // 14. Keeping on the mesh.
    for (int i = 0; i < n; ++i)
    {
        CrowdMember& a = *m_ActiveAgents[i];
        if (a.m_State == kCrowdAgentOffMesh)
            continue;
        a.m_Corridor.FollowPosition(a.m_Position, m_Query, FilterFor(SlotOf(&a)));
        a.m_Position = a.m_Corridor.m_Position;
    }

    // 15. Measured velocity.
    const float invDt = dt != 0.0f ? 1.0f / dt : 0.0f;
    for (int i = 0; i < n; ++i)
    {
        CrowdMember& a = *m_ActiveAgents[i];
        a.m_MeasuredVelocity = (a.m_Position - a.m_MeasuredVelocity) * invDt;
    }
}
