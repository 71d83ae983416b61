/*
 * Answers height queries for a polygon by asking two sources, the baked detail triangles and the
 * terrains, and choosing between their results. Both are probed from a point raised above the
 * position, and distances are measured from that raised point. Init has to supply the query and
 * the terrain list first; without them the matching source reports no height.
 */
#include "Runtime/NavMesh/HeightmapHeightProvider.h"
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/ITerrainManager.h"
#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"

void HeightmapHeightProvider::Init(const NavQuery* query, const NavMesh::Heightmaps* heightmaps, float agentClimb)
{
    m_Query = query;
    m_Heightmaps = heightmaps;
    // With a climb of 0.4 the probe starts 0.42 above the position, so a surface one full step
    // higher still lies below it.
    m_ProbeOffset = 1.05f * agentClimb;
}

bool HeightmapHeightProvider::GetHeight(PolygonRef ref, const Vector3f& position, float& height) const
{
    Vector3f probe = position;
    probe.y += m_ProbeOffset;
    float meshHeight = probe.y, terrainHeight = probe.y;
    const bool fromMesh = GetHeightMeshHeight(ref, probe, meshHeight);
    const bool fromTerrain = GetTerrainHeight(probe, terrainHeight);
    if (!fromMesh && !fromTerrain)
    {
        height = position.y;
        return false;
    }
    // With the probe at 10.42, a mesh height of 10.1 (0.32 away) wins over a terrain height of
    // 10.0 (0.42 away).
    if (fromMesh && fromTerrain)
        height = std::fabs(probe.y - meshHeight) < std::fabs(probe.y - terrainHeight) ? meshHeight : terrainHeight;
    else
        height = fromMesh ? meshHeight : terrainHeight;
    return true;
}

bool HeightmapHeightProvider::GetHeightMeshHeight(PolygonRef ref, const Vector3f& probe, float& height) const
{
    height = probe.y;
    const NavMeshTileSet* tileSet = m_Query != nullptr ? m_Query->GetTileSet() : nullptr;
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (tileSet == nullptr || NavMeshStatusFailed(tileSet->DecodePolyRef(ref, &tile, &poly)))
        return false;
    // A link's height lies between its two ends, as the query works it out (no provider asked).
    if (poly->IsOffMeshLink())
        return NavMeshStatusSucceeded(m_Query->PolyHeightAt(ref, probe, &height));
    // Detail meshes are parallel to the polygon array, so the polygon's offset in its tile is also
    // its detail mesh index.
    const uint32_t index = uint32_t(poly - tile->m_Polys);
    if (index >= uint32_t(tile->m_Header->m_DetailMeshCount))
        return false;
    const NavMeshDetailMesh& mesh = tile->m_DetailMeshes[index];
    if (mesh.m_TriCount == 0)
        return false;
    bool found = false;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (uint32_t j = 0; j < mesh.m_TriCount; ++j)
    {
        const uint16_t* t = &tile->m_DetailTris[(size_t(mesh.m_FirstTri) + j) * 4];
        Vector3f v[3];
        // Indices below the polygon's vertex count name its own corners, the rest name detail
        // vertices. With 5 corners, index 3 is a corner and index 7 is detail vertex m_FirstVert +
        // 2.
        for (int k = 0; k < 3; ++k)
            v[k] = t[k] < poly->m_VertCount ? tile->m_Verts[poly->m_Verts[t[k]]]
                                            : tile->m_DetailVerts[mesh.m_FirstVert + (t[k] - poly->m_VertCount)];
        float h;
        if (!HeightOverTriangle(probe, v[0], v[1], v[2], h))
            continue;
        const float distance = std::fabs(probe.y - h);
        // Triangles may overlap in plan; the surface nearest to the probe wins, whether above or
        // below it.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            height = h;
            found = true;
        }
    }
    return found;
}

bool HeightmapHeightProvider::GetTerrainHeight(const Vector3f& probe, float& height) const
{
    height = probe.y;
    ITerrainManager* terrains = GetITerrainManager();
    if (m_Heightmaps == nullptr || m_Heightmaps->empty() || terrains == nullptr)
        return false;
    bool found = false;
    float best = -std::numeric_limits<float>::infinity();
    for (const HeightmapData& entry : *m_Heightmaps)
    {
        const Object* terrainData = entry.terrainData;
        float h;
        if (terrainData == nullptr || !terrains->GetInterpolatedHeight(terrainData, entry.position, probe, h))
            continue;
        // Unlike the mesh, a terrain counts only below the probe, and the highest such terrain
        // wins.
        if (h < probe.y && h > best)
        {
            best = h;
            found = true;
        }
    }
    if (found)
        height = best;
    return found;
}
