#pragma once
// Which polygons a query may use (include and exclude masks over the polygon flags, and an
// off-mesh link only while activated) and what crossing them costs (one cost per layer).
#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"

class NavMeshQueryFilter
{
public:
    NavMeshQueryFilter() : m_IncludeMask(0xFFFFFFFFu), m_ExcludeMask(0) { ResetCosts(); }
    explicit NavMeshQueryFilter(uint32_t includeMask) : m_IncludeMask(includeMask), m_ExcludeMask(0) { ResetCosts(); }

    bool PassFilter(PolygonRef ref, const NavMeshTile* tile, const NavMeshPoly* poly) const
    {
        if ((poly->m_Flags & m_IncludeMask) == 0 || (poly->m_Flags & m_ExcludeMask) != 0)
            return false;
        return !poly->IsOffMeshLink() || (poly->OffMeshLinkState() & kOffMeshLinkActivated) != 0;
    }
    // Flags alone, for walks that skip off-mesh links themselves.
    bool PassFlags(uint32_t flags) const { return (flags & m_IncludeMask) != 0 && (flags & m_ExcludeMask) == 0; }

    // The 3D distance from a to b times the layer cost of the polygon's area.
    float GetCost(const Vector3f& a, const Vector3f& b, const NavMeshTile* tile, const NavMeshPoly* poly) const
    {
        return Magnitude(b - a) * m_LayerCosts[poly->GetArea() & 0x1F];
    }

    float GetLayerCost(int layer) const { return m_LayerCosts[layer & 0x1F]; }
    void SetLayerCost(int layer, float cost) { m_LayerCosts[layer & 0x1F] = cost; }
    uint32_t GetIncludeMask() const { return m_IncludeMask; }
    void SetIncludeMask(uint32_t mask) { m_IncludeMask = mask; }
    uint32_t GetExcludeMask() const { return m_ExcludeMask; }
    void SetExcludeMask(uint32_t mask) { m_ExcludeMask = mask; }

private:
    void ResetCosts()
    {
        for (float& c : m_LayerCosts)
            c = 1.0f;
    }

    float m_LayerCosts[kNavMeshLayerCount];
    uint32_t m_IncludeMask;
    uint32_t m_ExcludeMask;
};
