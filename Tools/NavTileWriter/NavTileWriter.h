#pragma once
// The project's writer of navigation-mesh tiles and tile set blobs, from small polygon
// descriptions: quad grids drawn as text, borders toward neighbour tiles, layers, off-mesh
// links, detail meshes (with and without the height-mesh flag) and a median-split bounds tree.
// It writes every field itself, in either byte order, so its big-endian output checks the
// runtime's byte swapper independently.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"

struct NavTilePolyDesc
{
    std::vector<uint16_t> verts;            // indices into NavTileDesc::verts
    uint16_t neighbours[kNavMeshMaxVertsPerPoly] = {0, 0, 0, 0, 0, 0};
    uint32_t flags = 1;
    uint8_t area = 0;
    // Detail mesh: extra vertices and triangles (indices below the vertex count name the
    // polygon's own vertices). Without triangles the polygon's fan is written.
    std::vector<Vector3f> detailVerts;
    std::vector<std::vector<uint8_t>> detailTris;
};

struct NavTileOffMeshDesc
{
    Vector3f start;
    Vector3f end;
    float radius = 0.5f;
    float costOverride = -1.0f;
    bool bidirectional = true;
    uint8_t side = 0xFF;
    uint32_t userId = 0;
    uint16_t state = kOffMeshLinkActivated;
    uint16_t linkType = 0;
    uint32_t flags = 1;
    uint8_t area = 0;
};

struct NavTileDesc
{
    int32_t x = 0, y = 0, layer = 0;
    uint32_t headerFlags = 0;
    float agentHeight = 2.0f, agentRadius = 0.5f, agentClimb = 0.5f;
    std::vector<Vector3f> verts;
    std::vector<NavTilePolyDesc> polys;
    std::vector<NavTileOffMeshDesc> offMeshLinks;
    bool boundsTree = false;
    float quantFactor = 10.0f;
    int extraLinks = 0;
};

// A grid of square cells drawn as text: rows[z][x] is '.' for no polygon, '#' for a polygon of
// area 0 and flags 1, 'A' for area 1 and flags 2, 'B' for area 2 and flags 4. Cells of the grid
// start at origin (x, z) and measure cell units; edges on the grid's border toward side s
// (0 +x, 2 +z, 4 -x, 6 -z) get the code 0x8000 | s when borderSides has bit s, else none.
// Polygon i is the i-th walkable cell in row-major order; vertices run (x0,z0) (x0,z1) (x1,z1)
// (x1,z0), so edge 0 faces -x, edge 1 +z, edge 2 +x and edge 3 -z.
NavTileDesc NavQuadGridTile(const std::vector<std::string>& rows, float cell, const Vector3f& origin, uint32_t borderSides = 0);

// The tile data; bigEndian writes every stored field in big-endian order.
std::vector<unsigned char> WriteNavTile(const NavTileDesc& desc, bool bigEndian = false);

struct NavSetTile
{
    PolygonRef ref;
    std::vector<unsigned char> data;
};
std::vector<unsigned char> WriteNavTileSet(const NavMeshTileSetParams& params, const std::vector<NavSetTile>& tiles,
                                           bool bigEndian = false);
// Default parameters: origin 0, tiles of size x size, maxTiles and maxPolys as given.
NavMeshTileSetParams NavTileSetParams(float size, int32_t maxTiles, int32_t maxPolys);
