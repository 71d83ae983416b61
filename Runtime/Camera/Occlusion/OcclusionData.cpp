/*
 * Decodes the packed parts of the occlusion data in place: leaf-to-row and leaf-to-cell entries,
 * cell boxes and tile lookup. Entry widths are not stored but derived from the tile's counts, so
 * the reader and the data must agree on the width formulas. GetTile supplies the block that the
 * tile methods read.
 */
#include "Runtime/Camera/Occlusion/OcclusionData.h"

#include "Runtime/Camera/Occlusion/ImplicitTree.h"

using namespace OcclusionLayout;

int FloorLog2DeBruijn(uint32_t v)
{
    static const uint8_t kTable[32] = {0,  9,  1,  10, 13, 21, 2,  29, 11, 14, 16, 18, 22, 25, 3, 30,
                                       8,  12, 20, 28, 15, 17, 24, 7,  19, 27, 23, 6,  26, 5,  4, 31};
    // Copies the top bit into every lower one, leaving one distinct value per bit position for the
    // multiply: 10 becomes 15, which selects slot 14, holding 3.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return kTable[uint32_t(v * 0x07C4ACDDu) >> 27];
}

uint32_t ReadPackedEntry(const uint32_t* table, uint32_t tableWords, uint32_t index, uint32_t width)
{
    const uint64_t bit = uint64_t(index) * width;
    const uint32_t word = uint32_t(bit >> 5);
    const uint32_t shift = uint32_t(bit & 31);
    uint64_t v = table[word] >> shift;
    // An entry may straddle two words: index 6 at width 5 starts at bit 30 and takes 2 bits here
    // and 3 from the next word. The bound stops a read past the table.
    if (shift + width > 32 && word + 1 < tableWords)
        v |= uint64_t(table[word + 1]) << (32 - shift);
    return width >= 32 ? uint32_t(v) : uint32_t(v) & ((1u << width) - 1);
}

uint32_t OcclusionTile::CountLeaves() const
{
    ImplicitTree tree;
    tree.nodeCount = GetCellTreeNodeCount();
    tree.codes = Table(kTileCellTree);
    return tree.LeafCount();
}

uint32_t OcclusionTile::LeafToRowWidth() const
{
    const uint32_t r = GetRowCount();
    // Five rows give 3 bits. The row count always stays below 2^width, so all ones is never a row
    // and can mean none.
    return r == 0 ? 0 : uint32_t(FloorLog2DeBruijn(r)) + 1;
}

uint32_t OcclusionTile::LeafToCellWidth() const
{
    const uint32_t cells = GetPortalTileCellCount();
    return cells == 0 ? 0 : uint32_t(FloorLog2DeBruijn(cells)) + 2;
}

int OcclusionTile::GetLeafRow(uint32_t leaf) const
{
    const uint32_t* table = Table(kTileLeafToRow);
    if (table == nullptr)
        return -1;
    if ((GetFlags() & kTileFlagPacked) == 0)
        return int32_t(table[leaf]);
    const uint32_t width = LeafToRowWidth();
    if (width == 0)
        return -1;
    // In packed form each lookup counts the tree's leaves again, only to bound the table.
    const uint32_t v = ReadPackedEntry(table, PackedTableWords(CountLeaves(), width), leaf, width);
    return v == (1u << width) - 1 ? -1 : int(v);
}

int OcclusionTile::GetLeafCellEntry(uint32_t leaf) const
{
    const uint32_t offset = Word(kTileLeafToCell);
    const uint32_t coarse = GetCoarseListLength();
    if (offset == 0 && coarse == 0)
        return -1;
    // The coarse list comes first, one word per element, and the leaf entries follow it.
    const uint32_t* table = reinterpret_cast<const uint32_t*>(bytes + offset) + coarse;
    if ((GetFlags() & kTileFlagPacked) == 0)
    {
        const int32_t v = int32_t(table[leaf]);
        // Drops bits 1 and 2 and merges bit 0 into the shifted value: 49 gives 6 | 1 = 7.
        return v == -1 ? -1 : ((v >> 3) | (v & 1));
    }
    const uint32_t width = LeafToCellWidth();
    if (width == 0)
        return -1;
    const uint32_t v = ReadPackedEntry(table, PackedTableWords(CountLeaves(), width), leaf, width);
    return v == (1u << width) - 1 ? -1 : int(v);
}

void OcclusionTile::GetCellBox(uint32_t cell, float outMin[3], float outMax[3]) const
{
    const uint8_t* boxes = reinterpret_cast<const uint8_t*>(Table(kTileCellBoxes));
    if (boxes == nullptr)
        return;
    const uint8_t* b = boxes + size_t(cell) * kCellBoxSize;
    const uint32_t w0 = ReadOcclusionWord(b, 0), w1 = ReadOcclusionWord(b, 4), w2 = ReadOcclusionWord(b, 8);
    // The upper half of each word comes first, giving minimum x, y, z and then maximum x, y, z.
    const uint32_t q[6] = {w0 >> 16, w0 & 0xFFFF, w1 >> 16, w1 & 0xFFFF, w2 >> 16, w2 & 0xFFFF};
    float k;
    // The bit pattern of the float nearest 1/65535, so 65535 scales to 1 and lands on the tile's
    // maximum bound, while 0 gives the minimum.
    const uint32_t kBits = 0x37800080u;
    std::memcpy(&k, &kBits, 4);
    for (int i = 0; i < 6; ++i)
    {
        const int axis = i % 3;
        const float t = float(q[i]) * k;
        const float v = (1.0f - t) * GetBoundsMin(axis) + t * GetBoundsMax(axis);
        (i < 3 ? outMin : outMax)[axis] = v;
    }
}

bool OcclusionData::GetTile(uint32_t tile, OcclusionTile& out) const
{
    uint32_t stored = tile;
    const uint32_t remap = InfoWord(kInfoTileRemap);
    if (GetTileCount() != GetStoredTileCount() && remap != 0)
        stored = ReadOcclusionWord(GetInfoBlock(), remap + 4 * size_t(tile));
    // Tested after the remap, so a remapped number beyond the stored tiles also means no tile; out
    // is then left unchanged.
    if (stored >= GetStoredTileCount())
        return false;
    const uint32_t offset = ReadOcclusionWord(Bytes(), TopWord(kTopTileOffsets) + 4 * size_t(stored));
    if (offset == 0)
        return false;
    out.bytes = Bytes() + offset;
    return true;
}
