#pragma once
// Crowds over tiles of the project's tile writer for the crowd tests and benchmarks.
#include <memory>
#include <string>
#include <vector>

#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Tests/NavMesh/NavMeshTestSupport.h"

// Avoidance, separation, shortcuts, off-mesh traversal and braking, as the agent component sets them.
inline CrowdMemberParams CrowdTestParams(float radius = 0.3f, int priority = 50, uint8_t avoidanceType = 1)
{
    CrowdMemberParams p = {};
    p.m_Radius = radius;
    p.m_Height = 2.0f;
    p.m_MaxAcceleration = 8.0f;
    p.m_MaxSpeed = 2.0f;
    p.m_Priority = priority;
    p.m_UpdateFlags = kCrowdSeparation | kCrowdOptimizeVisibility | kCrowdOptimizeTopology | kCrowdObstacleAvoidance |
                      kCrowdAutoTraverseOffMeshLink | kCrowdAutoBraking;
    p.m_AvoidanceType = avoidanceType;
    p.m_WalkableMask = 0xFFFFFFFFu;
    return p;
}

// The quality slots 1-4 as the navigation manager sets them up.
inline void SetCrowdQualitySlots(CrowdManager& crowd)
{
    const uint8_t table[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        AvoidanceSamplerParams p = *crowd.GetAvoidanceParams(0);
        p.m_AdaptiveDivisions = table[i][0];
        p.m_AdaptiveRings = table[i][1];
        p.m_AdaptiveDepth = table[i][2];
        crowd.SetAvoidanceParams(i + 1, p);
    }
}

struct CrowdFixture
{
    NavTileSetPtr set;
    std::unique_ptr<CrowdManager> crowd;

    explicit CrowdFixture(const NavTileDesc& tile, int pathIterations = 100)
    {
        set = LoadNavTiles({tile});
        crowd.reset(new CrowdManager());
        crowd->Init(4, 10.0f * 0.5f, set.get(), pathIterations);
        SetCrowdQualitySlots(*crowd);
    }
    PolygonRef Locate(const Vector3f& p, Vector3f* nearest = nullptr) const
    {
        PolygonRef ref = 0;
        Vector3f n;
        crowd->GetQuery()->LocatePoly(p, crowd->GetQueryExtents(), NavMeshQueryFilter(), &ref, &n);
        if (nearest)
            *nearest = n;
        return ref;
    }
    bool Request(int slot, const Vector3f& p) { return crowd->RequestDestination(slot, Locate(p), p); }
};

// An L: a horizontal arm along x (z below arm) and a vertical arm along z (x below arm).
inline NavTileDesc CrowdLShape(int size, int arm)
{
    std::vector<std::string> rows;
    for (int z = 0; z < size; ++z)
    {
        std::string row;
        for (int x = 0; x < size; ++x)
            row += (z < arm || x < arm) ? '#' : '.';
        rows.push_back(row);
    }
    return NavQuadGridTile(rows, 1.0f, Vector3f());
}

// Ten by ten open cells of 1 x 1.
inline NavTileDesc CrowdOpenGrid()
{
    return NavQuadGridTile(std::vector<std::string>(10, std::string(10, '#')), 1.0f, Vector3f());
}
