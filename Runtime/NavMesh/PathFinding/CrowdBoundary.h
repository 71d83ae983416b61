#pragma once
// The up to 8 nearest wall segments around an agent, refreshed when it has moved far enough.
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

struct CrowdBoundarySegment
{
    Vector3f m_P;
    Vector3f m_Q;
    float m_SqrDistance;    // 2D, from the center
    uint8_t m_Wall;         // 1: mesh border; 0: borders a polygon the filter refuses
};

struct CrowdBoundary
{
    enum { kMaxSegments = 8 };

    Vector3f m_Center;
    CrowdBoundarySegment m_Segments[kMaxSegments];
    int32_t m_Count;

    void Reset();
    void Refresh(PolygonRef ref, const Vector3f& position, float range, NavQuery* query, const NavMeshQueryFilter& filter);
    // segment: p then q, three floats each. Kept sorted by distance, the farthest falling off.
    void AddSegment(float sqrDistance, const float* segment, uint8_t wall);
};
