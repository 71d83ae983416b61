/*
 * Turns the counts in a tile header into section offsets, placed end to end behind the header
 * without padding. SwapTileDataBytes compares m_Total with the real size before it uses any
 * offset.
 */
#pragma once
// Byte offsets of the sections of one tile, in 64-bit arithmetic so that no stored count can
// wrap them.
#include <cstdint>
#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"

struct NavMeshTileLayout
{
    // Offsets count from the start of the tile, header included.
    uint64_t m_Verts, m_Polys, m_Links, m_DetailMeshes, m_DetailVerts, m_DetailTris, m_BoundsNodes, m_OffMeshLinks;
    uint64_t m_Total;
};

// False when a count is negative.
inline bool ComputeNavMeshTileLayout(const NavMeshTileHeader& h, NavMeshTileLayout& out)
{
    const int32_t counts[] = {h.m_VertCount, h.m_PolyCount, h.m_LinkCapacity, h.m_DetailMeshCount,
                              h.m_DetailVertCount, h.m_DetailTriCount, h.m_BoundsNodeCount, h.m_OffMeshLinkCount};
    // A count of -1 would become 2^64 - 1 in the casts below. On failure out is not written.
    for (int32_t c : counts)
        if (c < 0)
            return false;
    uint64_t at = sizeof(NavMeshTileHeader);
    // The order of these steps defines the tile format. Ten vertices, at three 4-byte floats each,
    // put m_Polys 120 bytes after m_Verts.
    out.m_Verts = at;        at += uint64_t(h.m_VertCount) * 12;
    out.m_Polys = at;        at += uint64_t(h.m_PolyCount) * sizeof(NavMeshPoly);
    out.m_Links = at;        at += uint64_t(h.m_LinkCapacity) * sizeof(NavMeshLink);
    out.m_DetailMeshes = at; at += uint64_t(h.m_DetailMeshCount) * sizeof(NavMeshDetailMesh);
    out.m_DetailVerts = at;  at += uint64_t(h.m_DetailVertCount) * 12;
    out.m_DetailTris = at;   at += uint64_t(h.m_DetailTriCount) * 8;
    out.m_BoundsNodes = at;  at += uint64_t(h.m_BoundsNodeCount) * sizeof(NavMeshBoundsNode);
    out.m_OffMeshLinks = at; at += uint64_t(h.m_OffMeshLinkCount) * sizeof(OffMeshLinkRecord);
    out.m_Total = at;
    return true;
}
