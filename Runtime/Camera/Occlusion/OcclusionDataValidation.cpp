// Load checks of occlusion data: the classification by header (with the swap of the other
// byte order) and the validation of every offset, table and count before anything is read.
#include "Runtime/Camera/Occlusion/BitStreamOcclusion.h"
#include "Runtime/Camera/Occlusion/ImplicitTree.h"
#include "Runtime/Camera/Occlusion/OcclusionData.h"

using namespace OcclusionLayout;

namespace
{
OcclusionLoadClass ClassifyHeader(const uint8_t* block)
{
    if (block == nullptr)
        return kOcclusionLoadNull;
    if ((reinterpret_cast<uintptr_t>(block) & 15) != 0)
        return kOcclusionLoadMisaligned;
    const uint32_t format = ReadOcclusionWord(block, kTopFormat);
    if ((format >> 16) == kFormatMagic)
    {
        const uint32_t version = format & 0xFFFF;
        if (version > 5)
            return kOcclusionLoadNewerVersion;
        if (version < 3)
            return kOcclusionLoadBitStream;
        return kOcclusionLoadValid;
    }
    if ((format & 0xFF) == 0xD6 && ((format >> 8) & 0xFF) == 0)
        return kOcclusionLoadOtherByteOrder;
    return kOcclusionLoadNotData;
}

}

OcclusionLoadClass ClassifyOcclusionBlock(uint8_t* block, size_t size)
{
    if (IsBitStreamOcclusionHeader(block, size))
        return kOcclusionLoadBitStream;
    // Nothing below the top header is a block.
    if (block != nullptr && size < kTopHeaderSize)
        return kOcclusionLoadNotData;
    OcclusionLoadClass c = ClassifyHeader(block);
    if (c == kOcclusionLoadOtherByteOrder)
    {
        const uint32_t total = __builtin_bswap32(ReadOcclusionWord(block, kTopTotalSize));
        if (total > size)
            return kOcclusionLoadNotData;
        uint32_t* words = reinterpret_cast<uint32_t*>(block);
        for (uint32_t i = 0; i < total / 4; ++i)
            words[i] = __builtin_bswap32(words[i]);
        c = ClassifyHeader(block);
    }
    if (c == kOcclusionLoadValid && ReadOcclusionWord(block, kTopTotalSize) > size)
        return kOcclusionLoadNotData;
    return c;
}

namespace
{
// A block of the data: its start and its byte size (everything at it must lie inside).
struct BlockRange
{
    const uint8_t* start;
    uint64_t size;
    uint32_t headerSize;

    uint32_t Word(uint32_t offset) const { return ReadOcclusionWord(start, offset); }
    // The table at header word field: absent (0) or aligned, behind the header and holding
    // byteCount bytes inside the block. required: absence fails too.
    bool TableFits(uint32_t field, uint64_t byteCount, bool required) const
    {
        const uint32_t offset = Word(field);
        if (offset == 0)
            return !required || byteCount == 0;
        return (offset & 15) == 0 && offset >= headerSize && offset + byteCount <= size;
    }
    const uint32_t* Table(uint32_t field) const
    {
        const uint32_t o = Word(field);
        return o == 0 ? nullptr : reinterpret_cast<const uint32_t*>(start + o);
    }
    // Bytes from the table at field to the end of the block (0 when absent).
    uint64_t Extent(uint32_t field) const
    {
        const uint32_t o = Word(field);
        return o == 0 || o > size ? 0 : size - o;
    }
};

// The codes of a tree of n nodes at the table of field: they fit, the bits past the last node
// are clear, the rank directory agrees with the codes, and every split node's children come
// after it and inside the tree (so that every walk ends and reads only its own nodes).
// maxDepth, when not 0, bounds the depth of the tree (root depth 0).
bool ValidateTree(const BlockRange& block, uint32_t nodeField, uint32_t treeField, bool required, uint32_t maxDepth)
{
    const uint32_t n = block.Word(nodeField);
    if (block.Word(treeField) == 0)
        return !required;
    if (n == 0)
        return false;
    if (!block.TableFits(treeField, uint64_t(ImplicitTree::TotalWords(n)) * 4, true))
        return false;
    const uint32_t* codes = block.Table(treeField);
    const uint32_t codeWords = ImplicitTree::CodeWordCount(n);
    if ((n & 15) != 0 && (codes[codeWords - 1] >> (2 * (n & 15))) != 0)
        return false;
    // Recompute the directory word by word and compare.
    const uint32_t* directory = codes + codeWords;
    {
        const uint32_t l1 = ImplicitTree::Level1Words(n), l2 = ImplicitTree::Level2Words(n);
        uint32_t running = 0, last65536 = 0, last256 = 0;
        for (uint32_t k = 1; 16ull * k <= n; ++k)
        {
            const uint32_t w = codes[k - 1];
            running += 16 - uint32_t(__builtin_popcount(w & (w >> 1) & 0x55555555u));
            const uint32_t j16 = 16 * k;
            if ((j16 & 0xFFFF) == 0)
            {
                if (directory[(j16 >> 16) - 1] != running)
                    return false;
                last65536 = last256 = running;
            }
            else if ((j16 & 0xFF) == 0)
            {
                const uint32_t d = (j16 >> 8) - (j16 >> 16) - 1;
                if (((directory[l1 + (d >> 1)] >> (16 * (d & 1))) & 0xFFFF) != running - last65536)
                    return false;
                last256 = running;
            }
            else
            {
                const uint32_t d = (j16 >> 4) - (j16 >> 8) - 1;
                if (((directory[l1 + l2 + (d >> 2)] >> (8 * (d & 3))) & 0xFF) != running - last256)
                    return false;
            }
        }
    }
    ImplicitTree tree;
    tree.nodeCount = n;
    tree.codes = codes;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (tree.Code(i) == kImplicitTreeLeafCode)
            continue;
        const uint64_t upper = 2ull * tree.Rank(i);
        if (upper - 1 <= i || upper >= n)
            return false;
    }
    if (maxDepth != 0)
    {
        // Children always follow their parent, so a walk from the root visits each node once.
        struct Pending { uint32_t node, depth; };
        Pending stack[64];
        uint32_t count = 0;
        stack[count++] = {0, 0};
        while (count > 0)
        {
            const Pending p = stack[--count];
            if (tree.Code(p.node) == kImplicitTreeLeafCode)
                continue;
            if (p.depth + 1 > maxDepth)
                return false;
            stack[count++] = {tree.Child(p.node, true), p.depth + 1};
            stack[count++] = {tree.Child(p.node, false), p.depth + 1};
        }
    }
    return true;
}

uint32_t CountTreeLeaves(const BlockRange& block, uint32_t nodeField, uint32_t treeField)
{
    ImplicitTree tree;
    tree.nodeCount = block.Word(nodeField);
    tree.codes = block.Table(treeField);
    return tree.LeafCount();
}

// A packed or plain table of entries at field whose values (other than none) are below limit.
bool ValidateLeafTable(const BlockRange& tile, uint32_t field, uint32_t skipWords, uint32_t entries, bool packed,
                       uint32_t width, uint32_t limit, bool cellEntries)
{
    if (tile.Word(field) == 0)
        return true;
    if (packed && width == 0)
        return tile.TableFits(field, uint64_t(skipWords) * 4, true);
    const uint32_t words = packed ? PackedTableWords(entries, width) : entries;
    if (!tile.TableFits(field, (uint64_t(skipWords) + words) * 4, true))
        return false;
    const uint32_t* table = tile.Table(field) + skipWords;
    for (uint32_t i = 0; i < entries; ++i)
    {
        uint32_t v;
        if (packed)
        {
            v = ReadPackedEntry(table, words, i, width);
            if (v == (1u << width) - 1)
                continue;
        }
        else
        {
            if (table[i] == 0xFFFFFFFFu)
                continue;
            const int32_t s = int32_t(table[i]);
            v = cellEntries ? uint32_t((s >> 3) | (s & 1)) : table[i];
        }
        // Cell entries are 2c for cell c or odd for an ambiguity record.
        const uint32_t value = cellEntries ? (v >> 1) : v;
        if (value >= limit)
            return false;
    }
    return true;
}

bool ValidateTile(const BlockRange& data, uint32_t offset, uint32_t objectCount, uint32_t portalCount,
                  uint32_t tileCount)
{
    if ((offset & 15) != 0 || offset < kTopHeaderSize || uint64_t(offset) + kTileSize > data.size)
        return false;
    BlockRange tile{data.start + offset, 0, kTileSize};
    tile.size = tile.Word(kTileFlagsAndSize) >> 8;
    if (tile.size < kTileSize || offset + tile.size > data.size)
        return false;
    if (!ValidateTree(tile, kTileCellTreeNodes, kTileCellTree, false, 0))
        return false;
    const uint32_t flags = tile.Word(kTileFlagsAndSize) & 0xFF;
    const bool packed = (flags & kTileFlagPacked) != 0;
    const uint32_t nodes = tile.Word(kTileCellTreeNodes);
    const uint32_t leaves = CountTreeLeaves(tile, kTileCellTreeNodes, kTileCellTree);
    const uint32_t rows = tile.Word(kTileRowCounts) & 0xFFFF;
    const uint32_t columns = tile.Word(kTileRowCounts) >> 16;
    // The leaf-to-cell table (read for either kind of tile) after its coarse-cell list.
    {
        const uint32_t portalCells = tile.Word(kTileCellCounts) & 0xFFFF;
        const uint32_t coarse = tile.Word(kTileCellCounts) >> 16;
        const uint32_t width = portalCells == 0 ? 0 : uint32_t(FloorLog2DeBruijn(portalCells)) + 2;
        if (tile.Word(kTileLeafToCell) == 0 && coarse != 0)
            return false;
        if (!ValidateLeafTable(tile, kTileLeafToCell, coarse, leaves, packed, width, portalCells, true))
            return false;
    }
    uint32_t cells;
    if ((flags & kTileFlagExplicitPlanes) != 0)
    {
        cells = leaves;
        if (tile.Word(kTileCellTree) != 0 && !tile.TableFits(kTileSplitPlanesOrPortals, uint64_t(nodes) * 4, true))
            return false;
    }
    else
    {
        cells = tile.Word(kTileCellCounts) & 0xFFFF;
        // Ambiguity records and their triangles, portal records and object lists: every range
        // a cell record names lies inside its table.
        const uint64_t portalRecords = tile.Extent(kTileSplitPlanesOrPortals) / kPortalRecordSize;
        const uint64_t objectEntries = tile.Extent(kTileObjectLists) / 4;
        if (!tile.TableFits(kTileCellRecords, uint64_t(cells) * kCellRecordSize, cells != 0) ||
            !tile.TableFits(kTileSplitPlanesOrPortals, 0, false) || !tile.TableFits(kTileObjectLists, 0, false) ||
            !tile.TableFits(kTileAmbiguityRecords, 0, false) || !tile.TableFits(kTileTriangles, 0, false))
            return false;
        const uint8_t* records = reinterpret_cast<const uint8_t*>(tile.Table(kTileCellRecords));
        for (uint32_t c = 0; c < cells; ++c)
        {
            const uint32_t w0 = ReadOcclusionWord(records, c * kCellRecordSize);
            const uint32_t w1 = ReadOcclusionWord(records, c * kCellRecordSize + 4);
            if (uint64_t(w0 >> 12) + (w0 & 0xFFF) > portalRecords || uint64_t(w1 >> 12) + (w1 & 0xFFF) > objectEntries)
                return false;
            const uint8_t* portals = reinterpret_cast<const uint8_t*>(tile.Table(kTileSplitPlanesOrPortals));
            for (uint32_t p = w0 >> 12; p < (w0 >> 12) + (w0 & 0xFFF); ++p)
            {
                const uint32_t pw0 = ReadOcclusionWord(portals, p * kPortalRecordSize);
                if ((pw0 & kPortalSceneControlled) != 0 &&
                    ReadOcclusionWord(portals, p * kPortalRecordSize + 8) >= portalCount)
                    return false;
                if ((pw0 & kPortalOtherTile) != 0 ? (pw0 & 0x3FFFFF) >= tileCount : (pw0 & 0x3FFFFF) >= cells)
                    return false;
            }
            const uint32_t* objects = tile.Table(kTileObjectLists);
            for (uint32_t o = w1 >> 12; o < (w1 >> 12) + (w1 & 0xFFF); ++o)
                if (objects[o] >= objectCount)
                    return false;
        }
    }
    // Visibility rows.
    if (packed)
    {
        if (!ValidateLeafTable(tile, kTileLeafToRow, 0, leaves, true, rows == 0 ? 0 : FloorLog2DeBruijn(rows) + 1, rows,
                               false) ||
            !tile.TableFits(kTileRows, 0, false))
            return false;
    }
    else
    {
        if (!ValidateLeafTable(tile, kTileLeafToRow, 0, leaves, false, 32, rows, false) ||
            !tile.TableFits(kTileRows, uint64_t(rows) * ((uint64_t(columns) + 31) / 32) * 4, rows != 0 && columns != 0))
            return false;
    }
    // The boxes are read whenever the table is there (data of version 5 has them).
    if (!tile.TableFits(kTileCellBoxes, uint64_t(cells) * kCellBoxSize, false))
        return false;
    return true;
}

// A table of count + 1 ascending cell bases at field of the info block.
bool ValidateBaseTable(const BlockRange& info, uint32_t field, uint32_t storedTiles)
{
    if (!info.TableFits(field, (uint64_t(storedTiles) + 1) * 4, false))
        return false;
    const uint32_t* bases = info.Table(field);
    if (bases == nullptr)
        return true;
    for (uint32_t t = 0; t < storedTiles; ++t)
        if (bases[t] > bases[t + 1])
            return false;
    return true;
}
}

bool ValidateOcclusionData(const uint8_t* block, size_t size)
{
    if (block == nullptr || size < kTopHeaderSize)
        return false;
    BlockRange data{block, 0, kTopHeaderSize};
    data.size = data.Word(kTopTotalSize);
    if (data.size < kTopHeaderSize || data.size > size)
        return false;
    const uint32_t infoOffset = data.Word(kTopInfoBlock);
    if ((infoOffset & 15) != 0 || infoOffset < kTopHeaderSize || uint64_t(infoOffset) + kInfoSize > data.size)
        return false;
    BlockRange info{block + infoOffset, 0, kInfoSize};
    info.size = info.Word(kInfoByteSize);
    if (info.size < kInfoSize || infoOffset + info.size > data.size)
        return false;

    const uint32_t objects = info.Word(kInfoObjectCount);
    const uint32_t portals = info.Word(kInfoPortalCount);
    const uint32_t tiles = info.Word(kInfoTileCount);
    const uint32_t stored = info.Word(kInfoStoredTileCount);
    if (!data.TableFits(kTopObjectUserIndices, uint64_t(objects) * 4, true) ||
        !data.TableFits(kTopPortalUserIndices, uint64_t(portals) * 4, true) ||
        !data.TableFits(kTopTileOffsets, uint64_t(stored) * 4, true))
        return false;

    // The tile tree: its leaves are the tiles; at most 31 levels so that a path fits a word.
    if (!ValidateTree(info, kInfoTileTreeNodes, kInfoTileTree, true, 31))
        return false;
    if (CountTreeLeaves(info, kInfoTileTreeNodes, kInfoTileTree) != tiles)
        return false;
    if (tiles != stored && info.Word(kInfoTileRemap) != 0)
    {
        if (!info.TableFits(kInfoTileRemap, uint64_t(tiles) * 4, true))
            return false;
        const uint32_t* remap = info.Table(kInfoTileRemap);
        for (uint32_t t = 0; t < tiles; ++t)
            if (remap[t] >= stored)
                return false;
    }
    if (!ValidateBaseTable(info, kInfoCellBases, stored) || !ValidateBaseTable(info, kInfoCoarseCellBases, stored))
        return false;
    if (!info.TableFits(kInfoObjectBounds, uint64_t(objects) * kObjectBoundsSize, false))
        return false;
    const uint32_t cellLess = info.Word(kInfoCellLessCount);
    if (!info.TableFits(kInfoCellLessObjects, uint64_t(cellLess) * 4, cellLess != 0))
        return false;
    if (const uint32_t* list = info.Table(kInfoCellLessObjects))
        for (uint32_t i = 0; i < cellLess; ++i)
            if (list[i] >= objects)
                return false;
    if (!info.TableFits(kInfoCoarseCellRecords, 0, false) || !info.TableFits(kInfoCoarsePortalRecords, 0, false) ||
        !info.TableFits(kInfoCoarseObjectLists, 0, false))
        return false;

    const uint32_t* tileOffsets = data.Table(kTopTileOffsets);
    for (uint32_t t = 0; t < stored; ++t)
        if (tileOffsets[t] != 0 && !ValidateTile(data, tileOffsets[t], objects, portals, tiles))
            return false;
    return true;
}
