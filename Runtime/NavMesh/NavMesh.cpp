// The navigation mesh asset: its transfer (with the byte-order conversion of the tile set
// blob), building the tile set and the query on awakening, and the triangle list of the mesh.
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(NavMesh)
INSTANTIATE_TEMPLATE_TRANSFER(NavMesh)

template<class TransferFunction>
void HeightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(terrainData, "terrainData");
}

NavMesh::NavMesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Extents(0, 0, 0), m_MeshData(kMemNavigation), m_Heightmaps(kMemNavigation),
      m_TileSet(nullptr), m_Query(nullptr)
{
}

NavMesh::~NavMesh()
{
    ReleaseTileSet();
}

template<class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    // The blob's records are in the byte order it was baked in; a stream of the other order
    // converts them after reading. A blob that does not convert is kept as read and then
    // fails to build with its own message.
    if (transfer.IsReading() && transfer.ConvertEndianess() && !m_MeshData.empty())
    {
        if (!dtNavMeshSetSwapEndian(&m_MeshData[0], m_MeshData.size()))
            ErrorString("!dtNavMeshSetSwapEndian (&data[0], data.size ())");
    }
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
}

void NavMesh::ReleaseTileSet()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->InvalidateNavMesh(m_TileSet);
    NavQuery::Destroy(m_Query);
    m_Query = nullptr;
    if (m_TileSet != nullptr)
        m_TileSet->Destroy();
    m_TileSet = nullptr;
}

void NavMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ReleaseTileSet();
    if (m_MeshData.empty())
        return;

    m_TileSet = NavMeshTileSet::Allocate();
    bool built = m_TileSet != nullptr &&
                 !NavMeshStatusFailed(m_TileSet->LoadFromSetData(&m_MeshData[0], m_MeshData.size()));
    if (built)
    {
        m_Query = NavQuery::Create();
        built = m_Query != nullptr && !NavMeshStatusFailed(m_Query->Init(m_TileSet, kQueryNodeCount));
    }
    if (!built)
    {
        ErrorString("Creating NavMesh failed");
        ReleaseTileSet();
        return;
    }
    const NavMeshTileHeader* header =
        m_TileSet->GetTileSlotCount() > 0 ? m_TileSet->GetTileSlot(0)->m_Header : nullptr;
    m_Extents = header != nullptr ? Vector3f(header->m_AgentRadius, header->m_AgentHeight, header->m_AgentRadius)
                                  : Vector3f(1, 1, 1);

    // A scene's managers awaken before its assets, so the settings found this mesh still empty:
    // the scene's mesh hands its new tile set to the navigation manager itself.
    const NavMeshSettings* settings = GetNavMeshSettingsPtr();
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (settings != nullptr && manager != nullptr && settings->GetNavMesh() == this)
        manager->SetNavMesh(m_TileSet, &m_Heightmaps);
}

void NavMesh::Triangulate(dynamic_array<Vector3f>& vertices, dynamic_array<int>& indices) const
{
    vertices.clear();
    indices.clear();
    if (m_TileSet == nullptr || m_Query == nullptr)
        return;
    for (int slot = 0; slot < m_TileSet->GetTileCount(); ++slot)
    {
        const NavMeshTile* tile = m_TileSet->GetTileSlot(slot);
        if (tile->m_Header == nullptr)
            continue;
        const PolygonRef base = m_TileSet->GetTileRefBase(tile);
        for (int p = 0; p < tile->m_Header->m_PolyCount; ++p)
        {
            const NavMeshPoly& poly = tile->m_Polys[p];
            if (poly.m_VertCount <= 2)
                continue;
            const PolygonRef ref = base | PolygonRef(p);
            int outIndex[kNavMeshMaxVertsPerPoly];
            for (int v = 0; v < poly.m_VertCount; ++v)
            {
                // A vertex named twice by the same polygon is appended once.
                int seen = -1;
                for (int w = 0; w < v; ++w)
                    if (poly.m_Verts[w] == poly.m_Verts[v])
                        seen = w;
                if (seen >= 0)
                {
                    outIndex[v] = outIndex[seen];
                    continue;
                }
                Vector3f position = tile->m_Verts[poly.m_Verts[v]];
                float height;
                if (!NavMeshStatusFailed(m_Query->PolyHeightAt(ref, position, &height)))
                    position.y = height;
                outIndex[v] = int(vertices.size());
                vertices.push_back(position);
            }
            for (int k = 2; k < poly.m_VertCount; ++k)
            {
                indices.push_back(outIndex[0]);
                indices.push_back(outIndex[k - 1]);
                indices.push_back(outIndex[k]);
            }
        }
    }
}
