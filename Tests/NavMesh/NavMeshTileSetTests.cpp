// Tile set: stored formats, loading, insertion and links, references, off-mesh link state,
// byte order, and refusal of damaged tiles with the earlier tiles kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Tests/NavMesh/NavMeshTestSupport.h"

namespace
{
// Checks the tile set from stored bytes to live links: the writer makes tiles and set blobs, the
// set loads or inserts them, and the tests read back references, links, portals and link state. A
// reference packs salt, slot and polygon index from the top bit down, with widths that follow the
// set's maximum tiles and polygons, so the shifts in each test fit its own parameters. The damage
// tests overwrite bytes at computed offsets and expect a refusal that keeps earlier tiles.
// NavSetTestGrid supplies the usual tile of four cells, placed 100 units apart to match a tile
// size of 100.
NavTileDesc NavSetTestGrid(int x = 0, int y = 0, uint32_t border = 0)
{
    NavTileDesc d = NavQuadGridTile({"##", "##"}, 1.0f, Vector3f(x * 100.0f, 0, y * 100.0f), border);
    d.x = x;
    d.y = y;
    return d;
}

// Follows the chain of links from the polygon's first link to the null link and looks for the
// target. A reference that does not decode also gives false, so an expected false proves a missing
// link only when from is known to be valid.
bool NavSetTestHasLink(const NavMeshTileSet& set, PolygonRef from, PolygonRef to)
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (NavMeshStatusFailed(set.DecodePolyRef(from, &tile, &poly)))
        return false;
    for (uint32_t l = poly->m_FirstLink; l != kNavMeshNullLink; l = tile->m_Links[l].m_Next)
        if (tile->m_Links[l].m_Ref == to)
            return true;
    return false;
}
} // namespace

TEST(NavMeshTileSet, StoredFormatsAndStatusWordsArePinned)
{
    const std::vector<unsigned char> tile = WriteNavTile(NavSetTestGrid());
    EXPECT_EQ(0, std::memcmp(tile.data(), "VAND", 4));
    const std::vector<unsigned char> set = WriteNavTileSet(NavTileSetParams(1, 1, 1), {});
    EXPECT_EQ(0, std::memcmp(set.data(), "TESM", 4));
    // With no records the blob is the set header alone: the tile count is at byte 8, the
    // parameters follow from byte 12 and the first record would start at 40.
    EXPECT_EQ(40u, set.size());
    // Header 104, 9 vertices, 4 polygons, links, 4 detail meshes, 8 fan triangles.
    const NavMeshTileHeader* h = reinterpret_cast<const NavMeshTileHeader*>(tile.data());
    EXPECT_EQ(13u, h->m_Version);
    // A cell without detail of its own is stored as a fan of two triangles, so four cells give
    // eight. The fixed parts add up to 468 bytes; the link capacity is read from the header, so
    // this check does not pin it.
    EXPECT_EQ(104u + 9 * 12 + 4 * 36 + size_t(h->m_LinkCapacity) * 12 + 4 * 12 + 8 * 8, tile.size());
    const uint32_t words[][2] = {{kNavMeshSuccess, 0x40000000u}, {kNavMeshFailure, 0x80000000u}, {kNavMeshInProgress, 0x20000000u},
                                 {kNavMeshWrongMagic, 1}, {kNavMeshWrongVersion, 2}, {kNavMeshOutOfMemory, 4},
                                 {kNavMeshInvalidParam, 8}, {kNavMeshBufferTooSmall, 0x10}, {kNavMeshOutOfNodes, 0x20},
                                 {kNavMeshPartialResult, 0x40}, {kNavMeshNoValue, 0x80}};
    // These values are compared as numbers because statuses are combined by or: the top bits tell
    // success, failure or progress and the low bits give the detail.
    for (const auto& w : words)
        EXPECT_EQ(w[1], w[0]);
}

TEST(NavMeshTileSet, LoadsZeroTilesAndRefusesWrongMagicAndVersions)
{
    NavTileSetPtr set(NavMeshTileSet::Allocate());
    std::vector<unsigned char> empty = WriteNavTileSet(NavTileSetParams(1, 1, 1), {});
    EXPECT_EQ(kNavMeshSuccess, set->LoadFromSetData(empty.data(), empty.size()));
    EXPECT_EQ(0, set->GetTileCount());

    std::vector<unsigned char> magic = empty;
    magic[0] = 'X';
    NavTileSetPtr set2(NavMeshTileSet::Allocate());
    EXPECT_EQ(kNavMeshFailure | kNavMeshWrongMagic, set2->LoadFromSetData(magic.data(), magic.size()));

    // A tile of version 12: refused, and its copy freed (the sanitizer tree reports a leak).
    std::vector<unsigned char> tile = WriteNavTile(NavSetTestGrid());
    // The version follows the four magic bytes, and its low byte comes first, so this single byte
    // turns 13 into 12.
    tile[4] = 12;
    // Four tiles take 2 bits and 64 polygons take 6, so the salt starts at bit 8 and this
    // reference means salt 1, slot 0.
    std::vector<unsigned char> blob = WriteNavTileSet(NavTileSetParams(100, 4, 64), {{1u << 8, tile}});
    NavTileSetPtr set3(NavMeshTileSet::Allocate());
    EXPECT_EQ(kNavMeshFailure | kNavMeshWrongVersion, set3->LoadFromSetData(blob.data(), blob.size()));
    EXPECT_EQ(0, set3->GetTileCount());
}

TEST(NavMeshTileSet, ReferenceBitsFollowTheParameters)
{
    struct Case { int32_t maxTiles, maxPolys; NavMeshStatus status; uint32_t tileBits, polyBits, saltBits; };
    // Each maximum is rounded up to a power of two and the salt gets the rest of the 32 bits: 5
    // tiles need 3 bits and 100 polygons need 7, leaving 22. With 2048 and 4096 only 9 would be
    // left, which is refused, while 10 is accepted. With 1 and 1 the salt is held to 31 bits.
    const Case cases[] = {
        {1024, 4096, kNavMeshSuccess, 10, 12, 10},
        {2048, 4096, kNavMeshFailure | kNavMeshInvalidParam, 0, 0, 0},
        {1, 1, kNavMeshSuccess, 0, 0, 31},
        {5, 100, kNavMeshSuccess, 3, 7, 22},
    };
    for (const Case& c : cases)
    {
        NavTileSetPtr set(NavMeshTileSet::Allocate());
        EXPECT_EQ(c.status, set->Create(NavTileSetParams(10, c.maxTiles, c.maxPolys), 1)) << c.maxTiles;
        if (c.status != kNavMeshSuccess)
            continue;
        EXPECT_EQ(c.tileBits, set->GetTileBits());
        EXPECT_EQ(c.polyBits, set->GetPolyBits());
        EXPECT_EQ(c.saltBits, set->GetSaltBits());
    }
}

TEST(NavMeshTileSet, InsertionJoinsLayersAndNeighboursAndRefusesTakenCells)
{
    NavTileSetPtr set(NavMeshTileSet::Allocate());
    ASSERT_EQ(kNavMeshSuccess, set->Create(NavTileSetParams(10, 16, 64), 4));
    // Layer 0 covers x 0-5 with its east edges open to any layer; layer 1 covers x 5-10 above.
    NavTileDesc low = NavQuadGridTile({"#"}, 5.0f, Vector3f(0, 0, 0), 1u << 0);
    // Both tiles belong to cell (0, 0) and meet at x 5. The edges differ by 0.2 in height and are
    // still expected to join.
    NavTileDesc high = NavQuadGridTile({"#"}, 5.0f, Vector3f(5, 0.2f, 0), 1u << 4);
    high.layer = 1;
    std::vector<unsigned char> a = WriteNavTile(low), b = WriteNavTile(high), c = WriteNavTile(low);
    PolygonRef refA = 0, refB = 0;
    ASSERT_EQ(kNavMeshSuccess, set->InsertTile(a.data(), int(a.size()), 0, 0, &refA));
    // This is the first tile again, with the same cell and layer, so the place is taken. The
    // failure carries no detail bit, and a null output reference is accepted.
    EXPECT_EQ(kNavMeshFailure, set->InsertTile(c.data(), int(c.size()), 0, 0, nullptr));
    ASSERT_EQ(kNavMeshSuccess, set->InsertTile(b.data(), int(b.size()), 0, 0, &refB));
    EXPECT_EQ(2, set->GetTileCount());
    // The first tile was placed before its neighbour existed, so its link to the second shows that
    // an insertion also updates tiles already in the set.
    EXPECT_TRUE(NavSetTestHasLink(*set, refA, refB));
    EXPECT_TRUE(NavSetTestHasLink(*set, refB, refA));
    EXPECT_EQ(set->GetTileSlot(1), set->FindTile(0, 0, 1));
    const NavMeshTile* found[4];
    EXPECT_EQ(2, set->FindTilesAtCell(0, 0, found, 4));
    int x, y;
    // Cells are found by rounding down, not toward zero: -0.5 / 10 gives -1, and 25 / 10 gives 2.
    // Truncation would put points just left of the origin into cell 0.
    set->WorldToTileCell(Vector3f(-0.5f, 0, 25), x, y);
    EXPECT_EQ(-1, x);
    EXPECT_EQ(2, y);
}

TEST(NavMeshTileSet, DecodesReferencesOnlyWithTheirSaltSlotAndIndex)
{
    NavTileSetPtr set = LoadNavTiles({NavSetTestGrid()});
    ASSERT_EQ(1, set->GetTileCount());
    const PolygonRef good = NavRef(*set, 0, 3);
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    EXPECT_EQ(kNavMeshSuccess, set->DecodePolyRef(good, &tile, &poly));
    EXPECT_EQ(&tile->m_Polys[3], poly);
    // The set has 10 tile bits and 12 polygon bits, so the salt starts at bit 22 and the slot at
    // bit 12. Salt 1 xor 3 gives 2, which no longer matches the tile. Index 4 is the first beyond
    // the four polygons. Reference 0 is told apart by a failure without the parameter bit.
    const struct { PolygonRef ref; NavMeshStatus status; } cases[] = {
        {0, kNavMeshFailure},
        {good ^ (3u << 22), kNavMeshFailure | kNavMeshInvalidParam},    // older salt
        {(1u << 22) | (5u << 12), kNavMeshFailure | kNavMeshInvalidParam}, // slot beyond the count
        {NavRef(*set, 0, 4), kNavMeshFailure | kNavMeshInvalidParam},      // index beyond the polygons
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.status, set->DecodePolyRef(c.ref, &tile, &poly)) << std::hex << c.ref;
        EXPECT_FALSE(set->IsPolyRefValid(c.ref));
    }
}

TEST(NavMeshTileSet, PortalOfABorderLinkCoversThePartTheNeighbourShares)
{
    // Tile 0's east edge runs z 255 -> 0 at x 255; tile 1's west edge covers z 62.5-190.5.
    NavTileDesc a = NavQuadGridTile({"#"}, 255.0f, Vector3f(0, 0, 0), 1u << 0);
    NavTileDesc b;
    b.x = 1;
    b.verts = {Vector3f(255, 0, 62.5f), Vector3f(255, 0, 190.5f), Vector3f(300, 0, 190.5f), Vector3f(300, 0, 62.5f)};
    NavTilePolyDesc p;
    p.verts = {0, 1, 2, 3};
    // The external bit marks an edge on the tile border and the 4 names its side, west, opposite
    // side 0 of the first tile.
    p.neighbours[0] = kNavMeshExternalLink | 4;
    b.polys.push_back(p);
    NavTileSetPtr set = LoadNavTiles({a, b}, 255.0f);
    ASSERT_EQ(2, set->GetTileCount());
    NavQueryPtr q = MakeNavQuery(*set);
    Vector3f left, right;
    unsigned char ta, tb;
    ASSERT_EQ(kNavMeshSuccess, q->PortalBetween(NavRef(*set, 0, 0), NavRef(*set, 1, 0), left, right, ta, tb));
    EXPECT_EQ(0, ta);
    EXPECT_EQ(0, tb);
    // With an edge of 255 units one link step is one unit. The shared part starts 64.5 units from
    // z 255 and ends at 192.5; both are cut to whole steps, 64 and 192, so the portal runs from z
    // 191 to 63 instead of 190.5 to 62.5.
    EXPECT_NEAR(255.0f - 255.0f * 64.0f / 255.0f, left.z, 1e-4f);
    EXPECT_NEAR(255.0f - 255.0f * 192.0f / 255.0f, right.z, 1e-4f);
    EXPECT_FLOAT_EQ(255.0f, left.x);
    // Back from tile 1: the whole of its own edge lies inside tile 0's edge.
    ASSERT_EQ(kNavMeshSuccess, q->PortalBetween(NavRef(*set, 1, 0), NavRef(*set, 0, 0), left, right, ta, tb));
    EXPECT_FLOAT_EQ(62.5f, left.z);
    EXPECT_FLOAT_EQ(190.5f, right.z);
}

TEST(NavMeshTileSet, OffMeshLinkStateAndTheChangeCounter)
{
    NavTileDesc d = NavQuadGridTile({"#.#"}, 1.0f, Vector3f(0, 0, 0));
    NavTileOffMeshDesc link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(2.5f, 0, 0.5f);
    link.radius = 0.2f;
    link.linkType = 7;
    d.offMeshLinks.push_back(link);
    // The second link ends far from every polygon: no link at that end.
    link.end = Vector3f(2.5f, 0, 9.0f);
    link.bidirectional = false;
    d.offMeshLinks.push_back(link);
    NavTileSetPtr set = LoadNavTiles({d});
    // The two cells are polygons 0 and 1, and the links follow them in the order they were added.
    const PolygonRef off = NavRef(*set, 0, 2), far = NavRef(*set, 0, 3);
    EXPECT_TRUE(NavSetTestHasLink(*set, off, NavRef(*set, 0, 0)));
    EXPECT_TRUE(NavSetTestHasLink(*set, off, NavRef(*set, 0, 1)));
    // The first link can be used both ways, so the cell at its far end links back into it.
    EXPECT_TRUE(NavSetTestHasLink(*set, NavRef(*set, 0, 1), off));
    EXPECT_TRUE(NavSetTestHasLink(*set, far, NavRef(*set, 0, 0)));
    EXPECT_FALSE(NavSetTestHasLink(*set, far, NavRef(*set, 0, 1)));

    Vector3f s, e;
    // The ends come in the direction of travel: entering from polygon 0 gives x 0.5 first, and
    // entering from polygon 1 swaps them so that 2.5 is first.
    ASSERT_EQ(kNavMeshSuccess, set->GetOffMeshLinkEnds(NavRef(*set, 0, 0), off, s, e));
    EXPECT_FLOAT_EQ(0.5f, s.x);
    ASSERT_EQ(kNavMeshSuccess, set->GetOffMeshLinkEnds(NavRef(*set, 0, 1), off, s, e));
    EXPECT_FLOAT_EQ(2.5f, s.x);
    uint16_t type = 0, flags = 0;
    EXPECT_EQ(kNavMeshSuccess, set->GetOffMeshLinkType(off, type));
    EXPECT_EQ(7, type);
    EXPECT_EQ(kNavMeshFailure, set->GetOffMeshLinkType(NavRef(*set, 0, 0), type));

    const uint32_t start = set->GetChangeCounter();
    EXPECT_EQ(1u, start);
    // The link is active after loading, so activating it changes nothing: the call fails and the
    // counter stays, which spares its readers a needless update.
    EXPECT_EQ(kNavMeshFailure, set->SetOffMeshLinkActivated(off, true));
    EXPECT_EQ(start, set->GetChangeCounter());
    EXPECT_EQ(kNavMeshSuccess, set->SetOffMeshLinkActivated(off, false));
    EXPECT_EQ(start + 1, set->GetChangeCounter());
    EXPECT_EQ(kNavMeshSuccess, set->SetOffMeshLinkCost(off, 3.0f));
    // A negative cost removes the override. Whatever the value, -1 is stored, as the -0.5 here
    // shows, and the override flag is cleared. Setting and removing each count as a change, so the
    // counter is now three above its start.
    EXPECT_EQ(kNavMeshSuccess, set->SetOffMeshLinkCost(off, -0.5f));
    EXPECT_EQ(start + 3, set->GetChangeCounter());
    const OffMeshLinkRecord* record;
    const NavMeshPoly* poly;
    ASSERT_TRUE(set->FindOffMeshLinkRecord(off, &record, &poly));
    EXPECT_EQ(-1.0f, record->m_CostOverride);
    EXPECT_EQ(kNavMeshSuccess, set->GetOffMeshLinkFlags(off, flags));
    EXPECT_EQ(0, flags & (kOffMeshLinkHasCostOverride | kOffMeshLinkActivated));
    EXPECT_EQ(kNavMeshSuccess, set->SetOffMeshLinkOccupied(off, true));
    // Occupation is not counted as a change, unlike activation and cost.
    EXPECT_EQ(start + 3, set->GetChangeCounter());

    uint32_t id = 0;
    // No id was given to this link, so the call fails with the no-value bit instead of returning
    // success and 0.
    EXPECT_EQ(kNavMeshFailure | kNavMeshNoValue, set->GetOffMeshLinkUserId(off, id));
    EXPECT_EQ(kNavMeshSuccess, set->SetOffMeshLinkUserId(off, 4242));
    EXPECT_EQ(kNavMeshSuccess, set->GetOffMeshLinkUserId(off, id));
    EXPECT_EQ(4242u, id);

    // From its largest value the counter goes on to 1 and leaves out 0. The link was deactivated
    // above, so this activation is a real change and does count.
    set->SetChangeCounterForTests(0xFFFFFFFFu);
    EXPECT_EQ(kNavMeshSuccess, set->SetOffMeshLinkActivated(off, true));
    EXPECT_EQ(1u, set->GetChangeCounter());
}

TEST(NavMeshTileSet, BigEndianBlobsSwapToTheSameBytesAndPolygons)
{
    NavTileDesc d = NavQuadGridTile({"##.", "#A#"}, 2.0f, Vector3f(1, 0.5f, 1), 1u << 0);
    d.boundsTree = true;
    d.headerFlags = kNavMeshTileHeaderHasHeightMesh;
    d.polys[0].detailVerts = {Vector3f(2, 0.7f, 2)};
    // Indices 0 to 3 are the polygon's own vertices and 4 is the first detail vertex, so the four
    // triangles fan around the raised centre point.
    d.polys[0].detailTris = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    NavTileOffMeshDesc link;
    link.start = Vector3f(2, 0.5f, 2);
    link.end = Vector3f(6, 0.5f, 4);
    // Four different bytes make a swap that was left out or done twice visible in the value read
    // back below.
    link.userId = 0x01020304;
    d.offMeshLinks.push_back(link);
    const NavMeshTileSetParams params = NavTileSetParams(100, 8, 64);
    const std::vector<unsigned char> little = WriteNavTileSet(params, {{1u << 9, WriteNavTile(d)}});
    // The tile and the set around it are both written big-endian, since the swap has to turn the
    // set header, the records and the tile contents.
    std::vector<unsigned char> big = WriteNavTileSet(params, {{1u << 9, WriteNavTile(d, true)}}, true);
    ASSERT_NE(little, big);
    ASSERT_TRUE(dtNavMeshSetSwapEndian(big.data(), big.size()));
    EXPECT_EQ(little, big);
    // And back again, then forth: the swap is its own inverse.
    std::vector<unsigned char> twice = little;
    // The first call gets a little-endian blob and the second a big-endian one, so the function
    // has to accept both orders.
    ASSERT_TRUE(dtNavMeshSetSwapEndian(twice.data(), twice.size()));
    ASSERT_TRUE(dtNavMeshSetSwapEndian(twice.data(), twice.size()));
    EXPECT_EQ(little, twice);
    // A blob whose records do not add up is refused.
    std::vector<unsigned char> longer = little;
    longer.push_back(0);
    EXPECT_FALSE(dtNavMeshSetSwapEndian(longer.data(), longer.size()));

    NavTileSetPtr set(NavMeshTileSet::Allocate());
    ASSERT_EQ(kNavMeshSuccess, set->LoadFromSetData(big.data(), big.size()));
    const NavMeshTile* tile = set->GetTileSlot(0);
    // Five cells and one off-mesh link make six polygons. The A cell is the fourth in row order,
    // hence index 3.
    ASSERT_EQ(6, tile->m_Header->m_PolyCount);
    EXPECT_EQ(2, tile->m_Polys[3].m_Flags);
    EXPECT_EQ(1, tile->m_Polys[3].GetArea());
    EXPECT_EQ(0x01020304u, tile->m_OffMeshLinks[0].m_UserId);
    EXPECT_FLOAT_EQ(0.7f, tile->m_DetailVerts[0].y);
}

// Damaged tiles: each is refused with an invalid-parameter failure, reads nothing outside its
// data (sanitizer tree) and leaves the tile inserted before it in place.
TEST(NavMeshTileSet, DamagedTilesAreRefusedAndEarlierTilesStay)
{
    NavTileDesc d = NavQuadGridTile({"##", "##"}, 1.0f, Vector3f(200, 0, 0));
    // Cell 2 keeps this tile clear of the good one in cell 0, so a refusal comes from the damage
    // and not from a taken cell.
    d.x = 2;
    d.boundsTree = true;
    NavTileOffMeshDesc link;
    link.start = Vector3f(200.5f, 0, 0.5f);
    link.end = Vector3f(201.5f, 0, 1.5f);
    d.offMeshLinks.push_back(link);
    const std::vector<unsigned char> good = WriteNavTile(d);
    const NavMeshTileHeader h0 = *reinterpret_cast<const NavMeshTileHeader*>(good.data());
    // The sections follow each other without gaps, so each offset is the one before it plus count
    // times record size: 12 bytes per vertex, 36 per polygon, 12 per link, detail mesh and detail
    // vertex, 8 per triangle and 16 per bounds node. The counts come from the undamaged header,
    // because a damage may overwrite them.
    const size_t verts = 104, polys = verts + size_t(h0.m_VertCount) * 12;
    const size_t detail = polys + size_t(h0.m_PolyCount) * 36 + size_t(h0.m_LinkCapacity) * 12;
    const size_t tris = detail + size_t(h0.m_DetailMeshCount) * 12 + size_t(h0.m_DetailVertCount) * 12;
    const size_t nodes = tris + size_t(h0.m_DetailTriCount) * 8;
    const size_t offs = nodes + size_t(h0.m_BoundsNodeCount) * 16;
    const auto u16 = [](std::vector<unsigned char>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    const auto u32 = [](std::vector<unsigned char>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    struct Damage { const char* name; std::function<void(std::vector<unsigned char>&)> apply; };
    // Within a polygon record the vertex indices start at byte 4, the neighbours at 16, and the
    // vertex count and area are at 32 and 33. Index values sit just past the limit where possible:
    // the vertex count itself is the first bad vertex, but neighbours are stored plus one, so
    // there it is the polygon count plus one.
    const Damage damages[] = {
        {"truncated", [](std::vector<unsigned char>& b) { b.resize(b.size() - 4); }},
        {"header only", [](std::vector<unsigned char>& b) { b.resize(104); }},
        {"trailing bytes", [](std::vector<unsigned char>& b) { b.resize(b.size() + 4); }},
        {"negative polygon count", [&](std::vector<unsigned char>& b) { u32(b, 24, 0xFFFFFFFFu); }},
        {"huge vertex count", [&](std::vector<unsigned char>& b) { u32(b, 28, 0x7FFFFFFFu); }},
        {"huge link capacity", [&](std::vector<unsigned char>& b) { u32(b, 32, 0x10000000u); }},
        {"polygons above the polygon bits", [&](std::vector<unsigned char>& b) { u32(b, 24, 5000); }},
        {"vertex index", [&](std::vector<unsigned char>& b) { u16(b, polys + 4, uint16_t(h0.m_VertCount)); }},
        {"neighbour index", [&](std::vector<unsigned char>& b) { u16(b, polys + 16, uint16_t(h0.m_PolyCount + 1)); }},
        {"border side", [&](std::vector<unsigned char>& b) { u16(b, polys + 16, 0x8009); }},
        {"seven vertices", [&](std::vector<unsigned char>& b) { b[polys + 32] = 7; }},
        {"area 32", [&](std::vector<unsigned char>& b) { b[polys + 33] = 32; }},
        {"area 63", [&](std::vector<unsigned char>& b) { b[polys + 33] = 63; }},
        {"NaN vertex", [&](std::vector<unsigned char>& b) { u32(b, verts + 4, 0x7FC00000u); }},
        {"infinite bounds", [&](std::vector<unsigned char>& b) { u32(b, 76, 0x7F800000u); }},
        {"detail vertices beyond", [&](std::vector<unsigned char>& b) { u16(b, detail + 8, 3); }},
        {"detail triangles beyond", [&](std::vector<unsigned char>& b) { u32(b, detail + 4, 100); }},
        {"detail triangle index", [&](std::vector<unsigned char>& b) { u16(b, tris, 9); }},
        {"detail meshes above polygons", [&](std::vector<unsigned char>& b) { u32(b, 36, uint32_t(h0.m_PolyCount + 1)); }},
        {"bounds leaf index", [&](std::vector<unsigned char>& b) { u32(b, nodes + 16 * size_t(h0.m_BoundsNodeCount - 1) + 12, 99); }},
        {"bounds escape", [&](std::vector<unsigned char>& b) { u32(b, nodes + 12, uint32_t(-100)); }},
        {"bounds escape minimum", [&](std::vector<unsigned char>& b) { u32(b, nodes + 12, 0x80000000u); }},
        {"off-mesh polygon index", [&](std::vector<unsigned char>& b) { u16(b, offs + 32, 77); }},
        {"off-mesh record on a ground polygon", [&](std::vector<unsigned char>& b) { u16(b, offs + 32, 0); }},
        {"off-mesh side", [&](std::vector<unsigned char>& b) { b[offs + 35] = 9; }},
        {"off-mesh NaN radius", [&](std::vector<unsigned char>& b) { u32(b, offs + 24, 0x7FC00000u); }},
    };
    for (const Damage& damage : damages)
    {
        // Each case starts from a fresh copy, so damages do not add up and a failure can be traced
        // to the name printed with it.
        std::vector<unsigned char> bad = good;
        damage.apply(bad);
        // The good tile comes first, in slot 0, and the damaged one follows in slot 1. In the
        // other order nothing would be left to show that earlier tiles stay.
        const std::vector<unsigned char> blob = WriteNavTileSet(NavTileSetParams(100, 1024, 4096),
                                                                {{1u << 22, WriteNavTile(NavSetTestGrid())}, {(1u << 22) | (1u << 12), bad}});
        NavTileSetPtr set(NavMeshTileSet::Allocate());
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, set->LoadFromSetData(blob.data(), blob.size())) << damage.name;
        EXPECT_EQ(1, set->GetTileCount()) << damage.name;
        EXPECT_TRUE(set->IsPolyRefValid(NavRef(*set, 0, 0))) << damage.name;
        EXPECT_FALSE(set->IsPolyRefValid(NavRef(*set, 1, 0))) << damage.name;
    }
}

TEST(NavMeshTileSet, DamagedSetRecordsAreRefused)
{
    const std::vector<unsigned char> tile = WriteNavTile(NavSetTestGrid());
    const std::vector<unsigned char> good = WriteNavTileSet(NavTileSetParams(100, 16, 64), {{1u << 10, tile}});
    const auto i32 = [](std::vector<unsigned char>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    struct Damage { const char* name; size_t at; int32_t value; size_t resize; };
    // Byte 8 is the tile count. A record head takes 8 bytes from byte 40, with the tile's size at
    // 44 and its data from 48, so a cut to 44 splits the head and a cut to 60 leaves 12 bytes of
    // the tile. A resize other than 0 selects the cut, and offset and value are then ignored.
    const Damage damages[] = {
        {"tile count beyond the records", 8, 1000000, 0},
        {"negative tile count", 8, -1, 0},
        {"record size beyond the blob", 44, 1 << 30, 0},
        {"negative record size", 44, -8, 0},
        {"cut inside the tile", 0, 0, 60},
        {"cut inside a record head", 0, 0, 44},
        {"zero tile width", 24, 0, 0},
        {"negative maximum tiles", 32, -5, 0},
    };
    for (const Damage& damage : damages)
    {
        std::vector<unsigned char> bad = good;
        if (damage.resize)
            bad.resize(damage.resize);
        else
            i32(bad, damage.at, damage.value);
        NavTileSetPtr set(NavMeshTileSet::Allocate());
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, set->LoadFromSetData(bad.data(), bad.size())) << damage.name;
        EXPECT_EQ(0, set->GetTileCount()) << damage.name;
    }
    // More polygons than the reference's polygon bits can name (maximum 2: one bit).
    const std::vector<unsigned char> narrow = WriteNavTileSet(NavTileSetParams(100, 16, 2), {{1u << 10, tile}});
    NavTileSetPtr narrowSet(NavMeshTileSet::Allocate());
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, narrowSet->LoadFromSetData(narrow.data(), narrow.size()));
    // A record of reference 0 carries no tile and is skipped.
    const std::vector<unsigned char> skipped = WriteNavTileSet(NavTileSetParams(100, 16, 64), {{0, tile}, {1u << 10, tile}});
    NavTileSetPtr set(NavMeshTileSet::Allocate());
    EXPECT_EQ(kNavMeshSuccess, set->LoadFromSetData(skipped.data(), skipped.size()));
    EXPECT_EQ(1, set->GetTileCount());
}
