#pragma once
// The run-time navigation mesh: a grid of tile slots, each holding one baked tile in place,
// the links built between polygons on insertion, and the lookups by PolygonRef. All memory
// comes from NavMeshAllocate. Tiles arrive from downloaded data: InsertTile and
// LoadFromSetData check every count, section and index before anything is stored.
#include <cstddef>
#include "Runtime/NavMesh/PathFinding/NavMeshQueryFilter.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"

class NavMeshTileSet
{
public:
    // A new, empty tile set from the library's allocator; null when it fails. Release it with Destroy.
    static NavMeshTileSet* Allocate();

    // Sets up tileSlotCount empty slots and the reference bit widths.
    NavMeshStatus Create(const NavMeshTileSetParams& params, int tileSlotCount);
    // Reads a tile set blob ("TESM" version 1) and inserts every tile from a copy that the tile
    // set owns. Stops at the first tile that fails; the tiles inserted before it stay.
    NavMeshStatus LoadFromSetData(const unsigned char* data, size_t size);
    // Inserts one tile whose data (aligned to 4 bytes) is used in place; flags bit 0 hands the
    // data to the tile set. wantedRef 0 takes the first free slot, else the reference's slot and
    // salt. Refused tiles leave the tile set unchanged and their data with the caller.
    NavMeshStatus InsertTile(unsigned char* data, int dataSize, int flags, PolygonRef wantedRef, PolygonRef* outTileRef);
    // Frees the owned tile data, the arrays and the tile set itself.
    void Destroy();

    const NavMeshTile* FindTile(int x, int y, int layer) const;
    // Tiles of any layer at the cell, at most maxTiles; returns their count.
    int FindTilesAtCell(int x, int y, const NavMeshTile** out, int maxTiles) const;
    const NavMeshTile* GetTileSlot(int i) const { return &m_Tiles[i]; }
    int GetTileSlotCount() const { return m_TileSlotCount; }
    // Tiles inserted since creation; slots 0 to this minus one are the ones used.
    int GetTileCount() const { return m_TileCount; }
    void WorldToTileCell(const Vector3f& position, int& x, int& y) const;
    const NavMeshTileSetParams& GetParams() const { return m_Params; }

    // Failure for 0; failure with kNavMeshInvalidParam for a reference that names no polygon.
    NavMeshStatus DecodePolyRef(PolygonRef ref, const NavMeshTile** tile, const NavMeshPoly** poly) const
    {
        if (ref == 0)
            return kNavMeshFailure;
        const uint32_t salt = (ref >> (m_PolyBits + m_TileBits)) & ((1u << m_SaltBits) - 1u);
        const uint32_t slot = (ref >> m_PolyBits) & ((1u << m_TileBits) - 1u);
        const uint32_t ip = ref & GetPolyIndexMask();
        if (slot >= uint32_t(m_TileSlotCount))
            return kNavMeshFailure | kNavMeshInvalidParam;
        const NavMeshTile* t = &m_Tiles[slot];
        if (t->m_Salt != salt || t->m_Header == nullptr || ip >= uint32_t(t->m_Header->m_PolyCount))
            return kNavMeshFailure | kNavMeshInvalidParam;
        *tile = t;
        *poly = &t->m_Polys[ip];
        return kNavMeshSuccess;
    }
    // For references the caller has validated.
    void DecodePolyRefUnchecked(PolygonRef ref, const NavMeshTile** tile, const NavMeshPoly** poly) const;
    bool IsPolyRefValid(PolygonRef ref) const;
    PolygonRef GetTileRefBase(const NavMeshTile* tile) const;
    uint32_t GetPolyIndexMask() const { return (1u << m_PolyBits) - 1u; }
    uint32_t GetSaltBits() const { return m_SaltBits; }
    uint32_t GetTileBits() const { return m_TileBits; }
    uint32_t GetPolyBits() const { return m_PolyBits; }
    PolygonRef EncodePolyRef(uint32_t salt, uint32_t slot, uint32_t poly) const;

    // Polygons of the tile overlapping the box (the bounds tree when the tile has one), at most
    // maxCount. With a filter, only polygons that pass it (without a tree: whose flags pass it).
    int CollectTilePolys(const NavMeshTile* tile, const Vector3f& boxMin, const Vector3f& boxMax, PolygonRef* out, int maxCount,
                         const NavMeshQueryFilter* filter = nullptr) const;
    // Nearest polygon of the tile to centre within extents, 0 when none; outPoint may be null.
    PolygonRef NearestPolyInTile(const NavMeshTile* tile, const Vector3f& centre, const Vector3f& extents, Vector3f* outPoint) const;
    // Nearest point of the polygon's fan triangles; FLT_MAX in every axis below three vertices.
    Vector3f ClosestPointOnPolyFan(const NavMeshTile* tile, int polyIndex, const Vector3f& position) const;
    // Writes the polygon's vertex positions (up to six) and returns their count.
    int CopyPolyVertices(const NavMeshTile* tile, const NavMeshPoly* poly, Vector3f* out) const;

    // Off-mesh links, each by the reference of its link polygon.
    NavMeshStatus GetOffMeshLinkEnds(PolygonRef previousRef, PolygonRef ref, Vector3f& start, Vector3f& end) const;
    bool FindOffMeshLinkRecord(PolygonRef ref, const OffMeshLinkRecord** record, const NavMeshPoly** poly) const;
    NavMeshStatus SetOffMeshLinkActivated(PolygonRef ref, bool activated);
    NavMeshStatus SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId);
    NavMeshStatus GetOffMeshLinkUserId(PolygonRef ref, uint32_t& userId) const;
    NavMeshStatus SetOffMeshLinkCost(PolygonRef ref, float cost);
    NavMeshStatus SetOffMeshLinkOccupied(PolygonRef ref, bool occupied);
    NavMeshStatus GetOffMeshLinkFlags(PolygonRef ref, uint16_t& flags) const;
    NavMeshStatus GetOffMeshLinkType(PolygonRef ref, uint16_t& type) const;

    // Advanced by every change of an off-mesh link's activation or cost; never 0.
    uint32_t GetChangeCounter() const { return m_ChangeCounter; }
    void SetChangeCounterForTests(uint32_t counter) { m_ChangeCounter = counter; }

private:
    NavMeshTileSet() {}
    NavMeshTile* TileAt(const NavMeshTile* tile) { return const_cast<NavMeshTile*>(tile); }
    bool DecodeOffMeshPoly(PolygonRef ref, NavMeshTile** tile, NavMeshPoly** poly);
    void AdvanceChangeCounter();
    void ConnectInteriorLinks(NavMeshTile* tile);
    void ConnectOwnOffMeshLinks(NavMeshTile* tile);
    void ConnectBorderLinks(NavMeshTile* tile, NavMeshTile* target, int side);
    void ConnectIncomingOffMeshLinks(NavMeshTile* tile, NavMeshTile* target, int side);
    int FindConnectingPolys(const Vector3f& va, const Vector3f& vb, const NavMeshTile* target, int side,
                            PolygonRef* refs, float* ranges, int maxCount) const;

    NavMeshTileSetParams m_Params = {};
    float m_Origin[3] = {0, 0, 0};
    float m_TileWidth = 0;
    float m_TileHeight = 0;
    int32_t m_TileSlotCount = 0;
    int32_t m_TileLookupSize = 0;
    int32_t m_TileLookupMask = 0;
    int32_t m_TileCount = 0;
    NavMeshTile** m_TileLookup = nullptr;
    NavMeshTile* m_NextFree = nullptr;
    NavMeshTile* m_Tiles = nullptr;
    uint32_t m_SaltBits = 0;
    uint32_t m_TileBits = 0;
    uint32_t m_PolyBits = 0;
    uint32_t m_ChangeCounter = 1;
    // Range of the cells that hold tiles: box queries visit only these, so huge boxes cost
    // no more than the mesh.
    int32_t m_MinCellX = 0, m_MinCellY = 0, m_MaxCellX = -1, m_MaxCellY = -1;

public:
    // The occupied cell range (empty while max < min).
    void GetOccupiedCells(int& minX, int& minY, int& maxX, int& maxY) const
    {
        minX = m_MinCellX; minY = m_MinCellY; maxX = m_MaxCellX; maxY = m_MaxCellY;
    }
};

// Converts a tile set blob between byte orders in place; false when it is not a tile set of
// version 1 in either order or its records do not add up to size.
bool dtNavMeshSetSwapEndian(unsigned char* data, size_t size);
// Reverses the 26 words of a tile header ("VAND" 13 in either order).
bool SwapTileHeaderBytes(unsigned char* header);
// Swaps the sections of a tile whose header is in the machine's order; false when its sections
// do not add up to size.
bool SwapTileDataBytes(unsigned char* data, size_t size);
