#pragma once
// Tile sets and queries built from the project's own tile writer for the navigation tests.
#include <memory>
#include <vector>

#include "Runtime/NavMesh/PathFinding/NavQuery.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

struct NavTileSetDeleter
{
    void operator()(NavMeshTileSet* t) const { if (t) t->Destroy(); }
};
struct NavQueryDeleter
{
    void operator()(NavQuery* q) const { NavQuery::Destroy(q); }
};
typedef std::unique_ptr<NavMeshTileSet, NavTileSetDeleter> NavTileSetPtr;
typedef std::unique_ptr<NavQuery, NavQueryDeleter> NavQueryPtr;

// Loads tiles (slots in order, reference 0 = the next free slot) of tileSize x tileSize cells.
inline NavTileSetPtr LoadNavTiles(const std::vector<NavTileDesc>& tiles, float tileSize = 100.0f, NavMeshStatus* status = nullptr)
{
    std::vector<NavSetTile> records;
    for (size_t i = 0; i < tiles.size(); ++i)
        records.push_back({PolygonRef((1u << 22) | (uint32_t(i) << 12)), WriteNavTile(tiles[i])});
    const std::vector<unsigned char> blob = WriteNavTileSet(NavTileSetParams(tileSize, 1024, 4096), records);
    NavTileSetPtr set(NavMeshTileSet::Allocate());
    const NavMeshStatus s = set->LoadFromSetData(blob.data(), blob.size());
    if (status)
        *status = s;
    return set;
}

// The reference of polygon index of the tile in slot.
inline PolygonRef NavRef(const NavMeshTileSet& set, int slot, int poly)
{
    return set.GetTileRefBase(set.GetTileSlot(slot)) | PolygonRef(poly);
}

inline NavQueryPtr MakeNavQuery(const NavMeshTileSet& set, int nodes = 2048)
{
    NavQueryPtr q(NavQuery::Create());
    q->Init(&set, nodes);
    return q;
}
