/*
 * Finds the cell that holds a point and steps from cell to cell through portals, either over one
 * tile's cells or over a coarse set in the info block. FindStartCell supplies the tile, cell and
 * global number to begin from. A CellWalker must then be given its tables by MakeTileCurrent or
 * MakeCoarse, because ReadCell, FollowPortal and PortalBox work on whichever tables and bounds
 * were set last. The camera is kept as 16-bit-scale fractions of those bounds, so portal planes
 * compare with it as integers.
 */
#include "Runtime/Camera/Occlusion/CellWalker.h"

#include <cstring>

#include "Runtime/Camera/Occlusion/OcclusionQuery.h"

using namespace OcclusionLayout;

namespace
{
float KnownFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// trunc(v) with the value kept inside what an int holds; a non-number gives 0.
int32_t TruncClamped(float v)
{
    // Only a NaN differs from itself. It must be caught here, since it would pass both range tests
    // below and converting it to int is undefined.
    if (!(v == v))
        return 0;
    if (v > 1073741824.0f)
        return 1073741824;
    if (v < -1073741824.0f)
        return -1073741824;
    return int32_t(v);
}
}

// Maps a leaf to a cell: a negative entry has no cell, an even one is twice the cell, and an odd
// one has two candidates decided by triangles. With entries 4, 7, -1, 9, leaf 0 gives cell 2,
// while leaf 3 defaults to cell 4 and uses record 1, as one odd entry precedes it.
int ResolveLeafCell(const OcclusionTile& tile, uint32_t leaf, const float point[3])
{
    const int entry = tile.GetLeafCellEntry(leaf);
    if (entry < 0)
        return -1;
    if ((entry & 1) == 0)
        return entry / 2;
    // The odd entries before this leaf number the ambiguity records.
    uint32_t record = 0;
    for (uint32_t l = 0; l < leaf; ++l)
    {
        const int e = tile.GetLeafCellEntry(l);
        if (e >= 0 && (e & 1) != 0)
            ++record;
    }
    const uint8_t* records = reinterpret_cast<const uint8_t*>(tile.Table(kTileAmbiguityRecords));
    const uint8_t* triangles = reinterpret_cast<const uint8_t*>(tile.Table(kTileTriangles));
    // A record or triangle range that does not fit its table falls back to the default cell
    // instead of failing the look-up.
    if (records == nullptr || uint64_t(record + 1) * kAmbiguityRecordSize > tile.TableExtent(kTileAmbiguityRecords))
        return entry / 2;
    const uint32_t first = ReadOcclusionWord(records, size_t(record) * kAmbiguityRecordSize);
    const uint32_t count = ReadOcclusionWord(records, size_t(record) * kAmbiguityRecordSize + 4);
    const uint32_t alternative = ReadOcclusionWord(records, size_t(record) * kAmbiguityRecordSize + 8);
    // The sum is taken in 64 bits so that a huge first or count cannot wrap past the test; once it
    // passes, the 32-bit loop bound below cannot wrap either.
    if (triangles == nullptr || (uint64_t(first) + count) * kTriangleSize > tile.TableExtent(kTileTriangles) ||
        alternative >= tile.GetPortalTileCellCount())
        return entry / 2;
    for (uint32_t t = first; t < first + count; ++t)
    {
        float v[9];
        std::memcpy(v, triangles + size_t(t) * kTriangleSize, sizeof(v));
        const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
        const float e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The sign of d tells which side of the triangle's plane the point is on. The first
        // triangle with the point strictly in front selects the alternative cell; a point on the
        // plane keeps the default.
        const float d = (point[0] - v[0]) * n[0] + (point[1] - v[1]) * n[1] + (point[2] - v[2]) * n[2];
        if (d > 0.0f)
            return int(alternative);
    }
    return entry / 2;
}

// Finds the number to add to a tile's local cell to get its global one. The low 24 identity bits
// go through the remap table when the tile counts differ, and the high 8 bits are added
// afterwards: 0x02000005 without a remap gives index 7. On false, base is left untouched.
bool TileCellBase(const OcclusionData& data, const OcclusionTile& tile, bool coarse, uint32_t& base)
{
    const uint32_t identity = tile.Word(kTileIdentity);
    uint32_t stored = identity & 0xFFFFFF;
    const uint32_t remap = data.InfoWord(kInfoTileRemap);
    if (data.GetTileCount() != data.GetStoredTileCount() && remap != 0)
    {
        if (stored >= data.GetTileCount())
            return false;
        stored = ReadOcclusionWord(data.GetInfoBlock(), remap + 4 * size_t(stored));
    }
    const uint64_t index = uint64_t(stored) + (identity >> 24);
    const uint32_t table = data.InfoWord(coarse ? kInfoCoarseCellBases : kInfoCellBases);
    if (table == 0 || index >= data.GetStoredTileCount())
        return false;
    base = ReadOcclusionWord(data.GetInfoBlock(), table + 4 * size_t(index));
    return true;
}

// Returns 0 on success, 3 when a cell was found but its tile has no cell records to walk, and 5
// when no usable cell was found. out is written only on 0.
uint32_t FindStartCell(OcclusionQuery& query, const float position[3], OcclusionStartCell& out)
{
    const int tileLeaf = query.FindTile(position);
    if (tileLeaf < 0)
        return 5;
    OcclusionTile tile{nullptr};
    if (!query.GetTile(uint32_t(tileLeaf), tile))
        return 5;
    const int leaf = query.FindCell(tile, position);
    if (leaf < 0)
        return 5;
    const int cell = ResolveLeafCell(tile, uint32_t(leaf), position);
    if (cell < 0)
        return 5;
    // Only portal tiles have cell records (word 60 of the others holds split planes).
    if (tile.Word(kTileCellRecords) == 0 || tile.HasExplicitPlanes())
        return 3;
    uint32_t base = 0;
    if (uint32_t(cell) >= tile.GetPortalTileCellCount() || !TileCellBase(query.GetData(), tile, false, base))
        return 5;
    out.tile = uint32_t(tileLeaf);
    out.cell = uint32_t(cell);
    out.global = base + uint32_t(cell);
    return 0;
}

CellWalker::CellWalker(OcclusionQuery& query, const float camera[3]) : m_Query(query), m_Data(query.GetData())
{
    std::memcpy(m_Camera, camera, sizeof(m_Camera));
    std::memset(&m_Frame, 0, sizeof(m_Frame));
}

void CellWalker::SetBounds(const float mn[3], const float mx[3])
{
    for (int a = 0; a < 3; ++a)
    {
        m_Min[a] = mn[a];
        m_Max[a] = mx[a];
        // The fraction is not limited to 0..65535, so a camera outside the bounds still compares
        // correctly with portal planes. Bounds 0 to 10 with the camera at 5 give 32767. A flat
        // axis divides by zero, and TruncClamped turns the resulting infinity or NaN into a usable
        // int.
        m_Fraction[a] = TruncClamped(65535.0f / (mx[a] - mn[a]) * (m_Camera[a] - mn[a]));
        const float step = (mx[a] - mn[a]) * (1.0f / 65535.0f);
        for (int lane = 0; lane < 4; ++lane)
        {
            m_Frame.values[a][lane] = mn[a];
            m_Frame.values[3 + a][lane] = step;
        }
    }
}

bool CellWalker::MakeTileCurrent(uint32_t tileNumber)
{
    if (m_HasTile && !m_Coarse && tileNumber == m_TileNumber)
        return true;
    // Cleared before loading, so that after a failure the early return above cannot accept a
    // half-changed state.
    m_HasTile = false;
    if (!m_Query.GetTile(tileNumber, m_Tile))
        return false;
    m_Coarse = false;
    m_TileNumber = tileNumber;
    m_HasTile = true;
    m_Base = 0;
    const bool portalTile = !m_Tile.HasExplicitPlanes() && TileCellBase(m_Data, m_Tile, false, m_Base);
    // Without records the count below becomes 0 and ReadCell refuses every cell, though the tile
    // itself still becomes current.
    m_Records = portalTile ? reinterpret_cast<const uint8_t*>(m_Tile.Table(kTileCellRecords)) : nullptr;
    const uint32_t recordRoom = m_Tile.TableExtent(kTileCellRecords) / kCellRecordSize;
    const uint32_t cells = m_Tile.GetPortalTileCellCount();
    m_RecordCount = m_Records == nullptr ? 0 : (cells < recordRoom ? cells : recordRoom);
    m_Portals = reinterpret_cast<const uint8_t*>(m_Tile.Table(kTileSplitPlanesOrPortals));
    m_PortalRecords = m_Tile.TableExtent(kTileSplitPlanesOrPortals) / kPortalRecordSize;
    m_Objects = m_Tile.Table(kTileObjectLists);
    m_ObjectEntries = m_Tile.TableExtent(kTileObjectLists) / 4;
    float mn[3], mx[3];
    for (int a = 0; a < 3; ++a)
    {
        mn[a] = m_Tile.GetBoundsMin(a);
        mx[a] = m_Tile.GetBoundsMax(a);
    }
    SetBounds(mn, mx);
    return true;
}

void CellWalker::MakeCoarse()
{
    m_Coarse = true;
    // Makes the next MakeTileCurrent reload its tables even for the same tile number, since the
    // ones below replace them.
    m_HasTile = false;
    const uint8_t* info = m_Data.GetInfoBlock();
    const uint32_t infoSize = m_Data.InfoWord(kInfoByteSize);
    // Room from a table's start to the end of the info block, not the table's own length. An
    // offset past the block gives 0 entries, so the pointer is then never read through.
    auto extent = [&](uint32_t field) -> uint32_t {
        const uint32_t o = m_Data.InfoWord(field);
        return o == 0 || o >= infoSize ? 0 : infoSize - o;
    };
    auto table = [&](uint32_t field) -> const uint8_t* {
        const uint32_t o = m_Data.InfoWord(field);
        return o == 0 ? nullptr : info + o;
    };
    m_Records = table(kInfoCoarseCellRecords);
    m_RecordCount = extent(kInfoCoarseCellRecords) / kCellRecordSize;
    m_Portals = table(kInfoCoarsePortalRecords);
    m_PortalRecords = extent(kInfoCoarsePortalRecords) / kPortalRecordSize;
    m_Objects = reinterpret_cast<const uint32_t*>(table(kInfoCoarseObjectLists));
    m_ObjectEntries = extent(kInfoCoarseObjectLists) / 4;
    float mn[3], mx[3];
    for (int a = 0; a < 3; ++a)
    {
        mn[a] = ReadOcclusionFloat(info, kInfoBoundsMin + 4 * a);
        mx[a] = ReadOcclusionFloat(info, kInfoBoundsMax + 4 * a);
    }
    SetBounds(mn, mx);
}

// Each word packs a first index in its high 20 bits and a count in its low 12: 0x00005003 means 3
// portals from number 5. A range that overruns its table yields an empty list, yet the cell still
// reads as true.
bool CellWalker::ReadCell(uint32_t record, CellContents& out) const
{
    if (m_Records == nullptr || record >= m_RecordCount)
        return false;
    const uint32_t w0 = ReadOcclusionWord(m_Records, size_t(record) * kCellRecordSize);
    const uint32_t w1 = ReadOcclusionWord(m_Records, size_t(record) * kCellRecordSize + 4);
    const uint32_t firstPortal = w0 >> 12, portals = w0 & 0xFFF;
    const uint32_t firstObject = w1 >> 12, objects = w1 & 0xFFF;
    out.portalCount = uint64_t(firstPortal) + portals <= m_PortalRecords && m_Portals != nullptr ? portals : 0;
    out.portals = out.portalCount != 0 ? m_Portals + size_t(firstPortal) * kPortalRecordSize : nullptr;
    out.objectCount = uint64_t(firstObject) + objects <= m_ObjectEntries && m_Objects != nullptr ? objects : 0;
    out.objects = out.objectCount != 0 ? m_Objects + firstObject : nullptr;
    return true;
}

// Decides whether a portal leads to a cell not yet visited, and fills out only when it does. It
// does not mark the cell, so the caller has to set the visited bit.
bool CellWalker::FollowPortal(const uint8_t* record, const uint32_t* cellVisited, uint32_t globalLimit,
                              Target& out) const
{
    const uint32_t w0 = ReadOcclusionWord(record, 0), w1 = ReadOcclusionWord(record, 4);
    const uint32_t w2 = ReadOcclusionWord(record, 8);
    const bool dynamic = (w0 & kPortalSceneControlled) != 0;
    if (!dynamic)
    {
        const uint32_t axis = w0 >> 30;
        const int a = axis > 2 ? 2 : int(axis);
        const int32_t p = int32_t(w1 & 0xFFFF), c = m_Fraction[a];
        // With bit 29 clear the camera must lie above the plane on this axis, with it set below; a
        // camera exactly on the plane passes both ways. For plane 100 and camera 200, a clear bit
        // is followed and a set one rejected. Scene-controlled portals skip this test.
        if (c != p && (p < c) != ((w0 & (1u << 29)) == 0))
            return false;
    }
    uint32_t tileNumber = m_TileNumber;
    OcclusionTile target = m_Tile;
    const uint32_t cell = w1 >> 16;
    if ((w0 & kPortalOtherTile) != 0)
    {
        tileNumber = w0 & 0x3FFFFF;
        // The portal also carries four bits that must equal byte 35 of the target tile; a mismatch
        // rejects the portal.
        if (!m_Query.GetTile(tileNumber, target) || target.bytes[35] != ((w0 >> 22) & 0xF))
            return false;
    }
    else if (m_Coarse && !m_Query.GetTile(tileNumber, target))
        return false;
    // The scene's closed portals are not followed, within a tile or across tiles.
    if (dynamic && m_Query.GetPortalStates() != nullptr)
    {
        // Word 2 is the portal's number in the state bits, where 1 means open: number 37 is bit 5
        // of word 1. The range test comes first because the number indexes the array.
        if (w2 >= m_Data.GetPortalCount() || ((m_Query.GetPortalStates()[w2 >> 5] >> (w2 & 31)) & 1) == 0)
            return false;
    }
    uint32_t base = 0;
    if (!m_Coarse)
    {
        if (target.HasExplicitPlanes() || cell >= target.GetPortalTileCellCount())
            return false;
        // A portal within the current tile reuses the base found by MakeTileCurrent and saves a
        // look-up.
        if (tileNumber == m_TileNumber && (w0 & kPortalOtherTile) == 0)
            base = m_Base;
        else if (!TileCellBase(m_Data, target, false, base))
            return false;
    }
    else if (!TileCellBase(m_Data, target, true, base))
        return false;
    const uint64_t global = uint64_t(base) + cell;
    // The limit is tested before the bit is read, so cellVisited needs one bit for each number
    // below globalLimit. The 64-bit sum keeps a large base from wrapping to a low number.
    if (global >= globalLimit || ((cellVisited[global >> 5] >> (global & 31)) & 1) != 0)
        return false;
    out.tile = tileNumber;
    out.cell = cell;
    out.global = uint32_t(global);
    out.dynamic = dynamic;
    return true;
}

// Turns a portal's 16-bit fractions back into a box in the current bounds, so the tables the
// record came from must still be set. The box is flat along the portal's axis. The other two axes
// follow cyclically: axis 1 gives b = 2 and c = 0.
void CellWalker::PortalBox(const uint8_t* record, float boxMin[4], float boxMax[4]) const
{
    const uint32_t w0 = ReadOcclusionWord(record, 0), w1 = ReadOcclusionWord(record, 4);
    const uint32_t w2 = ReadOcclusionWord(record, 8), w3 = ReadOcclusionWord(record, 12);
    const uint32_t axis = w0 >> 30;
    const int a = axis > 2 ? 2 : int(axis), b = (a + 1) % 3, c = (a + 2) % 3;
    const float k = KnownFloat(0x37800080u);
    auto at = [&](int axisIndex, uint32_t f) {
        const float t = float(f) * k;
        return (1.0f - t) * m_Min[axisIndex] + t * m_Max[axisIndex];
    };
    boxMin[a] = boxMax[a] = at(a, w1 & 0xFFFF);
    // The high half of each word is the minimum and the low half the maximum.
    boxMin[b] = at(b, w2 >> 16);
    boxMax[b] = at(b, w2 & 0xFFFF);
    boxMin[c] = at(c, w3 >> 16);
    boxMax[c] = at(c, w3 & 0xFFFF);
    boxMin[3] = boxMax[3] = 1.0f;
}
