#pragma once
// The height provider that the navigation manager installs in the crowd's query: heights
// under a polygon from the baked height mesh and from the terrains listed by the NavMesh,
// probed from slightly above the position (1.05 x the agent climb). Main thread only.
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

class HeightmapHeightProvider : public NavMeshHeightProvider
{
public:
    // heightmaps may be null (no terrains); both pointers are borrowed.
    void Init(const NavQuery* query, const NavMesh::Heightmaps* heightmaps, float agentClimb);

    // The height nearer to the probe of the height mesh's and the terrains' (the terrain's on
    // a tie); without either, position.y and false.
    bool GetHeight(PolygonRef ref, const Vector3f& position, float& height) const override;

    // Each false when it has no height under the probe.
    bool GetHeightMeshHeight(PolygonRef ref, const Vector3f& probe, float& height) const;
    bool GetTerrainHeight(const Vector3f& probe, float& height) const;

private:
    const NavQuery* m_Query = nullptr;
    const NavMesh::Heightmaps* m_Heightmaps = nullptr;
    float m_ProbeOffset = 0.0f;
};
