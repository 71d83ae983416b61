// QueryVisibility over the project's fixtures: the modes and their statuses, the frustum
// fallback, the exception masks, the visibility rows (plain and compressed, the cache) and both
// builds giving the same lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <xmmintrin.h>

#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Runtime/Camera/Occlusion/VisibilityLookup.h"
#include "Tests/Camera/Occlusion/OcclusionTestCamera.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"
#include "Tests/Utilities/AllocationCounter.h"

namespace VisibilityQueryTests
{

namespace
{
typedef std::vector<int32_t> Objects;

Objects Sorted(Objects v)
{
    std::sort(v.begin(), v.end());
    return v;
}

struct BuildSwitch
{
    explicit BuildSwitch(bool scalar) { SetOcclusionForceScalar(scalar); }
    ~BuildSwitch() { SetOcclusionForceScalar(false); }
};

// The one-tile fixture seen from x = 3.9 (leaf 0, row {0, 1}) looking +x: object 0 behind,
// objects 1 and 2 in front.
OcclusionView InLeafZeroLookingUp() { return AxisView(3.9f, 1.5f, 1.5f, 0); }

OcclusionDataDesc TwoTilesWithRows() { return TwoTilesFourCellsWithRowsFixture(); }

// From tile 0, cell 0 looking +y: object 0 before the wall y = 5, object 1 behind its portal,
// object 3 behind the scene-controlled portal into tile 1.
OcclusionView InFrontOfTheWall() { return AxisView(7.0f, 1.0f, 5.0f, 1); }
}

TEST(VisibilityQuery, ModeZeroListsTheFrustumVisibleObjects)
{
    auto q = LoadQuery(OneTileTwoCellsFixture());
    uint32_t status = 99;
    EXPECT_EQ(Objects({1, 2}), q->Query(0, InLeafZeroLookingUp(), &status));
    EXPECT_EQ(0u, status);
    // Without object bounds every object, wherever the camera looks.
    OcclusionDataDesc desc = OneTileTwoCellsFixture();
    desc.objectBounds.clear();
    auto unbounded = LoadQuery(desc);
    EXPECT_EQ(Objects({0, 1, 2}), unbounded->Query(0, AxisView(3.9f, 1.5f, 1.5f, 0, true)));
}

TEST(VisibilityQuery, NothingRequestedIsStatusThree)
{
    auto q = LoadQuery(OneTileTwoCellsFixture());
    const OcclusionView view = InLeafZeroLookingUp();
    EXPECT_EQ(3u, q->query->QueryVisibility(1, nullptr, view));
    int32_t items[4] = {7, 7, 7, 7};
    VisibleIndexList empty;
    empty.Init(items, 0);
    EXPECT_EQ(3u, q->query->QueryVisibility(2, &empty, view));
    EXPECT_EQ(3u, q->query->GetStatus());
    EXPECT_EQ(7, items[0]);
}

TEST(VisibilityQuery, ModeOneListsTheCellsRowInTheFrustumAndLeavesAGrid)
{
    auto q = LoadQuery(OneTileTwoCellsFixture());
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    InitOcclusionBuffer(raw.data());
    q->query->SetOcclusionBuffer(raw.data());
    uint32_t status = 99;
    // Row {0, 1}: object 0 is behind the camera, object 2 not in the row.
    EXPECT_EQ(Objects({1}), q->Query(1, InLeafZeroLookingUp(), &status));
    EXPECT_EQ(0u, status);
    const uint8_t* view = q->query->GetOcclusionBuffer();
    EXPECT_EQ(1, view[kOcclusionBufferGridFlag]);
    EXPECT_EQ(0, view[kOcclusionBufferDepthFlag]);
    // Plain rows carry no grid: the grid test passes what the camera sees.
    EXPECT_EQ(0, GridBody(view).nx);
    // Not even when the tile says its rows have one (their trailer is not read).
    OcclusionDataDesc gridded = OneTileTwoCellsFixture();
    gridded.tiles[0].flags |= 16;
    auto plainGrid = LoadQuery(gridded);
    InitOcclusionBuffer(raw.data());
    plainGrid->query->SetOcclusionBuffer(raw.data());
    EXPECT_EQ(Objects({1}), plainGrid->Query(1, InLeafZeroLookingUp()));
    EXPECT_EQ(0, GridBody(plainGrid->query->GetOcclusionBuffer()).nx);
    const float ahead[3] = {6, 1, 1}, aheadMax[3] = {7, 2, 2};
    EXPECT_TRUE(IsAABBVisibleInOcclusionBuffer(raw.data(), ahead, aheadMax));

    // Outside every cell: status 5 and the frustum-culled list of all objects.
    EXPECT_EQ(Objects({0, 1, 2}), q->Query(1, AxisView(-1.0f, 1.5f, 1.5f, 0), &status));
    EXPECT_EQ(5u, status);
}

TEST(VisibilityQuery, RowLimitsTheTraversalsAndFallsBackWithoutCells)
{
    auto q = LoadQuery(TwoTilesWithRows());
    uint32_t open = 1;
    const uint32_t* states = &open;
    q->query->SetPortalStates(states);
    EXPECT_EQ(Objects({0, 1, 3}), Sorted(q->Query(2, InFrontOfTheWall())));
    EXPECT_EQ(Objects({0, 3}), Sorted(q->Query(3, InFrontOfTheWall())));
    EXPECT_EQ(Objects({0, 3}), Sorted(q->Query(5, InFrontOfTheWall())));
    // Mode 6 is mode 2: the rays do not run.
    EXPECT_EQ(q->Query(2, InFrontOfTheWall()), q->Query(6, InFrontOfTheWall()));

    // A tile without cell records (its leaves name cells): the row is found, the portal walk
    // answers 3 and the list is every frustum-visible object, the row not applied.
    OcclusionDataDesc noRecords = OneTileTwoCellsFixture();
    noRecords.tiles[0].cellCount = 2;
    noRecords.tiles[0].leafCells = {0, 2};
    auto one = LoadQuery(noRecords);
    ASSERT_NE(one->query, nullptr);
    uint32_t status = 99;
    EXPECT_EQ(Objects({1, 2}), one->Query(3, InLeafZeroLookingUp(), &status));
    EXPECT_EQ(3u, status);
}

TEST(VisibilityQuery, ModeTwoWithABufferAndNoListFillsTheDepthRaster)
{
    auto q = LoadQuery(TwoTilesFourCellsFixture());
    std::vector<uint8_t> raw(kOcclusionBufferSize + 16);
    InitOcclusionBuffer(raw.data() + 5);
    q->query->SetOcclusionBuffer(raw.data() + 5);
    EXPECT_EQ(0u, q->query->QueryVisibility(2, nullptr, InFrontOfTheWall()));
    const uint8_t* view = q->query->GetOcclusionBuffer();
    ASSERT_EQ(1, view[kOcclusionBufferDepthFlag]);
    EXPECT_EQ(0, view[kOcclusionBufferGridFlag]);
    // The walk cleared the raster and wrote the depths it saw: no pixel is left at 0xFFFF.
    const OcclusionDepthBody& body = DepthBody(view);
    EXPECT_EQ(0, std::count(body.keys, body.keys + kOcclusionRasterPixels, uint16_t(0xFFFF)));
    EXPECT_NE(0, body.keys[OcclusionRasterIndex(64, 64)]);
}

TEST(VisibilityQuery, RestoresTheCallersExceptionMasksAndAllocatesNothing)
{
    auto q = LoadQuery(TwoTilesWithRows());
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    const uint32_t before = _mm_getcsr();
    struct Restore
    {
        uint32_t csr;
        ~Restore() { _mm_setcsr(csr); }
    } restore{before};
    // The views first: with the masks cleared, even an inexact division of the test traps.
    const OcclusionView views[] = {InFrontOfTheWall(), AxisView(-5, 1, 5, 1), AxisView(7, 1, 5, 1, true)};
    // Every exception unmasked: a query that relied on the caller's masks would trap.
    _mm_setcsr(before & ~0x1F80u);
    const uint32_t caller = _mm_getcsr();
    std::vector<int32_t> items(8);
    for (bool scalar : {false, true})
    {
        BuildSwitch build(scalar);
        for (uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u})
            for (bool withList : {false, true})
                for (bool withBuffer : {false, true})
                {
                    // The scalar build leaves the control register alone: keep its masks set.
                    if (scalar)
                        _mm_setcsr(before);
                    const uint32_t expected = _mm_getcsr();
                    VisibleIndexList list;
                    list.Init(items.data(), 4);
                    InitOcclusionBuffer(raw.data());
                    q->query->SetOcclusionBuffer(withBuffer ? raw.data() : nullptr);
                    for (const OcclusionView& view : views)
                    {
                        AllocationCounter counting;
                        q->query->QueryVisibility(mode, withList ? &list : nullptr, view);
                        EXPECT_EQ(0, counting.GetCount()) << mode;
                        EXPECT_EQ(expected, _mm_getcsr()) << mode << withList << withBuffer;
                        EXPECT_EQ(q->query->ArenaCursor(), q->query->ArenaFloor());
                    }
                    if (!scalar)
                    {
                        EXPECT_EQ(caller, expected);
                        EXPECT_EQ(caller & 0x1F80u, q->query->GetSavedFloatingPointMasks());
                    }
                }
    }
}

TEST(VisibilityQuery, BothBuildsGiveTheSameLists)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> inside(0.5f, 9.5f);
    const OcclusionDataDesc fixtures[] = {OneTileTwoCellsFixture(), TwoTilesWithRows(), PortalCorridorFixture()};
    for (const OcclusionDataDesc& desc : fixtures)
    {
        auto q = LoadQuery(desc);
        ASSERT_NE(q->query, nullptr);
        uint32_t open = 1;
        const uint32_t* states = &open;
        q->query->SetPortalStates(states);
        for (int i = 0; i < 40; ++i)
        {
            const OcclusionView view = AxisView(inside(random), inside(random) / 10.0f, inside(random) / 10.0f, i % 3,
                                                (i & 4) != 0);
            for (uint32_t mode : {0u, 1u, 2u, 3u, 4u})
            {
                Objects vector, scalar;
                uint32_t vectorStatus, scalarStatus;
                {
                    BuildSwitch build(false);
                    vector = Sorted(q->Query(mode, view, &vectorStatus));
                }
                {
                    BuildSwitch build(true);
                    scalar = Sorted(q->Query(mode, view, &scalarStatus));
                }
                EXPECT_EQ(vectorStatus, scalarStatus);
                EXPECT_EQ(vector, scalar) << "mode " << mode << " view " << i;
            }
        }
    }
}

// ---------------------------------------------------------------- rows

namespace
{
enum { kRowObjects = 40, kRowLeaves = 10 };

// One tile of ten cells along x (explicit planes at 1 ... 9), one row per leaf, 40 objects
// without bounds (lists are the rows themselves); rows from the generator.
OcclusionDataDesc RowsFixture(const std::vector<uint32_t>& rowWords, bool compressed, bool base, uint32_t groupShift)
{
    OcclusionDataDesc d;
    d.boundsMax[0] = 10;
    d.tileTree.codes = {3};
    OcclusionTileDesc t;
    t.boundsMax[0] = 10;
    t.flags = 9 | (compressed ? 4 : 0);
    t.compressRows = compressed;
    t.rowBase = base;
    t.rowGroupShift = groupShift;
    t.rowRunUnit = 3;
    // A chain: split k (at x = k + 1) has the leaf of cell k below it and split k + 1 above.
    for (int k = 0; k < kRowLeaves - 1; ++k)
    {
        if (k > 0)
        {
            t.cellTree.codes.push_back(3);
            t.splitPlanes.push_back(0.0f);
        }
        t.cellTree.codes.push_back(0);
        t.splitPlanes.push_back(-float(k + 1));
    }
    t.cellTree.codes.push_back(3);
    t.cellTree.codes.push_back(3);
    t.splitPlanes.push_back(0.0f);
    t.splitPlanes.push_back(0.0f);
    t.rowCount = kRowLeaves;
    t.columnCount = kRowObjects;
    t.rowWords = rowWords;
    for (int leaf = 0; leaf < kRowLeaves; ++leaf)
        t.leafRows.push_back(leaf);
    d.tiles.push_back(t);
    d.objectCount = kRowObjects;
    for (uint32_t o = 0; o < kRowObjects; ++o)
        d.objectUserIndices.push_back(o);
    return d;
}

std::vector<uint32_t> RandomRows(std::mt19937& random, bool sparse)
{
    std::vector<uint32_t> words(kRowLeaves * 2);
    for (uint32_t& w : words)
        w = sparse ? (random() & random() & random()) : random();
    for (int r = 0; r < kRowLeaves; ++r)
        words[2 * r + 1] &= 0xFF; // columns 32 ... 39 only
    // A long run of ones in one row.
    words[4] = ~0u;
    return words;
}

Objects RowObjects(const std::vector<uint32_t>& words, int row)
{
    Objects out;
    for (int j = 0; j < kRowObjects; ++j)
        if ((words[2 * row + j / 32] >> (j % 32)) & 1)
            out.push_back(j);
    return out;
}

// The compressed row storage of the fixture's tile: its stream word count and checkpoint width.
struct RowStorage
{
    explicit RowStorage(QueryOverData& q)
    {
        OcclusionTile tile{nullptr};
        EXPECT_TRUE(q.query->GetTile(0, tile));
        words = const_cast<uint32_t*>(tile.Table(OcclusionLayout::kTileRows));
        streamWords = words[1];
        width = uint32_t(FloorLog2DeBruijn(streamWords)) + 1;
    }
    uint32_t* words;
    uint32_t streamWords, width;
};

// The leaf holding cell k; a camera in it.
OcclusionView InCell(int k) { return AxisView(float(k) + 0.5f, 0.5f, 0.5f, 0); }
}

TEST(VisibilityRows, PlainAndCompressedRowsGiveTheSameObjects)
{
    std::mt19937 random(5);
    for (bool sparse : {false, true})
    {
        const std::vector<uint32_t> rows = RandomRows(random, sparse);
        auto plain = LoadQuery(RowsFixture(rows, false, false, 2));
        ASSERT_NE(plain->query, nullptr);
        // Groups of four rows: rows 0, 4, 8 stand alone, rows 3 and 7 combine four.
        for (bool base : {false, true})
            for (uint32_t shift : {0u, 2u, 5u})
            {
                auto compressed = LoadQuery(RowsFixture(rows, true, base, shift));
                ASSERT_NE(compressed->query, nullptr);
                for (int k = 0; k < kRowLeaves; ++k)
                {
                    // The second query of the leaf finds it in the cache.
                    for (int repeat = 0; repeat < 2; ++repeat)
                    {
                        const uint32_t mode = 1;
                        uint32_t status = 99;
                        EXPECT_EQ(RowObjects(rows, k), compressed->Query(mode, InCell(k), &status))
                            << "cell " << k << " base " << base << " shift " << shift;
                        EXPECT_EQ(0u, status);
                    }
                    EXPECT_EQ(RowObjects(rows, k), plain->Query(1, InCell(k)));
                }
            }
    }
}

TEST(VisibilityRows, AnEmptyBaseRowEmptiesEveryRow)
{
    const std::vector<uint32_t> rows(kRowLeaves * 2, 0);
    const OcclusionDataDesc desc = RowsFixture(rows, true, true, 2);
    // The group streams take no bytes: only the base row's own stream is stored.
    const std::vector<uint32_t> stored = CompressOcclusionRows(rows, kRowLeaves, kRowObjects, 2, 3, true,
                                                               desc.tiles[0].trailer);
    auto q = LoadQuery(desc);
    for (int k = 0; k < kRowLeaves; ++k)
    {
        uint32_t status = 99;
        EXPECT_EQ(Objects(), q->Query(1, InCell(k), &status));
        EXPECT_EQ(0u, status);
    }
    ASSERT_GE(stored.size(), 2u);
    // Base stream: 64 zero bits as one run of 21 units of 3 and a literal: one word.
    EXPECT_EQ(1u, stored[1]);
}

TEST(VisibilityRows, AStreamEndingInsideARowIsStatusOne)
{
    std::mt19937 random(9);
    const std::vector<uint32_t> rows = RandomRows(random, false);
    OcclusionDataDesc desc = RowsFixture(rows, true, false, 0);
    std::vector<uint8_t> bytes = WriteOcclusionData(desc);
    auto good = std::make_unique<QueryOverData>(bytes);
    ASSERT_EQ(RowObjects(rows, 9), good->Query(1, InCell(9)));
    // Cut the last group's stream short: its checkpoint moved up to the end of the streams.
    const RowStorage rs(*good);
    uint32_t* storage = rs.words;
    const uint32_t b = rs.streamWords, width = rs.width;
    const uint32_t last = ReadPackedEntry(storage + 2, PackedTableWords(kRowLeaves, width), 9, width);
    ASSERT_LT(last + 1, b) << b;
    // Entry 9 := b - 1: the stream of the last row is one word long.
    for (uint32_t bit = 0; bit < width; ++bit)
    {
        const uint32_t at = 9 * width + bit;
        const uint32_t mask = 1u << (at & 31);
        storage[2 + at / 32] = (((b - 1) >> bit) & 1) != 0 ? storage[2 + at / 32] | mask : storage[2 + at / 32] & ~mask;
    }
    // (A query of another mode first: the cache still holds row 9.)
    good->Query(0, InCell(9));
    uint32_t status = 99;
    const Objects fallback = good->Query(1, InCell(9), &status);
    EXPECT_EQ(1u, status);
    EXPECT_EQ(size_t(kRowObjects), fallback.size());
    // The other rows still decode.
    EXPECT_EQ(RowObjects(rows, 3), good->Query(1, InCell(3), &status));
    EXPECT_EQ(0u, status);
}

TEST(VisibilityRows, ASecondPVSOnlyQueryFromTheSameLeafDecodesNothing)
{
    std::mt19937 random(3);
    const std::vector<uint32_t> rows = RandomRows(random, false);
    auto q = LoadQuery(RowsFixture(rows, true, false, 2));
    EXPECT_EQ(RowObjects(rows, 6), q->Query(1, InCell(6)));
    // Wipe the streams: only the cache still knows row 6.
    const RowStorage rs(*q);
    const uint32_t checkpointWords = PackedTableWords((kRowLeaves + 3) / 4, rs.width);
    std::fill(rs.words + 2 + checkpointWords, rs.words + 2 + checkpointWords + rs.streamWords, 0u);
    EXPECT_EQ(RowObjects(rows, 6), q->Query(1, InCell(6)));
    EXPECT_LT(q->query->ArenaLimit(), q->query->ArenaEnd());
    // Another mode drops the cache; the row then decodes from the wiped streams.
    q->Query(0, InCell(6));
    EXPECT_EQ(q->query->ArenaLimit(), q->query->ArenaEnd());
    EXPECT_NE(RowObjects(rows, 6), q->Query(1, InCell(6)));
}
}  // namespace VisibilityQueryTests

namespace VisibilityQueryTestsWideRows
{
// A tile of 40 rows of `columns` columns, compressed in groups of 8, from the given words.
OcclusionDataDesc WideRows(const std::vector<uint32_t>& rowWords, uint32_t columns, bool base, uint32_t runUnit)
{
    OcclusionDataDesc d = OneTileTwoCellsFixture();
    d.objectCount = columns;
    d.objectBounds.clear();
    d.objectUserIndices.assign(columns, 0);
    OcclusionTileDesc& t = d.tiles[0];
    t.flags = 9 | 4;
    t.compressRows = true;
    t.rowBase = base;
    t.rowGroupShift = 3;
    t.rowRunUnit = runUnit;
    t.rowCount = 40;
    t.columnCount = columns;
    t.leafRows = {0, 7};
    t.rowWords = rowWords;
    return d;
}

// Every way of decoding compressed rows (on a machine without a way's instructions it is the
// portable steps).
const RowDecodePath kRowPaths[] = {RowDecodePath::kPortable, RowDecodePath::kBitInstructions,
                                   RowDecodePath::kWideInstructions};

const char* PathName(RowDecodePath path)
{
    return path == RowDecodePath::kPortable          ? " portable"
           : path == RowDecodePath::kBitInstructions ? " bit instructions"
                                                     : " wide instructions";
}

// Every row of the tile made from rowWords decodes to its words by either path.
void ExpectRowsDecodeToTheirWords(const std::vector<uint32_t>& rowWords, uint32_t columns, bool base, uint32_t runUnit,
                                  const std::string& label)
{
    const uint32_t words = (columns + 31) / 32;
    auto q = LoadQuery(WideRows(rowWords, columns, base, runUnit));
    ASSERT_NE(q->query, nullptr) << label;
    OcclusionTile tile{nullptr};
    ASSERT_TRUE(q->query->GetTile(0, tile));
    for (RowDecodePath path : kRowPaths)
        for (uint32_t r = 0; r < 40; ++r)
        {
            uint8_t* mark = q->query->ArenaCursor();
            bool cache = false;
            const uint32_t* bits = DecodeVisibilityRow(*q->query, tile, r, nullptr, cache, path);
            ASSERT_NE(bits, nullptr) << label << " row " << r << PathName(path);
            EXPECT_TRUE(std::equal(bits, bits + words, rowWords.begin() + long(r) * words))
                << label << " base " << base << " unit " << runUnit << " row " << r << PathName(path);
            q->query->ArenaRestore(mark);
        }
}
}

TEST(VisibilityRows, WideCompressedRowsDecodeToTheirPlainWordsAtEveryRowOfAGroup)
{
    // Rows of many words: literals and runs across ring and word boundaries, base rows whose
    // words hold from none to all 32 columns, and a last word cut short. Kind 3 is stretches of
    // visible objects, each row clearing a few short spans inside them, so that the base row is
    // a few long runs and short literal edges, its commands far fewer than its words, and one
    // patch of 200 speckled columns, stretches of literals at any bit of a word.
    std::mt19937 random(17);
    for (uint32_t columns : {33u, 250u, 1000u, 6001u})
        for (int kind = 0; kind < 4; ++kind)
        {
            const uint32_t words = (columns + 31) / 32;
            std::vector<uint32_t> rowWords(size_t(40) * words, 0);
            std::vector<uint8_t> stretches(columns, 0);
            for (uint32_t c = uint32_t(random() % 200); c < columns; c += 40 + uint32_t(random() % 300))
                for (uint32_t end = c + 100 + uint32_t(random() % 500); c < end && c < columns; ++c)
                    stretches[c] = 1;
            for (uint32_t c = uint32_t(random() % columns), n = 200; n != 0 && c < columns; ++c, --n)
                stretches[c] = uint8_t(random() & 1);
            for (uint32_t r = 0; kind == 3 && r < 40; ++r)
            {
                std::vector<uint8_t> bits = stretches;
                for (int span = 0; span < 3; ++span)
                    for (uint32_t c = uint32_t(random() % columns), n = 1 + uint32_t(random() % 20); n != 0 && c < columns; ++c, --n)
                        bits[c] = 0;
                for (uint32_t c = 0; c < columns; ++c)
                    rowWords[size_t(r) * words + c / 32] |= uint32_t(bits[c]) << (c % 32);
            }
            for (uint32_t r = 0; kind != 3 && r < 40; ++r)
                for (uint32_t w = 0; w < words; ++w)
                {
                    uint32_t v = kind == 0 ? uint32_t(random()) : kind == 1 ? uint32_t(random() & random() & random()) : 0u;
                    if (kind == 2)
                        v = w % 5 == 0 ? ~0u : w % 5 == 1 ? 0x0000FFFFu : w % 5 == 2 ? uint32_t(random()) : 0u;
                    if (w + 1 == words && (columns & 31) != 0)
                        v &= (1u << (columns & 31)) - 1;
                    rowWords[size_t(r) * words + w] = v;
                }
            for (bool base : {false, true})
                for (uint32_t runUnit : {1u, 8u})
                    VisibilityQueryTestsWideRows::ExpectRowsDecodeToTheirWords(
                        rowWords, columns, base, runUnit, std::to_string(columns) + " kind " + std::to_string(kind));
        }
}

namespace VisibilityQueryTestsWideRows
{
// Stretches of ones over columns, whole run units of 64 to 496 columns each and as long apart,
// from a random start.
std::vector<std::pair<uint32_t, uint32_t>> LongStretches(std::mt19937& random, uint32_t columns)
{
    std::vector<std::pair<uint32_t, uint32_t>> stretches;
    uint32_t c = 0;
    for (bool ones = random() % 2 == 0; c < columns; ones = !ones)
    {
        const uint32_t length = 8 * (8 + uint32_t(random() % 55));
        if (ones)
            stretches.push_back({c, c + length < columns ? c + length : columns});
        c += length;
    }
    return stretches;
}

// A row that sees all of each stretch, none of it, or random columns in it.
void SeeStretches(std::mt19937& random, const std::vector<std::pair<uint32_t, uint32_t>>& stretches, uint32_t* row)
{
    for (const auto& s : stretches)
    {
        const uint32_t kind = uint32_t(random() % 3);
        for (uint32_t k = s.first; k < s.second; ++k)
            if (kind == 0 || (kind == 2 && (random() & 1) != 0))
                row[k / 32] |= 1u << (k % 32);
    }
}
}

TEST(VisibilityRows, BaseRowsOfLongRunsOnlyDecodeToTheirPlainWords)
{
    // Base rows of nothing but long stretches (whole run units of 64 to 496 columns), so that
    // the base row is read from its commands and long series of run commands come in a row:
    // every row sees all of a stretch, none of it, or random columns in it, and the last
    // stretch runs to the last column or ends just before it.
    std::mt19937 random(31);
    for (uint32_t columns : {4096u, 4100u, 6001u})
        for (uint32_t runUnit : {4u, 8u})
            for (bool toTheEnd : {false, true})
            {
                const uint32_t words = (columns + 31) / 32;
                std::vector<std::pair<uint32_t, uint32_t>> stretches =
                    VisibilityQueryTestsWideRows::LongStretches(random, columns);
                if (toTheEnd)
                    stretches.push_back({columns - 40, columns});
                std::vector<uint32_t> rowWords(size_t(40) * words, 0);
                for (uint32_t r = 0; r < 40; ++r)
                    VisibilityQueryTestsWideRows::SeeStretches(random, stretches, &rowWords[size_t(r) * words]);
                VisibilityQueryTestsWideRows::ExpectRowsDecodeToTheirWords(
                    rowWords, columns, true, runUnit, std::to_string(columns) + (toTheEnd ? " to the end" : ""));
            }
}

TEST(VisibilityRows, BaseRowsOfWholeWordRunsDecodeToTheirPlainWords)
{
    // Base rows of stretches of whole words on word boundaries (three words of every eight), so
    // that the combined bits go out a word at a time, and one stretch of 40 columns that ends
    // inside a word, after which they are taken from inside a combined word. Each row sees all,
    // none or random columns of every stretch.
    std::mt19937 random(41);
    for (uint32_t columns : {4096u, 6001u})
        for (uint32_t runUnit : {4u, 8u})
            for (uint32_t odd : {0u, 1000u, 3000u})
            {
                const uint32_t words = (columns + 31) / 32;
                std::vector<std::pair<uint32_t, uint32_t>> stretches;
                for (uint32_t w = 0; 32 * w < columns; w += 8)
                {
                    const uint32_t start = 32 * w, stop = 32 * (w + 3) < columns ? 32 * (w + 3) : columns;
                    if (odd != 0 && start <= odd && odd < start + 256)
                        stretches.push_back({start + 136, start + 176});
                    stretches.push_back({start, stop});
                }
                std::vector<uint32_t> rowWords(size_t(40) * words, 0);
                for (uint32_t r = 0; r < 40; ++r)
                    VisibilityQueryTestsWideRows::SeeStretches(random, stretches, &rowWords[size_t(r) * words]);
                VisibilityQueryTestsWideRows::ExpectRowsDecodeToTheirWords(
                    rowWords, columns, true, runUnit, std::to_string(columns) + " odd stretch at " + std::to_string(odd));
            }
}

TEST(VisibilityRows, BaseRowsOfLongRunsAndALiteralPatchDecodeToTheirPlainWords)
{
    // Base rows of long stretches and one patch of 40 to 120 speckled columns (no 8 alike in a
    // row), still read from their commands: stretches of eight literals at any column, whose
    // last literal's high bits count. Each row sees all, none or random columns of a stretch
    // and random columns of the patch.
    std::mt19937 random(37);
    for (uint32_t columns : {4096u, 6001u})
        for (int trial = 0; trial < 6; ++trial)
        {
            const uint32_t words = (columns + 31) / 32;
            const std::vector<std::pair<uint32_t, uint32_t>> stretches =
                VisibilityQueryTestsWideRows::LongStretches(random, columns);
            // The patch replaces what the stretches had there.
            const uint32_t patch = 1 + uint32_t(random() % (columns - 200)), patchLength = 40 + uint32_t(random() % 81);
            std::vector<uint8_t> speckle(patchLength, 0);
            for (uint32_t k = 0; k < patchLength; ++k)
                speckle[k] = k % 4 != 3 && random() % 4 != 0 ? 1 : 0;
            std::vector<uint32_t> rowWords(size_t(40) * words, 0);
            for (uint32_t r = 0; r < 40; ++r)
            {
                VisibilityQueryTestsWideRows::SeeStretches(random, stretches, &rowWords[size_t(r) * words]);
                for (uint32_t k = 0; k < patchLength; ++k)
                {
                    uint32_t& word = rowWords[size_t(r) * words + (patch + k) / 32];
                    const uint32_t bit = 1u << ((patch + k) % 32);
                    word = speckle[k] != 0 && random() % 3 != 0 ? word | bit : word & ~bit;
                }
            }
            VisibilityQueryTestsWideRows::ExpectRowsDecodeToTheirWords(
                rowWords, columns, true, 8, std::to_string(columns) + " trial " + std::to_string(trial));
        }
}

namespace VisibilityQueryTestsCommandStreams
{
// The row coding spelled out command by command over an unbounded queue of bits: commands are
// read only while a wanted word is not covered yet, and a row's leftover bits are dropped.
struct ReferenceRows
{
    ReferenceRows(const std::vector<uint8_t>& b, size_t from, size_t to, uint32_t u) : bytes(b), at(from), end(to), unit(u) {}
    const std::vector<uint8_t>& bytes;
    size_t at, end;
    uint32_t unit;
    std::vector<uint8_t> queue;
    bool failed = false;

    uint32_t Word()
    {
        while (queue.size() < 32)
        {
            if (at >= end)
            {
                failed = true;
                return 0;
            }
            const uint32_t command = bytes[at++];
            if ((command & 0x80) == 0)
                for (uint32_t b = 0; b < 7; ++b)
                    queue.push_back(uint8_t((command >> b) & 1));
            else
                queue.insert(queue.end(), size_t(command & 0x3F) * unit, uint8_t((command >> 6) & 1));
        }
        uint32_t w = 0;
        for (uint32_t b = 0; b < 32; ++b)
            w |= uint32_t(queue[b]) << b;
        queue.erase(queue.begin(), queue.begin() + 32);
        return w;
    }
    // The next row: plain words, or with a base row one decoded bit per set base bit.
    std::vector<uint32_t> Row(uint32_t words, uint32_t columns, const std::vector<uint32_t>* base)
    {
        std::vector<uint32_t> row(words, 0);
        uint32_t held = 0, left = 0;
        for (uint32_t c = 0; c < words * 32; ++c)
        {
            if (base == nullptr)
            {
                if (c % 32 == 0)
                    row[c / 32] = Word();
                continue;
            }
            if (((*base)[c / 32] >> (c % 32) & 1) == 0)
                continue;
            if (left == 0)
            {
                held = Word();
                left = 32;
            }
            row[c / 32] |= (held & 1) << (c % 32);
            held >>= 1;
            --left;
        }
        if (columns % 32 != 0)
            row.back() &= (1u << (columns % 32)) - 1;
        queue.clear();
        return row;
    }
};
}

namespace VisibilityQueryTestsCommandStreams
{
// Tiles of 12 rows in groups of 4 (3 group streams, after the base row's when there is one)
// over the given command bytes, stream i starting at word starts[i]: every row decodes as
// ReferenceRows spells it out, or fails where it does.
void ExpectRowsAsSpelledOut(const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& starts, uint32_t columns,
                            bool base, uint32_t unit, int trial)
{
    const uint32_t rows = 12, shift = 2, groups = 3;
    const uint32_t words = (columns + 31) / 32;
    // The base stream comes first; group i's stream starts at checkpoint i.
    std::vector<uint32_t> streamWords((bytes.size() + 3) / 4, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        streamWords[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
    const uint32_t b = uint32_t(streamWords.size());
    uint32_t width = 0;
    for (uint32_t v = b; v != 0; v >>= 1)
        ++width;
    std::vector<int32_t> checkpoints(starts.begin() + (base ? 1 : 0), starts.end());
    std::vector<uint32_t> storage = {(base ? 1u : 0u) | unit << 16 | shift << 24, b};
    if (width != 0)
    {
        const std::vector<uint32_t> packed = PackOcclusionEntries(checkpoints, width);
        storage.insert(storage.end(), packed.begin(), packed.end());
    }
    storage.insert(storage.end(), streamWords.begin(), streamWords.end());
    storage.resize(storage.size() + 7, 0);

    OcclusionDataDesc d = VisibilityQueryTestsWideRows::WideRows({}, columns, false, 1);
    OcclusionTileDesc& t = d.tiles[0];
    t.compressRows = false; // the storage above is written as it is
    t.rowCount = rows;
    t.rowWords = storage;
    auto q = LoadQuery(d);
    ASSERT_NE(q->query, nullptr) << trial;
    OcclusionTile tile{nullptr};
    ASSERT_TRUE(q->query->GetTile(0, tile));

    std::vector<uint32_t> baseRow;
    bool baseFailed = false;
    if (base)
    {
        VisibilityQueryTestsCommandStreams::ReferenceRows reader(bytes, 0, size_t(starts[1]) * 4, unit);
        baseRow = reader.Row(words, columns, nullptr);
        baseFailed = reader.failed;
    }
    for (uint32_t r = 0; r < rows; ++r)
    {
        const uint32_t group = r >> shift;
        VisibilityQueryTestsCommandStreams::ReferenceRows reader(
            bytes, size_t(checkpoints[group]) * 4,
            group + 1 < groups ? size_t(checkpoints[group + 1]) * 4 : size_t(b) * 4, unit);
        std::vector<uint32_t> expected(words, 0);
        bool failed = baseFailed;
        for (uint32_t k = 0; !failed && k <= (r & ((1u << shift) - 1)); ++k)
        {
            const std::vector<uint32_t> row = reader.Row(words, columns, base ? &baseRow : nullptr);
            failed = reader.failed;
            for (uint32_t w = 0; w < words; ++w)
                expected[w] ^= row[w];
        }
        for (RowDecodePath path : VisibilityQueryTestsWideRows::kRowPaths)
        {
            uint8_t* mark = q->query->ArenaCursor();
            bool cache = false;
            const uint32_t* bits = DecodeVisibilityRow(*q->query, tile, r, nullptr, cache, path);
            const char* name = VisibilityQueryTestsWideRows::PathName(path);
            if (failed)
                EXPECT_EQ(nullptr, bits) << "trial " << trial << " row " << r << name;
            else
            {
                ASSERT_NE(nullptr, bits) << "trial " << trial << " row " << r << name;
                EXPECT_TRUE(std::equal(bits, bits + words, expected.begin()))
                    << "trial " << trial << " row " << r << " columns " << columns << " unit " << unit << name;
            }
            q->query->SetStatus(0);
            q->query->ArenaRestore(mark);
        }
    }
}
}

TEST(VisibilityRows, CommandStreamsDecodeAsTheirCommandsSpellOut)
{
    // Streams of any commands, not only those an encoder writes: runs that cross word, row and
    // ring boundaries or outlast their row, literals that overshoot it, streams that end early.
    std::mt19937 random(23);
    const uint32_t groups = 3;
    for (int trial = 0; trial < 60; ++trial)
    {
        const uint32_t columns = 1 + random() % 700;
        const bool base = trial % 2 == 1;
        const uint32_t unit = 1 + random() % (trial % 3 == 0 ? 3 : 40);
        const uint32_t runShare = random() % 5; // of 8 commands
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> starts;
        for (uint32_t stream = 0; stream < groups + (base ? 1 : 0); ++stream)
        {
            starts.push_back(uint32_t(bytes.size() / 4));
            const size_t length = 4 * (random() % (trial % 10 == 9 ? 8 : 400));
            for (size_t i = 0; i < length; ++i)
                bytes.push_back(random() % 8 < runShare ? uint8_t(0x80 | (random() & 0x7F)) : uint8_t(random() & 0x7F));
        }
        VisibilityQueryTestsCommandStreams::ExpectRowsAsSpelledOut(bytes, starts, columns, base, unit, trial);
    }
}

TEST(VisibilityRows, GroupsOfFewCommandsForTheirBitsDecodeAsTheirCommandsSpellOut)
{
    // Base rows mostly of long runs of ones, so that groups of few commands for their bits have
    // their rows after the first exclusive-ored as they are read; those commands are runs of both
    // kinds, half of them after two literals, so that rows end at every place of such a group,
    // and some streams end early.
    std::mt19937 random(29);
    for (int trial = 0; trial < 200; ++trial)
    {
        const uint32_t columns = 200 + random() % 2800;
        const uint32_t unit = 1 + random() % 12;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> starts = {0};
        for (uint32_t bits = 0; bits < columns + 64;)
        {
            const uint32_t length = 1 + random() % 63;
            const bool literal = random() % 5 == 0;
            bytes.push_back(literal ? uint8_t(random() & 0x7F) : uint8_t(0xC0 | length));
            bits += literal ? 7 : length * unit;
        }
        bytes.resize((bytes.size() + 3) & ~size_t(3), 0x7F);
        for (uint32_t stream = 0; stream < 3; ++stream)
        {
            // Runs, each after two literals half the time.
            starts.push_back(uint32_t(bytes.size() / 4));
            const size_t length = 4 * (random() % 24);
            while (bytes.size() < size_t(starts.back()) * 4 + length)
            {
                if (random() % 2 == 0)
                    for (int k = 0; k < 2; ++k)
                        bytes.push_back(uint8_t(random() & 0x7F));
                bytes.push_back(uint8_t(0x80 | (random() & 0x7F)));
            }
            bytes.resize(size_t(starts.back()) * 4 + length);
        }
        VisibilityQueryTestsCommandStreams::ExpectRowsAsSpelledOut(bytes, starts, columns, true, unit, trial);
    }
}

TEST(VisibilityRows, DamagedRowStorageDecodesAlikeByEveryPath)
{
    // Every word of a compressed tile's row storage (its head, checkpoints, streams and trailer)
    // replaced in turn by a few values: each row decodes by the bit instructions to what the
    // portable steps decode it to, the same words or nothing (the sanitizer build checks that
    // neither reads or writes outside).
    std::mt19937 random(41);
    const uint32_t values[] = {0u, ~0u, 0x80808080u, 0x7F7F7F7Fu, 0xC1C1C1C1u};
    for (uint32_t columns : {70u, 700u})
        for (bool base : {false, true})
            for (uint32_t runUnit : {1u, 8u})
            {
                // Stretches of visible objects with a few columns cleared in each row.
                const uint32_t words = (columns + 31) / 32;
                std::vector<uint32_t> rowWords(size_t(40) * words, 0);
                std::vector<uint8_t> stretches(columns, 0);
                for (uint32_t c = uint32_t(random() % 60); c < columns; c += 30 + uint32_t(random() % 120))
                    for (uint32_t end = c + 20 + uint32_t(random() % 150); c < end && c < columns; ++c)
                        stretches[c] = 1;
                for (uint32_t r = 0; r < 40; ++r)
                    for (uint32_t c = 0; c < columns; ++c)
                        if (stretches[c] != 0 && random() % 9 != 0)
                            rowWords[size_t(r) * words + c / 32] |= 1u << (c % 32);
                auto q = LoadQuery(VisibilityQueryTestsWideRows::WideRows(rowWords, columns, base, runUnit));
                ASSERT_NE(q->query, nullptr);
                OcclusionTile tile{nullptr};
                ASSERT_TRUE(q->query->GetTile(0, tile));
                uint32_t* storage = const_cast<uint32_t*>(tile.Table(OcclusionLayout::kTileRows));
                const uint32_t extent = tile.TableExtent(OcclusionLayout::kTileRows) / 4;
                ASSERT_GT(extent, 8u);
                // A decode by path: its words, or none.
                auto decode = [&](uint32_t r, RowDecodePath path, bool& decoded) {
                    uint8_t* mark = q->query->ArenaCursor();
                    bool cache = false;
                    uint32_t trailer[kVisibilityTrailerWords] = {};
                    const uint32_t* bits = DecodeVisibilityRow(*q->query, tile, r, trailer, cache, path);
                    decoded = bits != nullptr;
                    std::vector<uint32_t> out(trailer, trailer + kVisibilityTrailerWords);
                    if (decoded)
                        out.insert(out.end(), bits, bits + words);
                    q->query->SetStatus(0);
                    q->query->ArenaRestore(mark);
                    return out;
                };
                uint32_t decodedRows = 0, failedRows = 0;
                for (uint32_t w = 0; w < extent; ++w)
                    for (uint32_t v : values)
                    {
                        const uint32_t kept = storage[w];
                        storage[w] = v;
                        // Rows at the start, inside and at the end of groups of 8.
                        for (uint32_t r : {0u, 5u, 7u, 15u, 22u, 39u})
                        {
                            bool portableDecoded = false;
                            const std::vector<uint32_t> portable = decode(r, RowDecodePath::kPortable, portableDecoded);
                            for (RowDecodePath path : {RowDecodePath::kBitInstructions, RowDecodePath::kWideInstructions})
                            {
                                bool fastDecoded = false;
                                const std::vector<uint32_t> fast = decode(r, path, fastDecoded);
                                const char* name = VisibilityQueryTestsWideRows::PathName(path);
                                ASSERT_EQ(portableDecoded, fastDecoded) << "word " << w << " value " << v << " row " << r << name;
                                EXPECT_EQ(portable, fast) << "word " << w << " value " << v << " row " << r << name;
                            }
                            ++(portableDecoded ? decodedRows : failedRows);
                        }
                        storage[w] = kept;
                    }
                // The damage reaches both outcomes.
                EXPECT_GT(decodedRows, 0u);
                EXPECT_GT(failedRows, 0u);
            }
}
