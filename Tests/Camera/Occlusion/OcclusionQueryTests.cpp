// The query object over loaded data: its 118,784 bytes and arena, the tile path table, cell
// and tile lookups, leaf tables, cell boxes, and the interface objects around a query.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

namespace
{
// Loaded data and a query built in place in memory of its own.
struct LoadedQuery
{
    explicit LoadedQuery(const OcclusionDataDesc& desc)
    {
        const std::vector<uint8_t> bytes = WriteOcclusionData(desc);
        data = CreateOcclusionData(bytes.data(), bytes.size());
        if (data != nullptr)
            query = new (memory) OcclusionQuery(*data);
    }
    ~LoadedQuery()
    {
        if (query != nullptr)
            query->~OcclusionQuery();
        FreeAlignedBlock(data);
    }
    OcclusionTile Tile(uint32_t t) const
    {
        OcclusionTile tile{nullptr};
        EXPECT_TRUE(query->GetTile(t, tile));
        return tile;
    }

    OcclusionData* data = nullptr;
    OcclusionQuery* query = nullptr;
    alignas(16) uint8_t memory[kOcclusionQuerySize];
};
}

TEST(OcclusionQuery, IsBuiltInItsOwnBytesWithTablesAtTheArenaBottom)
{
    static_assert(sizeof(OcclusionQuery) == 118784, "size");
    auto q = std::make_unique<LoadedQuery>(TwoTilesFourCellsFixture());
    ASSERT_NE(q->query, nullptr);
    const uint8_t* begin = q->memory;
    const uint8_t* end = q->memory + kOcclusionQuerySize;
    EXPECT_EQ(q->query->ArenaEnd(), end);
    EXPECT_GE(q->query->ArenaStart(), begin + sizeof(OcclusionQueryFixedFields));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q->query->ArenaStart()) & 15, 0u);
    // Accessor (32 bytes) and a two-word path table padded to 16 sit below the floor.
    EXPECT_EQ(q->query->ArenaFloor() - q->query->ArenaStart(), 48);
    EXPECT_EQ(q->query->ArenaCursor(), q->query->ArenaFloor());
    // A lookup gives its visitor back.
    const float p[3] = {1, 1, 1};
    EXPECT_EQ(q->query->FindTile(p), 0);
    EXPECT_EQ(q->query->ArenaCursor(), q->query->ArenaFloor());
    EXPECT_EQ(q->query->ArenaAllocate(kOcclusionQuerySize), nullptr);
    void* block = q->query->ArenaAllocate(1);
    EXPECT_EQ(q->query->ArenaCursor() - static_cast<uint8_t*>(block), 16);
}

TEST(OcclusionQuery, HasObjectBoundsFollowsTheInfoBlock)
{
    auto with = std::make_unique<LoadedQuery>(OneTileTwoCellsFixture());
    OcclusionDataDesc desc = OneTileTwoCellsFixture();
    desc.objectBounds.clear();
    auto without = std::make_unique<LoadedQuery>(desc);
    ASSERT_NE(with->query, nullptr);
    ASSERT_NE(without->query, nullptr);
    EXPECT_TRUE(with->query->HasObjectBounds());
    EXPECT_FALSE(without->query->HasObjectBounds());
}

TEST(OcclusionQuery, TilePathWords)
{
    auto single = std::make_unique<LoadedQuery>(OneTileTwoCellsFixture());
    EXPECT_EQ(single->query->GetTilePath(0), 0x80000000u);
    // Two tiles: the lower child chose 1 (bit 31) above its stop bit 30, the upper chose 0.
    auto two = std::make_unique<LoadedQuery>(TwoTilesFourCellsFixture());
    EXPECT_EQ(two->query->GetTilePath(0), 0xC0000000u);
    EXPECT_EQ(two->query->GetTilePath(1), 0x40000000u);
    // Root x, lower child a y split, upper child a leaf: paths of depth 2 put the root's
    // choice in bit 30 and the deeper one in bit 31, the stop bit in 29.
    OcclusionDataDesc desc = TwoTilesFourCellsFixture();
    desc.tileTree.codes = {0, 1, 3, 3, 3};
    desc.tiles.push_back(desc.tiles[1]);
    auto three = std::make_unique<LoadedQuery>(desc);
    ASSERT_NE(three->query, nullptr);
    // Leaf 0 is node 2 (the root's upper child); leaves 1 and 2 lie below the lower child.
    EXPECT_EQ(three->query->GetTilePath(0), 0x40000000u);
    EXPECT_EQ(three->query->GetTilePath(1), 0xE0000000u);
    EXPECT_EQ(three->query->GetTilePath(2), 0x60000000u);
}

TEST(OcclusionQuery, CellLookupByPlanesAndByMidpoint)
{
    auto one = std::make_unique<LoadedQuery>(OneTileTwoCellsFixture());
    const OcclusionTile tile = one->Tile(0);
    struct Case
    {
        float x, y;
        int leaf;
    } planes[] = {{3.9f, 5, 0}, {4.0f, 5, 0}, {4.01f, 5, 1}, {0, 0, 0}, {10, 10, 1}, {10.001f, 5, -1}, {-0.001f, 5, -1}};
    for (const Case& c : planes)
    {
        const float p[3] = {c.x, c.y, 10};
        EXPECT_EQ(one->query->FindCell(tile, p), c.leaf) << c.x;
    }
    // Midpoint splits: the portal tiles split y at 5 and the tile tree x at 10; a point on a
    // midpoint goes to the upper child.
    auto two = std::make_unique<LoadedQuery>(TwoTilesFourCellsFixture());
    const Case midpoint[] = {{10, 4.999f, 1}, {9.999f, 5, 0}, {20, 10, 1}, {0, 0, 0}, {20.5f, 5, -1}};
    for (const Case& c : midpoint)
    {
        const float p[3] = {c.x, c.y, 5};
        EXPECT_EQ(two->query->FindTile(p), c.leaf) << c.x;
    }
    const OcclusionTile portalTile = two->Tile(1);
    const float onSplit[3] = {15, 5, 5}, below[3] = {15, 4.99f, 5};
    EXPECT_EQ(two->query->FindCell(portalTile, onSplit), 1);
    EXPECT_EQ(two->query->FindCell(portalTile, below), 0);
    const float nan[3] = {15, std::numeric_limits<float>::quiet_NaN(), 5};
    EXPECT_EQ(two->query->FindCell(portalTile, nan), -1);
}

TEST(OcclusionQuery, OneNodeCellTreeAnswersLeafZeroAndNoTreeAnswersNone)
{
    OcclusionDataDesc desc = OneTileTwoCellsFixture();
    desc.tiles[0].cellTree.codes = {3};
    desc.tiles[0].splitPlanes = {0};
    desc.tiles[0].leafRows = {1};
    desc.tiles[0].cellBoxes.resize(3);
    auto q = std::make_unique<LoadedQuery>(desc);
    ASSERT_NE(q->query, nullptr);
    for (float x : {0.0f, 3.0f, 10.0f})
    {
        const float p[3] = {x, x, x};
        EXPECT_EQ(q->query->FindCell(q->Tile(0), p), 0);
    }
    desc.tiles[0].cellTree.codes.clear();
    desc.tiles[0].splitPlanes.clear();
    desc.tiles[0].leafRows.clear();
    desc.tiles[0].cellBoxes.clear();
    auto none = std::make_unique<LoadedQuery>(desc);
    ASSERT_NE(none->query, nullptr);
    const float p[3] = {1, 1, 1};
    EXPECT_EQ(none->query->FindCell(none->Tile(0), p), -1);
}

TEST(OcclusionQuery, CorridorCellsFindTheirRows)
{
    std::vector<uint32_t> leafOfCell;
    auto q = std::make_unique<LoadedQuery>(CorridorFixture(&leafOfCell));
    ASSERT_NE(q->query, nullptr);
    const OcclusionTile tile = q->Tile(0);
    EXPECT_EQ(tile.CountLeaves(), uint32_t(kCorridorCells));
    for (uint32_t k = 0; k < kCorridorCells; ++k)
    {
        const float p[3] = {float(k) + 0.5f, 0.5f, 0.5f};
        const int leaf = q->query->FindCell(tile, p);
        ASSERT_EQ(leaf, int(leafOfCell[k])) << k;
        EXPECT_EQ(tile.GetLeafRow(uint32_t(leaf)), int(k));
    }
}

TEST(OcclusionQuery, LeafTablesPackedAndPlain)
{
    // R = 1 packs one bit per leaf: a set bit is no row, a clear bit row 0.
    OcclusionDataDesc desc = OneTileTwoCellsFixture();
    desc.tiles[0].flags |= 4;
    desc.tiles[0].rowCount = 1;
    desc.tiles[0].leafRows = {-1, 0};
    auto packed = std::make_unique<LoadedQuery>(desc);
    ASSERT_NE(packed->query, nullptr);
    EXPECT_EQ(packed->Tile(0).LeafToRowWidth(), 1u);
    EXPECT_EQ(packed->Tile(0).GetLeafRow(0), -1);
    EXPECT_EQ(packed->Tile(0).GetLeafRow(1), 0);
    // Plain leaf-to-cell entries of the portal tiles: cell c reads as 2c.
    auto two = std::make_unique<LoadedQuery>(TwoTilesFourCellsFixture());
    EXPECT_EQ(two->Tile(0).GetLeafCellEntry(0), 0);
    EXPECT_EQ(two->Tile(0).GetLeafCellEntry(1), 2);
    // Packed leaf-to-cell entries with an odd (ambiguous) one and none.
    OcclusionDataDesc portals = TwoTilesFourCellsFixture();
    portals.tiles[0].flags = 4;
    portals.tiles[0].leafCells = {3, -1};
    auto packedCells = std::make_unique<LoadedQuery>(portals);
    ASSERT_NE(packedCells->query, nullptr);
    EXPECT_EQ(packedCells->Tile(0).LeafToCellWidth(), 3u);
    EXPECT_EQ(packedCells->Tile(0).GetLeafCellEntry(0), 3);
    EXPECT_EQ(packedCells->Tile(0).GetLeafCellEntry(1), -1);
}

TEST(OcclusionQuery, CellBoxesDequantiseWithinTheTile)
{
    auto q = std::make_unique<LoadedQuery>(OneTileTwoCellsFixture());
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    q->Tile(0).GetCellBox(1, mn, mx);
    // 0x6666 = 26214 of 65535 is 0.4 of the tile's 10 units, within a float step.
    EXPECT_NEAR(mn[0], 4.0f, 1e-5f);
    EXPECT_EQ(mn[1], 0.0f);
    EXPECT_NEAR(mx[0], 10.0f, 1e-5f);
    EXPECT_NEAR(mx[2], 10.0f, 1e-5f);
    OcclusionDataDesc desc = OneTileTwoCellsFixture();
    desc.tiles[0].cellBoxes.clear();
    auto none = std::make_unique<LoadedQuery>(desc);
    float untouched[3] = {7, 7, 7};
    none->Tile(0).GetCellBox(0, untouched, untouched);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(OcclusionQuery, TileLookupThroughTheRemapTable)
{
    // Three tiles stored as two: tiles 1 and 2 share stored tile 1; stored tile 0 has no block.
    OcclusionDataDesc desc = TwoTilesFourCellsFixture();
    desc.tileTree.codes = {0, 1, 3, 3, 3};
    desc.tiles[0].present = false;
    desc.tiles[1].cells = {{0, 0, 0, 1}, {0, 0, 1, 1}};
    desc.tileRemap = {0, 1, 1};
    auto q = std::make_unique<LoadedQuery>(desc);
    ASSERT_NE(q->query, nullptr);
    OcclusionTile tile{nullptr}, other{nullptr};
    EXPECT_FALSE(q->query->GetTile(0, tile));
    EXPECT_TRUE(q->query->GetTile(1, tile));
    EXPECT_TRUE(q->query->GetTile(2, other));
    EXPECT_EQ(tile.bytes, other.bytes);
    EXPECT_TRUE(q->data->GetTile(2, other));
    EXPECT_EQ(tile.bytes, other.bytes);
    // A remap entry beyond the stored tiles is refused at load.
    desc.tileRemap = {0, 1, 2};
    const std::vector<uint8_t> bytes = WriteOcclusionData(desc);
    EXPECT_EQ(CreateOcclusionData(bytes.data(), bytes.size()), nullptr);
}

TEST(OcclusionInterface, PortalBitsListsViewAndBuffer)
{
    uint32_t words[2] = {0, 0};
    PortalStateBits bits;
    bits.Attach(words, sizeof(words), false);
    EXPECT_EQ(words[0], 0u);
    bits.SetOpen(33, true);
    bits.SetOpen(0, true);
    EXPECT_EQ(words[1], 2u);
    EXPECT_TRUE(bits.IsOpen(0));
    bits.SetOpen(0, false);
    EXPECT_EQ(words[0], 0u);
    bits.Attach(words, sizeof(words), true);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);

    VisibleIndexList list;
    EXPECT_FALSE(list.IsRequested());
    int32_t items[4];
    list.Init(items, 4);
    EXPECT_TRUE(list.IsRequested());
    EXPECT_EQ(list.count, 0u);

    // A fresh buffer (both flags clear) passes every box; the query sees its aligned view.
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    std::memset(raw.data(), 0xFF, raw.size());
    uint8_t* view = InitOcclusionBuffer(raw.data() + 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view) & 15, 0u);
    EXPECT_EQ(view[kOcclusionBufferGridFlag], 0);
    EXPECT_EQ(view[kOcclusionBufferDepthFlag], 0);
    const float mn[3] = {0, 0, 0}, mx[3] = {1, 1, 1};
    EXPECT_TRUE(IsAABBVisibleInOcclusionBuffer(raw.data() + 3, mn, mx));
    EXPECT_EQ(InitOcclusionBuffer(nullptr), nullptr);
    auto q = std::make_unique<LoadedQuery>(OneTileTwoCellsFixture());
    q->query->SetOcclusionBuffer(raw.data() + 3);
    EXPECT_EQ(q->query->GetOcclusionBuffer(), view);
    q->query->SetOcclusionBuffer(nullptr);
    EXPECT_EQ(q->query->GetOcclusionBuffer(), nullptr);
    const uint32_t* states = words;
    q->query->SetPortalStates(states);
    EXPECT_EQ(q->query->GetPortalStates(), words);
}

TEST(OcclusionInterface, FlagsChooseTheBufferTest)
{
    // A camera at the origin's identity clip: boxes in [-1, 1] x [-1, 1] x [0, 1] are in view.
    QueryCamera camera;
    camera.SetFromView(OcclusionView());
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    uint8_t* view = InitOcclusionBuffer(raw.data());
    const float inMin[3] = {-0.5f, -0.5f, 0.2f}, inMax[3] = {0.5f, 0.5f, 0.4f};
    const float outMin[3] = {2, 2, 0.2f}, outMax[3] = {3, 3, 0.4f};
    EXPECT_TRUE(IsAABBVisibleInOcclusionBuffer(raw.data(), outMin, outMax));
    // The grid kind: its camera copy culls the box outside the view.
    PrepareGrid(view, camera);
    EXPECT_TRUE(IsAABBVisibleInOcclusionBuffer(raw.data(), inMin, inMax));
    EXPECT_FALSE(IsAABBVisibleInOcclusionBuffer(raw.data(), outMin, outMax));
    // The depth flag wins: with its valid flag clear it passes everything.
    view[kOcclusionBufferDepthFlag] = 1;
    DepthBody(view).valid = 0;
    EXPECT_TRUE(IsAABBVisibleInOcclusionBuffer(raw.data(), outMin, outMax));
}

TEST(OcclusionView, SetCameraTransposesAndMapsClipDepthToZeroW)
{
    OcclusionView view;
    EXPECT_EQ(view.worldToClip[0], 1.0f);
    EXPECT_EQ(view.worldToClip[1], 0.0f);
    EXPECT_EQ(view.planeCount, 0u);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = float(i);
    view.SetCamera(m, Vector3f(1, 2, 3));
    // Column-major element (r, c) at r + 4c lands at 4r + c.
    EXPECT_EQ(view.worldToClip[1], 4.0f);
    EXPECT_EQ(view.worldToClip[4], 1.0f);
    EXPECT_EQ(view.worldToClip[13], 7.0f);
    // Third row: mean of the third (2, 6, 10, 14) and fourth (3, 7, 11, 15).
    EXPECT_EQ(view.worldToClip[8], 2.5f);
    EXPECT_EQ(view.worldToClip[11], 14.5f);
    EXPECT_EQ(view.position[2], 3.0f);
    float planes[17][4] = {};
    planes[16][3] = 5;
    view.SetExtraPlanes(&planes[0][0], 17);
    EXPECT_EQ(view.planeCount, 16u);
}
