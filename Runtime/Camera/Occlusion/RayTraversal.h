#pragma once
// The ray walk of a query: 64 x 64 rays from the camera through the cells and portals, each a
// thin cone (boxes widen with the distance along the ray); objects hit by a ray and inside the
// camera are reported. Lives in the query arena.
#include <cstdint>

#include "Runtime/Camera/Occlusion/CellWalker.h"

class OcclusionQuery;
struct QueryCamera;
struct VisibleIndexList;

class RayTraversal
{
public:
    enum { kRaysPerSide = 64, kStackCapacity = 256 };

    // The worker and its bit sets from the query arena; null when they do not fit.
    static RayTraversal* Create(OcclusionQuery& query, const float position[3], const QueryCamera& camera);

    uint32_t Run(VisibleIndexList* list, const uint32_t* combined);
    const uint32_t* ObjectVisited() const { return m_ObjectVisited; }

    // Aims the current ray at a far-plane point (clip x, y).
    void AimAt(float clipX, float clipY);
    // The widened box against the current ray from tIn on; tIn becomes the entry parameter.
    bool ClipRayToBox(const float boxMin[3], const float boxMax[3], float& tIn, float& tOut) const;
    const float* Footprint() const { return m_Footprint; }
    // Portals left out of the last ray because the stack was full.
    uint32_t DroppedPortals() const { return m_Dropped; }

private:
    RayTraversal(OcclusionQuery& query, const float position[3], const QueryCamera& camera);
    void TraceRay(CellWalker& walker, VisibleIndexList* list);

    struct Pending
    {
        float t;
        uint32_t tile, cell, global;
    };

    OcclusionQuery& m_Query;
    const QueryCamera& m_Camera;
    float m_Origin[3];
    float m_Inverse[16];
    float m_Footprint[3];
    float m_Direction[3], m_Reciprocal[3], m_InvLengthSquared = 0;
    uint32_t* m_ObjectVisited = nullptr;
    uint32_t* m_CellVisited = nullptr;
    const uint8_t* m_ObjectBounds = nullptr;
    uint32_t m_ObjectCount = 0, m_CellCount = 0;
    uint32_t m_StackSize = 0;
    uint32_t m_Dropped = 0;
    Pending m_Stack[kStackCapacity];
};
