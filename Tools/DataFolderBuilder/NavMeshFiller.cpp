/*
 * Builds a small navigation tile, serializes it into a tile set blob and copies that blob into a
 * NavMesh. The filler, the blob and the link reference all start from the same tile description
 * and tile reference, so a change to the tile reaches each of them.
 */
#include "Tools/DataFolderBuilder/NavMeshFiller.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
// One slot (no tile bits) of up to 16 polygons (4 polygon bits): the salt starts at bit 4.
const PolygonRef kSampleNavMeshTileRef = 1u << 4;

bool FillSampleNavMesh(Object& object, std::string& error)
{
    NavMesh* mesh = dynamic_cast<NavMesh*>(&object);
    if (mesh == nullptr)
    {
        error = "the navigation filler needs a NavMesh";
        return false;
    }
    const std::vector<unsigned char> blob = SampleNavMeshBlob();
    mesh->GetMeshData().assign(blob.data(), blob.data() + blob.size());
    return true;
}
}  // namespace

Vector3f SampleNavMeshOrigin() { return Vector3f(40.0f, -50.0f, 40.0f); }

NavTileDesc SampleNavMeshTile()
{
    const Vector3f o = SampleNavMeshOrigin();
    // Nine cells of 0.1: the '.' at index 4 leaves x 0.4 to 0.5 without ground. The link's ends
    // below, at 0.39 and 0.55, must stay on ground cells either side of it.
    NavTileDesc tile = NavQuadGridTile({"####.####"}, 0.1f, o);
    tile.agentRadius = 0.01f;
    tile.agentHeight = 0.05f;
    tile.agentClimb = 0.01f;
    NavTileOffMeshDesc link;
    link.start = o + Vector3f(0.39f, 0, 0.05f);
    link.end = o + Vector3f(0.55f, 0, 0.05f);
    link.radius = 0.02f;
    tile.offMeshLinks.push_back(link);
    return tile;
}

std::vector<unsigned char> SampleNavMeshBlob()
{
    return WriteNavTileSet(NavTileSetParams(100.0f, 1, 16), {{kSampleNavMeshTileRef, WriteNavTile(SampleNavMeshTile())}});
}

// The OR acts as an addition only while the polygon index stays below 16, under the salt bit:
// index 2 would give 16 | 2 = 18.
PolygonRef SampleNavMeshLinkRef()
{
    // The link polygon follows the tile's ground polygons.
    return kSampleNavMeshTileRef | PolygonRef(SampleNavMeshTile().polys.size());
}

void RegisterNavMeshFillers()
{
    RegisterDataFolderFiller("navSampleWalk", &FillSampleNavMesh);
}
