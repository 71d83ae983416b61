#pragma once
// What the portal and ray walks share: the start cell of the camera and a walker over the cell
// records of the current tile (or, for the coarse pass, of the info block), with the bounds
// that dequantise its portals and the camera's 16-bit fractions of them. Every index the load
// checks could not see is checked here before it is used.
#include <cstdint>

#include "Runtime/Camera/Occlusion/OcclusionData.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"

class OcclusionQuery;

struct OcclusionStartCell
{
    uint32_t tile;   // tile number (before the remap)
    uint32_t cell;   // cell within the tile
    uint32_t global; // global cell number
};

// Status 0 and the cell holding position, 5 when no tile or cell holds it (or its tile has no
// block), 3 when its tile has no cell records.
uint32_t FindStartCell(OcclusionQuery& query, const float position[3], OcclusionStartCell& out);

// The cell a leaf of the tile belongs to (the leaf-to-cell entry with its ambiguity triangles
// for point), or -1.
int ResolveLeafCell(const OcclusionTile& tile, uint32_t leaf, const float point[3]);

// The global number of the first cell of the tile in the fine (info word 64) or coarse (info
// word 60) base table; false when the tile's identity names no stored tile.
bool TileCellBase(const OcclusionData& data, const OcclusionTile& tile, bool coarse, uint32_t& base);

// A cell record's portal and object ranges, inside their tables.
struct CellContents
{
    const uint8_t* portals;   // 16-byte records
    uint32_t portalCount;
    const uint32_t* objects;  // object indices (checked against the object count by the user)
    uint32_t objectCount;
};

class CellWalker
{
public:
    CellWalker(OcclusionQuery& query, const float camera[3]);

    // Pass 1: the tile's own tables and bounds (only when the tile changes). False when the
    // tile has no block.
    bool MakeTileCurrent(uint32_t tileNumber);
    // Pass 2: the info block's coarse tables over the world bounds.
    void MakeCoarse();
    // Pass 2: the tile of the entry being processed (the target of its same-tile portals).
    void SetEntryTile(uint32_t tileNumber) { m_TileNumber = tileNumber; }

    // The record's ranges; false when the record lies outside its table or names ranges that do.
    bool ReadCell(uint32_t record, CellContents& out) const;
    // Cells of the current tile (pass 1) or coarse cells (pass 2): the records that exist.
    uint32_t RecordCount() const { return m_RecordCount; }

    // The portal's target: false when the portal is not followed (seen from behind, a tile tag
    // that differs, a closed scene-controlled portal, a target outside the tables, a target
    // already visited). cellVisited has one bit per global cell below globalLimit.
    struct Target
    {
        uint32_t tile, cell, global;
        bool dynamic;
    };
    bool FollowPortal(const uint8_t* record, const uint32_t* cellVisited, uint32_t globalLimit, Target& out) const;

    bool IsCoarse() const { return m_Coarse; }
    bool HasTile() const { return m_HasTile; }
    uint32_t CurrentTile() const { return m_TileNumber; }
    const OcclusionTile& Tile() const { return m_Tile; }
    const PortalDequantFrame& Frame() const { return m_Frame; }
    const float* BoundsMin() const { return m_Min; }
    const float* BoundsMax() const { return m_Max; }
    // The portal record's rectangle as a flat box in the current bounds.
    void PortalBox(const uint8_t* record, float boxMin[4], float boxMax[4]) const;

private:
    void SetBounds(const float mn[3], const float mx[3]);

    OcclusionQuery& m_Query;
    const OcclusionData& m_Data;
    float m_Camera[3];
    bool m_Coarse = false;
    bool m_HasTile = false;
    uint32_t m_TileNumber = 0;
    OcclusionTile m_Tile{nullptr};
    uint32_t m_Base = 0;
    const uint8_t* m_Records = nullptr;
    uint32_t m_RecordCount = 0;
    const uint8_t* m_Portals = nullptr;
    uint32_t m_PortalRecords = 0;
    const uint32_t* m_Objects = nullptr;
    uint32_t m_ObjectEntries = 0;
    float m_Min[3] = {0, 0, 0}, m_Max[3] = {0, 0, 0};
    int32_t m_Fraction[3] = {0, 0, 0};
    PortalDequantFrame m_Frame;
};
