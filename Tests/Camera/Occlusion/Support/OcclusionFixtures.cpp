/*
 * Builds the occlusion data descriptions in memory; turning them into bytes is left to the data
 * writer. The wall and row variants take the finished two-tile description and edit their own
 * copy, so a change to its portal order, object numbers or flags reaches them too. Both corridors
 * start from one shell that sets the world and the tile's bounds, then fill the tile and append
 * it.
 */
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

#include <cstddef>
#include <deque>

namespace
{
void SetBox(float dst[3], float x, float y, float z)
{
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}
}

OcclusionDataDesc OneTileTwoCellsFixture()
{
    OcclusionDataDesc d;
    SetBox(d.boundsMin, 0, 0, 0);
    SetBox(d.boundsMax, 10, 10, 10);
    d.tileTree.codes = {3};
    OcclusionTileDesc t;
    SetBox(t.boundsMin, 0, 0, 0);
    SetBox(t.boundsMax, 10, 10, 10);
    // Bit 0 is set in the fixtures here that carry rows, bit 3 only in those that give explicit
    // split planes.
    t.flags = 9;
    t.cellTree.codes = {0, 3, 3};
    // One entry per tree node, in code order. The plane's coordinate is stored negated: x = 4
    // becomes -4.
    t.splitPlanes = {-4.0f, 0.0f, 0.0f};
    t.rowCount = 2;
    t.columnCount = 3;
    t.leafRows = {0, 1};
    // Three columns fit one word per row: 0x3 sets bits 0 and 1, 0x4 sets bit 2.
    t.rowWords = {0x3, 0x4};
    // Cell 0: x 0 ... 26214/65535 of the tile, cell 1 from there to the top.
    t.cellBoxes = {0x00000000u, 0x00006666u, 0xFFFFFFFFu, 0x66660000u, 0x0000FFFFu, 0xFFFFFFFFu};
    d.tiles.push_back(t);
    d.objectCount = 3;
    d.objectUserIndices = {0, 1, 2};
    for (int o = 0; o < 3; ++o)
    {
        const float x = 1.0f + 3.0f * float(o);
        d.objectBounds.insert(d.objectBounds.end(), {x, 1, 1, 1, x + 1, 2, 2, 1});
    }
    return d;
}

OcclusionDataDesc TwoTilesFourCellsFixture()
{
    OcclusionDataDesc d;
    SetBox(d.boundsMin, 0, 0, 0);
    SetBox(d.boundsMax, 20, 10, 10);
    d.tileTree.codes = {0, 3, 3};
    for (int i = 0; i < 2; ++i)
    {
        OcclusionTileDesc t;
        SetBox(t.boundsMin, 10.0f * float(i), 0, 0);
        SetBox(t.boundsMax, 10.0f * float(i + 1), 10, 10);
        t.flags = 0;
        t.identity = uint32_t(i);
        t.cellTree.codes = {1, 3, 3};
        t.cellCount = 2;
        // Entries are twice the cell number, so leaf 1 maps to cell 1.
        t.leafCells = {0, 2};
        t.objectLists = {uint32_t(2 * i), uint32_t(2 * i + 1)};
        if (i == 0)
        {
            // Fields are first portal, portal count, first object, object count; the firsts index
            // this tile's own portals and objectLists.
            t.cells = {{0, 1, 0, 1}, {1, 1, 1, 1}};
            OcclusionPortalRecordDesc toCell1;
            // Facing y, followed from below the plane (side bit set).
            toCell1.words[0] = 1u << 30 | 1u << 29 | 1u;
            // The low half is the plane as a fraction of the tile's y range: 32767 / 65535 of 10
            // is about 5. The high half is the target cell.
            toCell1.words[1] = 32767u | 1u << 16;
            // This word and the next each hold a range, low end in the high half; 0 to 65535 spans
            // the whole wall.
            toCell1.words[2] = 0x0000FFFFu;
            toCell1.words[3] = 0x0000FFFFu;
            OcclusionPortalRecordDesc toTile1;
            toTile1.words[0] = 1u << 27 | 1u << 26 | 1u;
            toTile1.words[1] = 65535u | 1u << 16;
            toTile1.words[2] = 0;
            toTile1.words[3] = 0x0000FFFFu;
            // The order matters: cell 0 starts at portal 0 and cell 1 at portal 1.
            t.portals = {toCell1, toTile1};
        }
        else
            t.cells = {{0, 0, 0, 1}, {0, 0, 1, 1}};
        d.tiles.push_back(t);
    }
    d.objectCount = 4;
    d.objectUserIndices = {0, 1, 2, 3};
    d.portalCount = 1;
    // User indices of portals continue after those of the objects, which end at 3.
    d.portalUserIndices = {4};
    // Object k lies in cell k & 1 of tile k >> 1; object 3 just across the tile boundary.
    const float boxes[4][6] = {
        {4, 3, 4, 6, 4, 6}, {4, 7, 4, 6, 8, 6}, {14, 2, 4, 16, 3, 6}, {10.5f, 7, 4, 11.5f, 8, 6}};
    for (const float* b : boxes)
        d.objectBounds.insert(d.objectBounds.end(), {b[0], b[1], b[2], 1, b[3], b[4], b[5], 1});
    return d;
}

OcclusionDataDesc WallWithANarrowPortal()
{
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    // 0xE666 is 58982, and 58982 / 65535 of the tile's 10 units is x = 9.
    d.tiles[0].portals[0].words[3] = 0xE666u << 16 | 0xFFFFu;
    for (OcclusionTileDesc& t : d.tiles)
    {
        // Six 16-bit tile fractions per box: min x, min y, min z, max x, max y, max z, high half
        // first. Being relative to the tile, the same words serve both tiles.
        t.cellBoxes = {0x00000000u, 0x0000FFFFu, 0x7FFF0000u | 0xFFFFu};
        t.cellBoxes.insert(t.cellBoxes.end(), {0x00007FFFu, 0x0000FFFFu, 0xFFFFFFFFu});
    }
    return d;
}

// World and one tile [0, 220] x [0, 1]^2 with the tile's flags.
OcclusionDataDesc TwoTilesFourCellsWithRowsFixture()
{
    OcclusionDataDesc d = TwoTilesFourCellsFixture();
    for (OcclusionTileDesc& t : d.tiles)
    {
        t.flags |= 1;
        t.rowCount = 2;
        // Columns are object numbers of the whole world, hence four although each tile holds two.
        t.columnCount = 4;
        t.leafRows = {0, 1};
        t.rowWords = {0x9, 0xF};
    }
    return d;
}

// Fills t in place but does not append it: push_back copies, so the caller must finish the tile
// first.
OcclusionDataDesc CorridorShell(OcclusionTileDesc& t, uint32_t flags)
{
    OcclusionDataDesc d;
    SetBox(d.boundsMin, 0, 0, 0);
    SetBox(d.boundsMax, float(kCorridorCells), 1, 1);
    d.tileTree.codes = {3};
    SetBox(t.boundsMin, 0, 0, 0);
    SetBox(t.boundsMax, float(kCorridorCells), 1, 1);
    t.flags = flags;
    return d;
}

OcclusionDataDesc CorridorFixture(std::vector<uint32_t>* leafOfCell)
{
    OcclusionTileDesc t;
    OcclusionDataDesc d = CorridorShell(t, 9);
    // Breadth-first over cell ranges [lo, hi), split at the middle cell boundary.
    struct Range { uint32_t lo, hi; };
    // First in, first out gives the breadth-first order the tree codes need; a stack would give
    // depth-first.
    std::deque<Range> queue = {{0, kCorridorCells}};
    std::vector<uint32_t> cellOfLeaf;
    while (!queue.empty())
    {
        const Range r = queue.front();
        queue.pop_front();
        if (r.hi - r.lo == 1)
        {
            t.cellTree.codes.push_back(3);
            t.splitPlanes.push_back(0.0f);
            // Leaves do not come out in x order: 220 is no power of two, so 36 leaves lie at depth
            // 7 and precede the 184 at depth 8. This list keeps the mapping.
            cellOfLeaf.push_back(r.lo);
            continue;
        }
        // A range of two or more cells always splits into two non-empty halves: [0, 220) gives [0,
        // 110) and [110, 220).
        const uint32_t mid = (r.lo + r.hi) / 2;
        t.cellTree.codes.push_back(0);
        t.splitPlanes.push_back(-float(mid));
        queue.push_back({r.lo, mid});
        queue.push_back({mid, r.hi});
    }
    t.rowCount = kCorridorCells;
    t.columnCount = kCorridorCells;
    // 220 columns take 7 words, with the top 4 bits of the last one unused.
    const uint32_t rowWords = (kCorridorCells + 31) / 32;
    t.rowWords.assign(size_t(kCorridorCells) * rowWords, 0);
    // The signed o lets cell 0 reject neighbour -1. Row 31 crosses a word: bits 30 and 31 of word
    // 0, bit 0 of word 1.
    for (uint32_t k = 0; k < kCorridorCells; ++k)
        for (int o = int(k) - 1; o <= int(k) + 1; ++o)
            if (o >= 0 && o < kCorridorCells)
                t.rowWords[k * rowWords + uint32_t(o) / 32] |= 1u << (uint32_t(o) % 32);
    if (leafOfCell != nullptr)
        leafOfCell->assign(kCorridorCells, 0);
    for (uint32_t leaf = 0; leaf < cellOfLeaf.size(); ++leaf)
    {
        t.leafRows.push_back(int32_t(cellOfLeaf[leaf]));
        if (leafOfCell != nullptr)
            (*leafOfCell)[cellOfLeaf[leaf]] = leaf;
    }
    d.tiles.push_back(t);
    d.objectCount = kCorridorCells;
    for (uint32_t o = 0; o < kCorridorCells; ++o)
        d.objectUserIndices.push_back(o);
    return d;
}

OcclusionDataDesc PortalCorridorFixture(uint32_t objectsPerCell)
{
    const uint32_t k = objectsPerCell;
    OcclusionTileDesc t;
    OcclusionDataDesc d = CorridorShell(t, 0);
    // The walk only needs the camera's cell: one leaf, mapped to cell 0.
    t.cellTree.codes = {3};
    t.cellCount = kCorridorCells;
    t.leafCells = {0};
    for (uint32_t c = 0; c < kCorridorCells; c += kCorridorCoarseSize)
        t.coarseList.push_back(c);
    for (uint32_t c = 0; c < kCorridorCells; ++c)
    {
        OcclusionCellRecordDesc cell;
        // Each earlier cell has exactly one portal, so portal c belongs to cell c; the last cell
        // has none.
        cell.firstPortal = c;
        cell.portalCount = c + 1 < kCorridorCells ? 1 : 0;
        cell.firstObject = c * k;
        cell.objectCount = k;
        t.cells.push_back(cell);
        for (uint32_t o = 0; o < k; ++o)
            t.objectLists.push_back(c * k + o);
        if (c + 1 < kCorridorCells)
        {
            // Facing x at the far end of cell c, followed from the camera's side (below it).
            OcclusionPortalRecordDesc p;
            p.words[0] = 0u << 30 | 1u << 29 | (c + 1);
            // Adding 0.5 before the truncating cast rounds to nearest: for c = 0, 297.9 becomes
            // 298.
            p.words[1] = uint32_t(65535.0 * double(c + 1) / kCorridorCells + 0.5) | (c + 1) << 16;
            p.words[2] = 0x0000FFFFu;
            p.words[3] = 0x0000FFFFu;
            t.portals.push_back(p);
        }
    }
    d.tiles.push_back(t);
    d.objectCount = kCorridorCells * k;
    for (uint32_t o = 0; o < d.objectCount; ++o)
    {
        d.objectUserIndices.push_back(o);
        // Spread along the cell's x; all on the corridor's axis.
        const float x = float(o / k) + 0.25f + 0.5f * float(o % k) / float(k);
        // With k = 2, object 3 spans x 1.5 to 1.75. The k boxes of a cell fill its middle half
        // without overlap.
        d.objectBounds.insert(d.objectBounds.end(), {x, 0.25f, 0.25f, 1, x + 0.5f / float(k), 0.75f, 0.75f, 1});
    }
    // The coarse graph: coarse cell k holds fine cells 10k ... 10k + 9.
    const uint32_t coarse = kCorridorCells / kCorridorCoarseSize;
    // The single tile's coarse cells run from 0 up to, not including, 22.
    d.coarseCellBases = {0, coarse};
    for (uint32_t c = 0; c < coarse; ++c)
    {
        OcclusionCellRecordDesc cell;
        cell.firstPortal = c;
        cell.portalCount = c + 1 < coarse ? 1 : 0;
        // The coarse lists repeat the fine object numbers: with k = 1, coarse cell 1 holds objects
        // 10 to 19.
        cell.firstObject = c * kCorridorCoarseSize * k;
        cell.objectCount = kCorridorCoarseSize * k;
        d.coarseCells.push_back(cell);
        for (uint32_t o = 0; o < kCorridorCoarseSize * k; ++o)
            d.coarseObjectLists.push_back(c * kCorridorCoarseSize * k + o);
        if (c + 1 < coarse)
        {
            const uint32_t x = (c + 1) * kCorridorCoarseSize;
            OcclusionPortalRecordDesc p;
            p.words[0] = 1u << 29;
            // Same packing as the fine portals, but the high half names a coarse cell; the first
            // plane, x = 10, becomes 2979.
            p.words[1] = uint32_t(65535.0 * double(x) / kCorridorCells + 0.5) | (c + 1) << 16;
            p.words[2] = 0x0000FFFFu;
            p.words[3] = 0x0000FFFFu;
            d.coarsePortals.push_back(p);
        }
    }
    return d;
}
