#pragma once
// The loaded occlusion data: one 16-byte-aligned block of 32-bit words whose tables
// refer to each other by byte offsets (0 = absent), used where it lies. An
// OcclusionData pointer is the block's start; every accessor reads words at byte
// offsets from there. Index arguments must be in range: CreateOcclusionData checks
// every count, offset and table once, when the bytes are loaded.
#include <cstddef>
#include <cstdint>
#include <cstring>

// Byte offsets of the fields of the data's blocks.
namespace OcclusionLayout
{
enum : uint32_t
{
    kTopHeaderSize = 64,
    kFormatMagic = 0xD600,
    kTopFormat = 0,
    kTopTotalSize = 4,
    kTopInfoBlock = 8,
    kTopTileOffsets = 12,
    kTopObjectUserIndices = 16,
    kTopPortalUserIndices = 20,

    kInfoSize = 224,
    kInfoBoundsMin = 0,
    kInfoTileTreeNodes = 12,
    kInfoBoundsMax = 16,
    kInfoTileTree = 28,
    kInfoByteSize = 32,
    kInfoTileCount = 36,
    kInfoStoredTileCount = 40,
    kInfoObjectCount = 44,
    kInfoPortalCount = 48,
    kInfoCellLessCount = 56,
    kInfoCoarseCellBases = 60,
    kInfoCellBases = 64,
    kInfoTileRemap = 68,
    kInfoObjectBounds = 72,
    kInfoCellLessObjects = 76,
    kInfoCoarseCellRecords = 80,
    kInfoCoarsePortalRecords = 84,
    kInfoCoarseObjectLists = 88,
    kInfoCellBoxVersion = 92,

    kTileSize = 96,
    kTileBoundsMin = 0,
    kTileCellTreeNodes = 12,
    kTileBoundsMax = 16,
    kTileCellTree = 28,
    kTileIdentity = 32,
    kTileFlagsAndSize = 36,
    kTileCellCounts = 40,
    kTileLeafToCell = 44,
    kTileAmbiguityRecords = 48,
    kTileTriangles = 52,
    kTileCellRecords = 56,
    kTileSplitPlanesOrPortals = 60,
    kTileObjectLists = 64,
    kTileRowCounts = 68,
    kTileLeafToRow = 72,
    kTileRows = 76,
    kTileCellBoxes = 80,

    kTileFlagHasRows = 1u << 0,
    kTileFlagSecondRowSet = 1u << 1,
    kTileFlagPacked = 1u << 2,
    kTileFlagExplicitPlanes = 1u << 3,
    kTileFlagVolumeGrid = 1u << 4,

    kCellRecordSize = 12,
    kPortalRecordSize = 16,
    kAmbiguityRecordSize = 12,
    kTriangleSize = 36,
    kCellBoxSize = 12,
    kObjectBoundsSize = 32,

    kPortalSceneControlled = 1u << 27,
    kPortalOtherTile = 1u << 26,
};
}

// Reads the 32-bit word at a byte offset of a block (the block may be unaligned for memcpy).
inline uint32_t ReadOcclusionWord(const void* base, size_t byteOffset)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(base) + byteOffset, 4);
    return w;
}
inline float ReadOcclusionFloat(const void* base, size_t byteOffset)
{
    float f;
    std::memcpy(&f, static_cast<const uint8_t*>(base) + byteOffset, 4);
    return f;
}

// floor(log2(v)) for v >= 1 by the de Bruijn multiply (0 for v = 0).
int FloorLog2DeBruijn(uint32_t v);
// Words that n packed entries of width bits take.
inline uint32_t PackedTableWords(uint32_t n, uint32_t width) { return uint32_t((uint64_t(n) * width + 31) >> 5); }
// The width-bit entry i of a packed table of tableWords words (no test for none).
uint32_t ReadPackedEntry(const uint32_t* table, uint32_t tableWords, uint32_t index, uint32_t width);

// A tile block of the data (its start; 96 header bytes then its tables).
struct OcclusionTile
{
    const uint8_t* bytes;

    uint32_t Word(uint32_t offset) const { return ReadOcclusionWord(bytes, offset); }
    const uint32_t* Table(uint32_t offset) const
    {
        uint32_t o = Word(offset);
        return o == 0 ? nullptr : reinterpret_cast<const uint32_t*>(bytes + o);
    }
    // Bytes from the table at field to the tile's end (0 when absent): every read of a table
    // whose length the load checks could not know stays below it.
    uint32_t TableExtent(uint32_t offset) const
    {
        const uint32_t o = Word(offset), size = GetByteSize();
        return o == 0 || o >= size ? 0 : size - o;
    }
    uint32_t GetFlags() const { return Word(OcclusionLayout::kTileFlagsAndSize) & 0xFF; }
    uint32_t GetByteSize() const { return Word(OcclusionLayout::kTileFlagsAndSize) >> 8; }
    uint32_t GetCellTreeNodeCount() const { return Word(OcclusionLayout::kTileCellTreeNodes); }
    uint32_t GetRowCount() const { return Word(OcclusionLayout::kTileRowCounts) & 0xFFFF; }
    uint32_t GetColumnCount() const { return Word(OcclusionLayout::kTileRowCounts) >> 16; }
    uint32_t GetPortalTileCellCount() const { return Word(OcclusionLayout::kTileCellCounts) & 0xFFFF; }
    uint32_t GetCoarseListLength() const { return Word(OcclusionLayout::kTileCellCounts) >> 16; }
    bool HasExplicitPlanes() const { return (GetFlags() & OcclusionLayout::kTileFlagExplicitPlanes) != 0; }
    float GetBoundsMin(int axis) const { return ReadOcclusionFloat(bytes, OcclusionLayout::kTileBoundsMin + 4 * axis); }
    float GetBoundsMax(int axis) const { return ReadOcclusionFloat(bytes, OcclusionLayout::kTileBoundsMax + 4 * axis); }
    // Number of leaves of the cell tree (cached nowhere: counted from the codes).
    uint32_t CountLeaves() const;
    // Cells of the tile: the portal tile's count, otherwise one per leaf.
    uint32_t GetCellCount() const { return HasExplicitPlanes() ? CountLeaves() : GetPortalTileCellCount(); }

    // Width of the packed leaf-to-row entries: floor(log2(R)) + 1 (0 when R is 0).
    uint32_t LeafToRowWidth() const;
    // Width of the packed leaf-to-cell entries: floor(log2(cells)) + 2 (0 when there are no cells).
    uint32_t LeafToCellWidth() const;
    // The visibility row of leaf, or -1.
    int GetLeafRow(uint32_t leaf) const;
    // The leaf-to-cell entry of leaf, or -1.
    int GetLeafCellEntry(uint32_t leaf) const;
    // The dequantised box of cell; min and max are left as they are when the tile has no boxes.
    void GetCellBox(uint32_t cell, float outMin[3], float outMax[3]) const;
};

struct OcclusionData
{
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint32_t TopWord(uint32_t offset) const { return ReadOcclusionWord(Bytes(), offset); }
    const uint8_t* GetInfoBlock() const { return Bytes() + TopWord(OcclusionLayout::kTopInfoBlock); }
    uint32_t InfoWord(uint32_t offset) const { return ReadOcclusionWord(GetInfoBlock(), offset); }

    uint32_t GetTotalSize() const { return TopWord(OcclusionLayout::kTopTotalSize); }
    uint32_t GetObjectCount() const { return InfoWord(OcclusionLayout::kInfoObjectCount); }
    uint32_t GetPortalCount() const { return InfoWord(OcclusionLayout::kInfoPortalCount); }
    uint32_t GetPortalStateSize() const { return ((GetPortalCount() + 31) >> 5) * 4; }
    uint32_t GetObjectUserIndex(uint32_t object) const
    {
        return ReadOcclusionWord(Bytes(), TopWord(OcclusionLayout::kTopObjectUserIndices) + 4 * size_t(object));
    }
    uint32_t GetPortalUserIndex(uint32_t portal) const
    {
        return ReadOcclusionWord(Bytes(), TopWord(OcclusionLayout::kTopPortalUserIndices) + 4 * size_t(portal));
    }
    uint32_t GetTileCount() const { return InfoWord(OcclusionLayout::kInfoTileCount); }
    uint32_t GetStoredTileCount() const { return InfoWord(OcclusionLayout::kInfoStoredTileCount); }
    bool HasObjectBounds() const { return InfoWord(OcclusionLayout::kInfoObjectBounds) != 0; }
    // Tile number -> tile block (through the remap table when the counts differ), or none.
    bool GetTile(uint32_t tile, OcclusionTile& out) const;
};

// Load classes of a block (the classification CreateOcclusionData uses).
enum OcclusionLoadClass
{
    kOcclusionLoadValid = 0,
    kOcclusionLoadNull = 1,
    kOcclusionLoadNotData = 2,
    kOcclusionLoadBitStream = 3,
    kOcclusionLoadNewerVersion = 4,
    kOcclusionLoadOtherByteOrder = 5,
    kOcclusionLoadMisaligned = 6,
};

// Classifies size bytes at block; swaps a block of the other byte order in place first.
OcclusionLoadClass ClassifyOcclusionBlock(uint8_t* block, size_t size);
// True when every offset of a class-0 block and the table at it lie inside its block and the
// size word, the counts agree with the tables that hold them and the tile tree is at most 31
// levels deep. Nothing of a block that fails may be read through the accessors.
bool ValidateOcclusionData(const uint8_t* block, size_t size);
