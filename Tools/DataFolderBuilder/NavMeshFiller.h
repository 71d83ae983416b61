#pragma once
// Navigation fillers of the data-folder tool. "navSampleWalk" fills a NavMesh with a tile set blob
// of one tile (SampleNavMeshTile): two walkable areas that only an off-mesh link joins. The
// sample's agent walks across it; the sample's run test computes its path from the same tile.
#include "Tools/NavTileWriter/NavTileWriter.h"

// Cells of 0.1 from SampleNavMeshOrigin (40, -50, 40), below and behind the camera, in one row
// along +x (z 0-0.1 from the origin): a strip of four cells (x 0-0.4), a gap of one cell and a
// second strip of four (x 0.5-0.9); one link from (0.39, 0, 0.05) at the first strip's east end to
// (0.55, 0, 0.05), both ways. Agents of radius 0.01.
Vector3f SampleNavMeshOrigin();
NavTileDesc SampleNavMeshTile();
// The tile set blob: tile size 100, one slot of up to 16 polygons, the tile in slot 0 with salt 1.
std::vector<unsigned char> SampleNavMeshBlob();
// The reference of the tile's link polygon in that blob.
PolygonRef SampleNavMeshLinkRef();
void RegisterNavMeshFillers();
