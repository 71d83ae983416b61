/*
 * Sets up a query in place: the constructor points the fixed fields at the data, builds the tile
 * lookup accessor and the tile path table at the bottom of the arena, and records the level above
 * them as the floor. Tile and cell searches share one tree descent, over midpoint splits or stored
 * split planes. That descent borrows arena space and gives it back, so a search leaves the cursor
 * where it was.
 */
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"

#include <new>

#include "Runtime/Camera/Occlusion/ImplicitTree.h"
#include "Runtime/Camera/Occlusion/TreeVisitor.h"

using namespace OcclusionLayout;

OcclusionQuery::OcclusionQuery(const OcclusionData& data)
{
    m_Fixed.arenaStart = m_Arena;
    m_Fixed.arenaEnd = reinterpret_cast<uint8_t*>(this) + kOcclusionQuerySize;
    m_Fixed.arenaFloor = m_Fixed.arenaStart;
    m_Fixed.arenaCursor = m_Fixed.arenaStart;
    m_Fixed.arenaLimit = m_Fixed.arenaEnd;
    m_Fixed.infoBlock = data.GetInfoBlock();
    m_Fixed.data = &data;

    TileLookupAccessor* accessor = new (ArenaAllocate(sizeof(TileLookupAccessor))) TileLookupAccessor;
    accessor->owner = this;
    accessor->base = data.Bytes() + data.TopWord(kTopTileOffsets);
    accessor->stride = 4;
    accessor->count = data.GetStoredTileCount();
    m_Fixed.tileLookup = accessor;

    // CreateOcclusionData refuses data whose tables would not fit here.
    const uint32_t tiles = data.GetTileCount();
    // Indexed by leaf number of the tile tree, which is also the tile number that GetTilePath
    // takes.
    m_Fixed.tilePaths = static_cast<uint32_t*>(ArenaAllocate(size_t(tiles) * 4));
    ImplicitTree tree;
    tree.nodeCount = data.InfoWord(kInfoTileTreeNodes);
    tree.codes = reinterpret_cast<const uint32_t*>(m_Fixed.infoBlock + data.InfoWord(kInfoTileTree));
    struct Pending { uint32_t node, depth, path; };
    // Depth first, each level leaves at most one upper sibling waiting, so a leaf at depth d needs
    // d + 1 entries.
    Pending stack[kOcclusionTilePathStackDepth + 2];
    uint32_t count = 0;
    stack[count++] = {0, 0, 0};
    while (count > 0)
    {
        const Pending p = stack[--count];
        // A leaf reached by the root's lower child and then an upper child has path 0x40000000 at
        // depth 2; the stop bit 0x20000000 makes its word 0x60000000. A tree that is a single leaf
        // gives 0x80000000.
        if (tree.Code(p.node) == kImplicitTreeLeafCode)
        {
            // Choices in bits 32 - depth ... 31 (the root's in the lowest), stop bit below them.
            m_Fixed.tilePaths[tree.LeafNumber(p.node)] = p.path | (0x80000000u >> p.depth);
            continue;
        }
        // Pushed upper first so that the lower child is walked first; the path is built from
        // the top: the root's choice moves down one bit per level.
        const uint32_t shifted = p.path >> 1;
        stack[count++] = {tree.Child(p.node, true), p.depth + 1, shifted};
        stack[count++] = {tree.Child(p.node, false), p.depth + 1, shifted | 0x80000000u};
    }
    // Restoring the cursor below this level would let later allocations overwrite the accessor and
    // the path table.
    m_Fixed.arenaFloor = m_Fixed.arenaCursor;
}

void OcclusionQuery::SetOcclusionBuffer(void* raw)
{
    // Rounding up can skip as many as 15 bytes, so the caller's memory needs that much slack:
    // 0x1004 becomes 0x1010, while 0x1010 stays.
    m_Fixed.occlusionBuffer =
        raw == nullptr ? nullptr : reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 15) & ~uintptr_t(15));
}

bool OcclusionQuery::HasObjectBounds() const
{
    return ReadOcclusionWord(m_Fixed.infoBlock, kInfoObjectBounds) != 0;
}

bool OcclusionQuery::GetTile(uint32_t tile, OcclusionTile& out) const
{
    const OcclusionData& data = *m_Fixed.data;
    uint32_t stored = tile;
    const uint32_t remap = data.InfoWord(kInfoTileRemap);
    // When both counts agree, or there is no remap table, the tile number is itself the index into
    // the stored offsets.
    if (data.GetTileCount() != data.GetStoredTileCount() && remap != 0)
        stored = ReadOcclusionWord(m_Fixed.infoBlock, remap + 4 * size_t(tile));
    const TileLookupAccessor& accessor = *m_Fixed.tileLookup;
    if (stored >= accessor.count)
        return false;
    const uint32_t offset = ReadOcclusionWord(accessor.base, size_t(stored) * accessor.stride);
    // Offset 0 marks a tile without a block; out is left untouched on every failure.
    if (offset == 0)
        return false;
    out.bytes = data.Bytes() + offset;
    return true;
}

void* OcclusionQuery::ArenaAllocate(size_t bytes)
{
    const size_t rounded = (bytes + 15) & ~size_t(15);
    // Comparing with the space left avoids forming a pointer past the limit. A request of 20 bytes
    // takes 32, and a refused one leaves the cursor unmoved.
    if (rounded > size_t(m_Fixed.arenaLimit - m_Fixed.arenaCursor))
        return nullptr;
    void* p = m_Fixed.arenaCursor;
    m_Fixed.arenaCursor += rounded;
    return p;
}

int OcclusionQuery::FindLeaf(const uint8_t* boundsBlock, uint32_t nodeCount, const uint32_t* codes,
                             const float* planes, const float point[3])
{
    if (codes == nullptr || nodeCount == 0)
        return -1;
    float boxMin[3], boxMax[3];
    for (int k = 0; k < 3; ++k)
    {
        boxMin[k] = ReadOcclusionFloat(boundsBlock, 4 * k);
        boxMax[k] = ReadOcclusionFloat(boundsBlock, 16 + 4 * k);
        // Both faces belong to the box; a NaN coordinate is outside.
        if (!(point[k] >= boxMin[k] && point[k] <= boxMax[k]))
            return -1;
    }
    // Taken before the visitor is allocated, so that restoring it releases the visitor's memory.
    uint8_t* mark = ArenaCursor();
    void* memory = ArenaAllocate(sizeof(TreeVisitor));
    if (memory == nullptr)
        return -1;
    TreeVisitor* visitor = new (memory) TreeVisitor;
    // A null plane table selects midpoint splitting, so a caller whose planes are missing must not
    // get this far.
    visitor->classify = planes != nullptr ? ClassifyPointByPlanes : ClassifyPointByMidpoint;
    visitor->splitPlanes = planes;
    visitor->tree.nodeCount = nodeCount;
    visitor->tree.codes = codes;
    for (int k = 0; k < 3; ++k)
        visitor->point[k] = point[k];
    visitor->PushRoot(boxMin, boxMax);
    TraversalEntry entry;
    int leaf = -1;
    // An entry cut off at the maximum depth is no cell.
    if (visitor->Next(entry) && entry.code == kImplicitTreeLeafCode)
        leaf = int(visitor->tree.LeafNumber(entry.node));
    visitor->~TreeVisitor();
    ArenaRestore(mark);
    return leaf;
}

int OcclusionQuery::FindCell(const OcclusionTile& tile, const float point[3])
{
    const float* planes = tile.HasExplicitPlanes()
                              ? reinterpret_cast<const float*>(tile.Table(kTileSplitPlanesOrPortals))
                              : nullptr;
    // Passing null on would make FindLeaf split at midpoints and return a leaf of a differently
    // divided tree.
    if (tile.HasExplicitPlanes() && planes == nullptr)
        return -1;
    return FindLeaf(tile.bytes, tile.GetCellTreeNodeCount(), tile.Table(kTileCellTree), planes, point);
}

int OcclusionQuery::FindTile(const float point[3])
{
    const OcclusionData& data = *m_Fixed.data;
    // Offset 0 means that there is no tile tree; FindLeaf answers -1 for the null code table.
    const uint32_t tree = data.InfoWord(kInfoTileTree);
    return FindLeaf(m_Fixed.infoBlock, data.InfoWord(kInfoTileTreeNodes),
                    tree == 0 ? nullptr : reinterpret_cast<const uint32_t*>(m_Fixed.infoBlock + tree), nullptr, point);
}
