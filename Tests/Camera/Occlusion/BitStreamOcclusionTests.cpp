// The bit-stream form of occlusion data through the project's own encoder: the reader, the
// matrix's quadtree, the code trees, the node records in breadth-first order, the converted
// blocks, queries over them, and streams whose counts or contents the converter refuses.
#include <gtest/gtest.h>

#include <random>

#include <sys/resource.h>

#include "Runtime/Camera/Occlusion/BitStreamOcclusion.h"
#include "Tests/Camera/Occlusion/OcclusionTestCamera.h"
#include "Tests/Camera/Occlusion/Support/BitStreamOcclusionWriter.h"

using namespace OcclusionLayout;

namespace
{
typedef std::vector<int32_t> Objects;

// Four leaves over [0, 8] x [0, 10] x [0, 1], written depth first: x <= 2, 2 < x <= 4, then
// x > 4 split at y = 5. Objects map to matrix columns through the column map.
BitStreamOcclusionDesc FourLeaves(uint32_t seed)
{
    BitStreamOcclusionDesc d;
    d.columns = 6;
    d.rows = 4;
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < d.columns * d.rows; ++i)
        d.cells.push_back(uint8_t(random() & 1));
    d.columnMap = {0, 5, -1, 2, 3, 3, 1, 4};
    d.rowMap = {0, 1, 2, -1, 3};
    for (uint32_t o = 0; o < 8; ++o)
        d.userIndices.push_back(100 + o);
    const float bounds[6] = {0, 0, 0, 8, 10, 1};
    std::copy(bounds, bounds + 6, d.bounds);
    auto split = [](uint32_t axis, float at, uint32_t first, uint32_t second) {
        BitStreamNodeDesc n;
        n.leaf = false;
        n.axis = axis;
        n.plane = -at;
        n.first = first;
        n.second = second;
        return n;
    };
    auto leaf = [](uint32_t payload) {
        BitStreamNodeDesc n;
        n.payload = payload;
        return n;
    };
    d.nodes = {split(0, 4, 1, 4), split(0, 2, 2, 3), leaf(0), leaf(1), split(1, 5, 5, 6), leaf(2), leaf(4)};
    d.extraNodes = {leaf(7)};
    return d;
}

bool Cell(const BitStreamOcclusionDesc& d, int32_t x, uint32_t y) { return d.cells[size_t(x) + size_t(y) * d.columns] != 0; }

Objects RowObjects(const BitStreamOcclusionDesc& d, uint32_t row)
{
    Objects out;
    for (size_t j = 0; j < d.columnMap.size(); ++j)
        if (d.columnMap[j] >= 0 && Cell(d, d.columnMap[j], row))
            out.push_back(int32_t(j));
    return out;
}

OcclusionData* Convert(const std::vector<uint8_t>& stream)
{
    return CreateOcclusionData(stream.data(), stream.size());
}

// The converted tile's row r as object indices.
Objects ConvertedRow(const OcclusionData& data, uint32_t r)
{
    OcclusionTile tile{nullptr};
    EXPECT_TRUE(data.GetTile(0, tile));
    const uint32_t* rows = tile.Table(kTileRows);
    const uint32_t words = (tile.GetColumnCount() + 31) / 32;
    Objects out;
    for (uint32_t j = 0; rows != nullptr && j < tile.GetColumnCount(); ++j)
        if ((rows[r * words + j / 32] >> (j % 32)) & 1)
            out.push_back(int32_t(j));
    return out;
}

// The end of a stream: bounds 0 ... 1 and a single leaf record (payload 0).
void WriteUnitBoundsAndOneLeaf(BitStreamWriter& out)
{
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        out.WriteFloat(v);
    out.Write(1, 1);
    out.Write(0, 32);
}

// A 3 x 3 stream whose top 4 x 4 block is one symbol of tree 1 (a one-leaf tree: no bits per
// symbol); trees 0 and 2 absent.
std::vector<uint8_t> ThreeByThree(uint32_t symbol)
{
    BitStreamWriter out;
    WriteBitStreamHeader(out, 8, 3, 3, 3, 1, 0, 1, 0, 0);
    out.Write(0, 5); // row map: width 0, one value 0
    out.Write(1, 1);
    out.Write(2, 5); // column map: 0, 1, 2
    for (uint32_t c = 0; c < 3; ++c)
    {
        out.Write(1, 1);
        out.Write(c, 2);
    }
    out.Write(0, 6); // no user indices
    out.Write(0, 1); // tree 0 absent
    out.Write(1, 1); // tree 1: a single leaf
    out.Write(0, 1);
    out.Write(symbol, 8);
    out.Write(0, 1); // tree 2 absent
    WriteUnitBoundsAndOneLeaf(out);
    return out.Bytes();
}
}

TEST(BitStreamOcclusion, TheReaderTakesBitsLeastSignificantFirstAndStaysInside)
{
    const uint8_t bytes[3] = {0xB5, 0x3C, 0x01};
    OcclusionBitReader reader(bytes, 3);
    EXPECT_EQ(1u, reader.Read(1));
    EXPECT_EQ(0x5Au, reader.Read(7));
    EXPECT_EQ(0x13Cu, reader.Read(12));
    EXPECT_FALSE(reader.Overrun());
    EXPECT_EQ(4u, reader.Remaining());
    EXPECT_EQ(0u, reader.Read(32));
    EXPECT_TRUE(reader.Overrun());
}

TEST(BitStreamOcclusion, ConvertedDataAnswersWithTheEncodedRowsForEveryLeaf)
{
    for (uint32_t seed : {1u, 2u, 3u})
    {
        const BitStreamOcclusionDesc desc = FourLeaves(seed);
        const std::vector<uint8_t> stream = EncodeBitStreamOcclusion(desc);
        ASSERT_TRUE(IsBitStreamOcclusionHeader(stream.data(), stream.size()));
        auto q = std::make_unique<QueryOverData>(stream);
        ASSERT_NE(q->query, nullptr);
        const OcclusionData& data = *q->data;
        EXPECT_EQ(0xD6000005u, data.TopWord(kTopFormat));
        EXPECT_FALSE(q->query->HasObjectBounds());
        EXPECT_EQ(8u, data.GetObjectCount());
        EXPECT_EQ(105u, data.GetObjectUserIndex(5));
        OcclusionTile tile{nullptr};
        ASSERT_TRUE(data.GetTile(0, tile));
        EXPECT_EQ(9u, tile.GetFlags());
        EXPECT_EQ(7u, tile.GetCellTreeNodeCount());
        EXPECT_EQ(4u, tile.GetRowCount());
        EXPECT_EQ(8u, tile.GetColumnCount());
        for (uint32_t r = 0; r < 4; ++r)
            EXPECT_EQ(RowObjects(desc, r), ConvertedRow(data, r)) << r;
        // Leaves in breadth-first order: x <= 2, 2 < x <= 4, then the two halves of x > 4.
        const float at[4][2] = {{1, 1}, {3, 1}, {6, 2}, {6, 8}};
        for (uint32_t leaf = 0; leaf < 4; ++leaf)
        {
            uint32_t status = 99;
            EXPECT_EQ(RowObjects(desc, leaf), q->Query(1, AxisView(at[leaf][0], at[leaf][1], 0.5f, 2), &status))
                << seed << " leaf " << leaf;
            EXPECT_EQ(0u, status);
        }
    }
}

TEST(BitStreamOcclusion, MatricesOfEverySizeDecodeCellForCell)
{
    std::mt19937 random(12);
    for (uint32_t columns : {1u, 2u, 3u, 5u, 8u, 17u})
        for (uint32_t rows : {1u, 3u, 4u, 9u})
            for (int density : {0, 1, 2, 3})
            {
                BitStreamOcclusionDesc d = FourLeaves(1);
                d.columns = columns;
                d.rows = rows;
                d.cells.clear();
                for (uint32_t i = 0; i < columns * rows; ++i)
                    d.cells.push_back(density == 0 ? 0 : density == 3 ? 1 : uint8_t((random() % 3) < uint32_t(density)));
                d.columnMap.clear();
                for (uint32_t j = 0; j < columns; ++j)
                    d.columnMap.push_back(int32_t(columns - 1 - j));
                d.rowMap = {0, 1 % int32_t(rows), 2 % int32_t(rows), -1, int32_t(rows - 1)};
                OcclusionData* data = Convert(EncodeBitStreamOcclusion(d));
                ASSERT_NE(data, nullptr) << columns << " x " << rows;
                for (uint32_t r = 0; r < rows; ++r)
                    EXPECT_EQ(RowObjects(d, r), ConvertedRow(*data, r)) << columns << " x " << rows << " row " << r;
                FreeAlignedBlock(data);
            }
}

TEST(BitStreamOcclusion, AThreeByThreeTopBlockTakesItsQuadrantsInOrder)
{
    // Digit k of the symbol (base 3, lowest first) fills quadrant k: (2, 2), (0, 2), (2, 0), (0, 0).
    const struct
    {
        uint32_t symbol;
        Objects rows[3];
    } cases[] = {
        {1, {{}, {}, {2}}},
        {3, {{}, {}, {0, 1}}},
        {9, {{2}, {2}, {}}},
        {27, {{0, 1}, {0, 1}, {}}},
        {40, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}},
    };
    for (const auto& c : cases)
    {
        OcclusionData* data = Convert(ThreeByThree(c.symbol));
        ASSERT_NE(data, nullptr) << c.symbol;
        for (uint32_t r = 0; r < 3; ++r)
            EXPECT_EQ(c.rows[r], ConvertedRow(*data, r)) << c.symbol << " row " << r;
        FreeAlignedBlock(data);
    }
    // A symbol above 80 is no data.
    EXPECT_EQ(nullptr, Convert(ThreeByThree(81)));
}

TEST(BitStreamOcclusion, EmptyMatricesAndAbsentTreesReadNoBits)
{
    // A = B = 0: no trees and no matrix are read; the bounds follow the user indices directly.
    BitStreamOcclusionDesc d = FourLeaves(1);
    d.columns = d.rows = 0;
    d.cells.clear();
    d.columnMap = {-1, -1};
    d.rowMap = {-1, -1, -1, -1, -1};
    d.bounds[4] = 10; // the leaves' y split stays inside
    OcclusionData* data = Convert(EncodeBitStreamOcclusion(d));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(8.0f, ReadOcclusionFloat(data->GetInfoBlock(), kInfoBoundsMax));
    EXPECT_EQ(10.0f, ReadOcclusionFloat(data->GetInfoBlock(), kInfoBoundsMax + 4));
    OcclusionTile tile{nullptr};
    ASSERT_TRUE(data->GetTile(0, tile));
    EXPECT_EQ(0u, tile.GetRowCount());
    EXPECT_EQ(-1, tile.GetLeafRow(0));
    FreeAlignedBlock(data);

    // A 5 x 5 matrix is one 8 x 8 block of tree 2; absent, it codes 0 (empty) from no bits.
    BitStreamWriter out;
    WriteBitStreamHeader(out, 8, 5, 5, 1, 1, 0, 1, 0, 0);
    out.Write(0, 5);
    out.Write(1, 1);
    out.Write(0, 5);
    out.Write(1, 1);
    out.Write(0, 6);
    out.Write(0, 3); // three absent trees
    for (float v : {-1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f})
        out.WriteFloat(v);
    out.Write(1, 1);
    out.Write(0, 32);
    data = Convert(out.Bytes());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(-2.0f, ReadOcclusionFloat(data->GetInfoBlock(), kInfoBoundsMin + 4));
    EXPECT_EQ(6.0f, ReadOcclusionFloat(data->GetInfoBlock(), kInfoBoundsMax + 8));
    for (uint32_t r = 0; r < 5; ++r)
        EXPECT_EQ(Objects(), ConvertedRow(*data, r));
    FreeAlignedBlock(data);
}

TEST(BitStreamOcclusion, AFirstNodeThatIsALeafIsAOneNodeTree)
{
    BitStreamOcclusionDesc d = FourLeaves(4);
    d.nodes = {d.nodes[2]};
    OcclusionData* data = Convert(EncodeBitStreamOcclusion(d));
    ASSERT_NE(data, nullptr);
    OcclusionTile tile{nullptr};
    ASSERT_TRUE(data->GetTile(0, tile));
    EXPECT_EQ(1u, tile.GetCellTreeNodeCount());
    EXPECT_EQ(1u, tile.CountLeaves());
    EXPECT_EQ(0, tile.GetLeafRow(0));
    // The leaf-row table is one word (padded to 16 bytes) at the tile's end.
    EXPECT_EQ(tile.GetByteSize() - 16, tile.Word(kTileLeafToRow));
    FreeAlignedBlock(data);
}

TEST(BitStreamOcclusion, StreamsTheConverterCannotTrustGiveNoData)
{
    const BitStreamOcclusionDesc good = FourLeaves(5);
    ASSERT_NE(nullptr, std::unique_ptr<QueryOverData>(new QueryOverData(EncodeBitStreamOcclusion(good)))->query);
    std::vector<BitStreamOcclusionDesc> bad;
    bad.push_back(good);
    bad.back().nodes[2].payload = 5; // payload at D
    bad.push_back(good);
    bad.back().columnMap[1] = 6; // column at A
    bad.push_back(good);
    bad.back().nodes[1].second = 7; // child at F
    bad.push_back(good);
    bad.back().nodes[4].axis = 3;
    bad.push_back(good);
    bad.back().nodes[1].first = 0; // back to the root: no tree
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(nullptr, Convert(EncodeBitStreamOcclusion(bad[i]))) << i;

    // Counts that would wrap or that no bytes could carry.
    auto headerOnly = [](uint32_t width, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                         uint32_t h) {
        BitStreamWriter out;
        WriteBitStreamHeader(out, width, a, b, c, d, e, f, 0, h);
        for (int i = 0; i < 64; ++i)
            out.Write(0, 32);
        return out.Bytes();
    };
    EXPECT_EQ(nullptr, Convert(headerOnly(31, 0x40000000u, 0x40000000u, 0, 0, 0, 0, 0)));
    EXPECT_EQ(nullptr, Convert(headerOnly(31, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0)));
    EXPECT_EQ(nullptr, Convert(headerOnly(31, 0, 0, 0, 0, 0, 0x55555556u, 0)));
    EXPECT_EQ(nullptr, Convert(headerOnly(31, 0, 0, 0, 0, 0, 1, 0x7FFFFFFFu)));
    EXPECT_EQ(nullptr, Convert(headerOnly(31, 0, 0x10000, 0, 0, 0, 0, 0)));
    EXPECT_EQ(nullptr, Convert(headerOnly(31, 0, 0, 0, 0x7FFFFFFFu, 0, 0, 0)));
    // F negative as a signed count: not a stream header at all.
    const std::vector<uint8_t> negative = headerOnly(8, 0, 0, 0, 0, 0, 0x80000000u, 0);
    EXPECT_FALSE(IsBitStreamOcclusionHeader(negative.data(), negative.size()));

    // A code tree of more than 512 nodes.
    BitStreamWriter big;
    WriteBitStreamHeader(big, 8, 2, 2, 0, 0, 0, 0, 0, 0);
    big.Write(0, 5);
    big.Write(0, 5);
    big.Write(0, 6);
    big.Write(1, 1);
    for (int i = 0; i < 300; ++i) // a left spine: inner nodes whose right child is a leaf
        big.Write(1, 1);
    for (int i = 0; i < 301; ++i)
    {
        big.Write(0, 1);
        big.Write(uint32_t(i & 0xF), 8);
    }
    for (int i = 0; i < 64; ++i)
        big.Write(0, 32);
    EXPECT_EQ(nullptr, Convert(big.Bytes()));

    // Every prefix of a good stream: the reader stays inside and nothing loads.
    const std::vector<uint8_t> stream = EncodeBitStreamOcclusion(good);
    for (size_t n = 1; n < stream.size(); ++n)
    {
        const std::vector<uint8_t> prefix(stream.begin(), stream.begin() + long(n));
        EXPECT_EQ(nullptr, Convert(prefix)) << n;
    }
}

// Rows whose converted table the tile cannot hold (65,535 rows of 65,535 mapped columns, 512 MB,
// over a one-column matrix: a stream of a few kilobytes) are refused before that table is made;
// the same stream with 64 rows converts. The table would be zeroed whole, so making it would
// show in the process's peak resident size.
TEST(BitStreamOcclusion, RowsTooLargeForTheTileAreRefusedBeforeTheirTableIsMade)
{
    auto stream = [](uint32_t rows) {
        BitStreamOcclusionDesc d;
        d.columns = 1;
        d.rows = rows;
        d.cells.assign(rows, 1);
        d.columnMap.assign(0xFFFF, 0);
        d.rowMap = {0};
        BitStreamNodeDesc leaf;
        d.nodes = {leaf};
        return EncodeBitStreamOcclusion(d);
    };
    const QueryOverData small(stream(64));
    ASSERT_NE(nullptr, small.data);
    EXPECT_EQ(0xFFFFu, ConvertedRow(*small.data, 63).size());
    const std::vector<uint8_t> large = stream(0xFFFF);
    EXPECT_LT(large.size(), 64u * 1024);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(nullptr, Convert(large));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 * 1024) << "KB the peak resident size grew by";
}

namespace BitStreamOcclusionTestsReader
{
// Bit n of the bytes, least significant first: the reader's contract spelled out bit by bit.
struct ReferenceReader
{
    const std::vector<uint8_t>& bytes;
    uint64_t position = 0;
    bool overrun = false;
    uint32_t Read(uint32_t n)
    {
        uint32_t value = 0;
        for (uint32_t i = 0; i < n; ++i, ++position)
        {
            if (position >= bytes.size() * 8)
            {
                overrun = true;
                return value;
            }
            value |= uint32_t((bytes[position / 8] >> (position % 8)) & 1) << i;
        }
        return value;
    }
};
}

TEST(BitStreamOcclusion, TheReaderMatchesBitByBitReadingAtEveryLengthAndAlignment)
{
    std::mt19937 random(31);
    for (size_t size = 0; size < 24; ++size)
        for (int trial = 0; trial < 20; ++trial)
        {
            std::vector<uint8_t> bytes(size);
            for (uint8_t& b : bytes)
                b = uint8_t(random());
            OcclusionBitReader reader(bytes.data(), bytes.size());
            BitStreamOcclusionTestsReader::ReferenceReader expected{bytes};
            while (!expected.overrun)
            {
                const uint32_t n = uint32_t(random() % 33);
                const uint32_t peeked = reader.Peek8();
                const uint64_t at = expected.position;
                const uint32_t value = reader.Read(n);
                ASSERT_EQ(expected.Read(n), value) << size << " at " << at << " n " << n;
                ASSERT_EQ(expected.overrun, reader.Overrun()) << size << " at " << at;
                if (at / 8 + 2 <= size)
                    ASSERT_EQ(uint32_t((bytes[at / 8] | bytes[at / 8 + 1] << 8) >> (at % 8)) & 0xFF, peeked);
                else
                    ASSERT_EQ(0x100u, peeked);
                if (!expected.overrun)
                {
                    ASSERT_EQ(size * 8 - expected.position, reader.Remaining());
                }
            }
            EXPECT_EQ(0u, reader.Remaining());
        }
}

TEST(BitStreamOcclusion, WideMatricesConvertRunsOfColumnsAtAnyAlignment)
{
    // Column maps with long runs that start and end inside row words, gaps and negative entries,
    // a run of columns that continues across a gap in the rows, and repeated columns.
    std::mt19937 random(44);
    for (uint32_t columns : {31u, 32u, 33u, 64u, 65u, 100u, 129u})
        for (int map = 0; map < 5; ++map)
        {
            BitStreamOcclusionDesc d = FourLeaves(1);
            d.columns = columns;
            d.rows = 5;
            d.cells.clear();
            for (uint32_t i = 0; i < columns * d.rows; ++i)
                d.cells.push_back(uint8_t(random() & 1));
            d.columnMap.clear();
            for (uint32_t j = 0; j < columns + 7; ++j)
            {
                int32_t column = -1;
                if (map == 0)
                    column = j < columns ? int32_t(j) : -1;
                else if (map == 1)
                    column = j >= 3 && j - 3 < columns ? int32_t(j - 3) : -1;
                else if (map == 2)
                    column = j % 37 == 5 || j >= columns ? -1 : int32_t(j);
                else if (map == 3)
                    column = int32_t((j + 11) % columns);
                else
                    column = int32_t(j / 2 % columns);
                d.columnMap.push_back(column);
            }
            OcclusionData* data = Convert(EncodeBitStreamOcclusion(d));
            ASSERT_NE(data, nullptr) << columns << " map " << map;
            for (uint32_t r = 0; r < d.rows; ++r)
                EXPECT_EQ(RowObjects(d, r), ConvertedRow(*data, r)) << columns << " map " << map << " row " << r;
            FreeAlignedBlock(data);
        }
}

namespace BitStreamOcclusionTestsDeepTree
{
// A 2 x 2 matrix coded by one symbol of tree 0, a left spine of `depth` inner nodes: the leaf at
// the spine's end takes `depth` 1 bits, the right leaf below inner node i takes i 1 bits and a 0.
// Leaf k (k = 0 the deepest) carries symbol k % 16. Chooses the leaf `target`.
std::vector<uint8_t> Stream(uint32_t depth, uint32_t target)
{
    BitStreamWriter out;
    WriteBitStreamHeader(out, 8, 2, 2, 2, 1, 0, 1, 0, 0);
    out.Write(0, 5); // row map: width 0, one value 0
    out.Write(1, 1);
    out.Write(1, 5); // column map: 0, 1
    for (uint32_t c = 0; c < 2; ++c)
    {
        out.Write(1, 1);
        out.Write(c, 1);
    }
    out.Write(0, 6); // no user indices
    out.Write(1, 1); // tree 0 present: the spine in pre-order
    for (uint32_t i = 0; i < depth; ++i)
        out.Write(1, 1);
    for (uint32_t k = 0; k <= depth; ++k)
    {
        out.Write(0, 1);
        out.Write(k % 16, 8);
    }
    out.Write(0, 1); // trees 1 and 2 absent
    out.Write(0, 1);
    // Leaf 0 is the deepest left; leaf k > 0 the right child of inner node depth - k.
    const uint32_t ones = target == 0 ? depth : depth - target;
    for (uint32_t i = 0; i < ones; ++i)
        out.Write(1, 1);
    if (target != 0)
        out.Write(0, 1);
    WriteUnitBoundsAndOneLeaf(out);
    return out.Bytes();
}
}

TEST(BitStreamOcclusion, CodesLongerThanALookUpStepDecodeBitByBitPastIt)
{
    for (uint32_t depth : {1u, 7u, 8u, 9u, 16u, 40u})
        for (uint32_t target = 0; target <= depth; target += (depth > 9 ? 3 : 1))
        {
            const std::vector<uint8_t> stream = BitStreamOcclusionTestsDeepTree::Stream(depth, target);
            OcclusionData* data = Convert(stream);
            ASSERT_NE(data, nullptr) << depth << " leaf " << target;
            const uint32_t s = target % 16;
            Objects row0, row1;
            if (s & 1)
                row0.push_back(0);
            if (s & 2)
                row0.push_back(1);
            if (s & 4)
                row1.push_back(0);
            if (s & 8)
                row1.push_back(1);
            EXPECT_EQ(row0, ConvertedRow(*data, 0)) << depth << " leaf " << target;
            EXPECT_EQ(row1, ConvertedRow(*data, 1)) << depth << " leaf " << target;
            FreeAlignedBlock(data);
        }
    // Cut anywhere, the deep code never reads past the bytes and nothing loads.
    const std::vector<uint8_t> stream = BitStreamOcclusionTestsDeepTree::Stream(40, 0);
    for (size_t n = 1; n < stream.size(); ++n)
        EXPECT_EQ(nullptr, Convert(std::vector<uint8_t>(stream.begin(), stream.begin() + long(n)))) << n;
}

TEST(BitStreamOcclusion, ReadingOnlyTheSymbolsReadsOnePerBlockAndCodedQuadrantAndFailsWhereTheConversionDoes)
{
    // Cells 2 x 2 checkerboards, so that every quadrant at every level is coded: a block symbol,
    // then the symbols of its quadrants (a 2 x 2 block's own symbol is its cells).
    struct Case
    {
        uint32_t side, symbols;
    };
    for (const Case& c : {Case{2, 1}, Case{4, 5}, Case{8, 21}, Case{16, 85}})
    {
        BitStreamOcclusionDesc d = FourLeaves(1);
        d.columns = d.rows = c.side;
        d.cells.clear();
        for (uint32_t y = 0; y < c.side; ++y)
            for (uint32_t x = 0; x < c.side; ++x)
                d.cells.push_back(uint8_t((x + y) & 1));
        d.columnMap = {0, 1};
        d.rowMap = {0, 1, 1, -1, 0};
        const std::vector<uint8_t> stream = EncodeBitStreamOcclusion(d);
        uint64_t symbols = 0;
        EXPECT_TRUE(ReadBitStreamOcclusionSymbols(stream.data(), stream.size(), &symbols)) << c.side;
        EXPECT_EQ(c.symbols, symbols) << c.side;
    }
    // A random matrix with blocks inside it and on its edges, cut anywhere: the reading fails
    // exactly where the conversion does.
    BitStreamOcclusionDesc d = FourLeaves(3);
    d.columns = 37;
    d.rows = 23;
    std::mt19937 random(31);
    d.cells.clear();
    for (uint32_t i = 0; i < d.columns * d.rows; ++i)
        d.cells.push_back(uint8_t(random() % 3 == 0));
    d.columnMap = {0, 36, -1, 8, 9, 17, 1, 30};
    d.rowMap = {0, 22, 7, -1, 15};
    const std::vector<uint8_t> stream = EncodeBitStreamOcclusion(d);
    for (size_t n = 0; n <= stream.size(); ++n)
    {
        uint64_t symbols = 0;
        EXPECT_EQ(MeasureBitStreamOcclusion(stream.data(), n) != 0, ReadBitStreamOcclusionSymbols(stream.data(), n, &symbols))
            << n;
    }
    uint64_t symbols = 0;
    ASSERT_TRUE(ReadBitStreamOcclusionSymbols(stream.data(), stream.size(), &symbols));
    EXPECT_GT(symbols, 37u * 23u / 16u);
}

TEST(BitStreamOcclusion, CodesPastTheLookUpsInsideBlocksDecodeCellForCell)
{
    // Spine trees give the 2 x 2 and 4 x 4 symbols codes of 1 to dozens of bits, so that blocks
    // inside the matrix mix codes the look-ups have with codes they do not, at every position
    // in a block. The same quadtree takes the same symbols whatever the trees' shapes.
    std::mt19937 random(47);
    for (uint32_t columns : {16u, 37u, 64u})
        for (uint32_t density : {1u, 2u, 5u})
        {
            BitStreamOcclusionDesc d = FourLeaves(1);
            d.columns = columns;
            d.rows = 23;
            d.cells.clear();
            for (uint32_t i = 0; i < d.columns * d.rows; ++i)
                d.cells.push_back(uint8_t(random() % 6 < density));
            d.columnMap.clear();
            for (uint32_t j = 0; j < columns; ++j)
                d.columnMap.push_back(int32_t(j));
            d.rowMap = {0, 5, 11, -1, 22};
            const std::vector<uint8_t> balanced = EncodeBitStreamOcclusion(d);
            d.spineTrees = true;
            const std::vector<uint8_t> spine = EncodeBitStreamOcclusion(d);
            OcclusionData* data = Convert(spine);
            ASSERT_NE(data, nullptr) << columns << " density " << density;
            for (uint32_t r = 0; r < d.rows; ++r)
                EXPECT_EQ(RowObjects(d, r), ConvertedRow(*data, r)) << columns << " density " << density << " row " << r;
            FreeAlignedBlock(data);
            uint64_t expected = 0, symbols = 0;
            ASSERT_TRUE(ReadBitStreamOcclusionSymbols(balanced.data(), balanced.size(), &expected));
            EXPECT_TRUE(ReadBitStreamOcclusionSymbols(spine.data(), spine.size(), &symbols));
            EXPECT_EQ(expected, symbols) << columns << " density " << density;
            // Cut anywhere, nothing decodes, and the bytes after the cut are never read.
            for (size_t n = 0; n < spine.size(); n += 3)
            {
                const std::vector<uint8_t> cut(spine.begin(), spine.begin() + long(n));
                EXPECT_EQ(nullptr, CreateOcclusionData(cut.data(), cut.size())) << columns << " cut " << n;
                EXPECT_FALSE(ReadBitStreamOcclusionSymbols(cut.data(), cut.size(), &symbols)) << columns << " cut " << n;
            }
        }
}

namespace BitStreamOcclusionTestsReference
{
// The matrix code as the format spells it: code trees read node by node and symbols walked a
// bit at a time, over the reader above. ok is false where a code runs past the bytes, a tree has
// more than 512 nodes or a block symbol is above 80.
struct Matrix
{
    bool ok = false;
    uint64_t treesAt = 0, end = 0, symbols = 0;
    std::vector<uint8_t> cells; // A x B, cell (x, y) at x + y A
};

struct Decoder
{
    explicit Decoder(const std::vector<uint8_t>& bytes) : reader{bytes} {}
    BitStreamOcclusionTestsReader::ReferenceReader reader;
    struct Tree
    {
        bool present = false;
        std::vector<int32_t> left, right, symbol; // symbol -1: an inner node
    } trees[3];
    uint32_t a = 0, b = 0;
    Matrix out;

    bool Node(Tree& tree, int32_t& index)
    {
        if (tree.symbol.size() >= 512)
            return false;
        index = int32_t(tree.symbol.size());
        tree.left.push_back(0);
        tree.right.push_back(0);
        tree.symbol.push_back(-1);
        if (reader.Read(1) == 0)
        {
            tree.symbol[size_t(index)] = int32_t(reader.Read(8));
            return !reader.overrun;
        }
        int32_t left = 0, right = 0;
        if (reader.overrun || !Node(tree, left) || !Node(tree, right))
            return false;
        tree.left[size_t(index)] = left;
        tree.right[size_t(index)] = right;
        return true;
    }
    bool Symbol(const Tree& tree, uint32_t& symbol)
    {
        ++out.symbols;
        size_t node = 0;
        while (tree.present && tree.symbol[node] < 0)
        {
            const uint32_t bit = reader.Read(1);
            if (reader.overrun)
                return false;
            node = size_t(bit != 0 ? tree.left[node] : tree.right[node]);
        }
        symbol = tree.present ? uint32_t(tree.symbol[node]) : 0;
        return true;
    }
    void Fill(uint64_t x, uint64_t y, uint64_t size)
    {
        for (uint64_t j = y; j < y + size && j < b; ++j)
            for (uint64_t i = x; i < x + size && i < a; ++i)
                out.cells[size_t(i + j * a)] = 1;
    }
    bool Block(uint64_t x, uint64_t y, uint64_t size)
    {
        if (x >= a || y >= b)
            return true;
        uint32_t s = 0;
        if (!Symbol(trees[size == 2 ? 0 : size == 4 ? 1 : 2], s))
            return false;
        if (size == 2)
        {
            for (uint32_t k = 0; k < 4; ++k)
                if ((s >> k) & 1)
                    Fill(x + (k & 1), y + (k >> 1), 1);
            return true;
        }
        if (s > 80)
            return false;
        const uint64_t h = size / 2, qx[4] = {x + h, x, x + h, x}, qy[4] = {y + h, y + h, y, y};
        for (uint32_t q = 0; q < 4; ++q, s /= 3)
            if (s % 3 == 1)
                Fill(qx[q], qy[q], h);
            else if (s % 3 == 2 && !Block(qx[q], qy[q], h))
                return false;
        return true;
    }
    Matrix Decode()
    {
        reader.Read(32); // magic and version, as the encoder wrote them
        reader.Read(16);
        const uint32_t w = reader.Read(5);
        a = reader.Read(w);
        b = reader.Read(w);
        const uint32_t c = reader.Read(w), d = reader.Read(w), e = reader.Read(32);
        for (int skipped = 0; skipped < 3; ++skipped) // F, G and H
            reader.Read(32);
        for (uint32_t count : {d, c})
        {
            const uint32_t width = reader.Read(5);
            for (uint32_t i = 0; i < count; ++i)
                if (reader.Read(1) != 0)
                    reader.Read(width);
        }
        const uint32_t m = reader.Read(6);
        for (uint32_t i = 0; i < e; ++i)
            reader.Read(m);
        out.treesAt = reader.position;
        out.cells.assign(size_t(a) * b, 0);
        for (Tree& tree : trees)
        {
            tree.present = reader.Read(1) != 0;
            int32_t root = 0;
            if (reader.overrun || (tree.present && !Node(tree, root)))
                return out;
        }
        uint64_t side = 2;
        while (side < a || side < b)
            side *= 2;
        out.ok = !reader.overrun && Block(0, 0, side);
        out.end = reader.position;
        return out;
    }
};

Matrix Decode(const std::vector<uint8_t>& bytes) { return Decoder(bytes).Decode(); }
}

TEST(BitStreamOcclusion, DamagedMatrixCodesDecodeAsTheFormatReadBitByBit)
{
    // Matrices with blocks of every size inside and on their edges, coded with balanced and
    // spine trees, damaged by one to three flipped bits anywhere in their trees and matrix code:
    // where reading the format bit by bit fails the stream gives no data, and where it ends at the
    // same bit the converted rows hold what it decoded and the same symbols are read.
    struct Case
    {
        uint32_t columns, rows, density;
        bool spine;
    };
    std::mt19937 random(53);
    for (const Case& c : {Case{72, 64, 3, false}, Case{72, 64, 1, false}, Case{61, 70, 2, false}, Case{40, 33, 3, true},
                          Case{96, 20, 1, true}, Case{16, 16, 5, false}})
    {
        BitStreamOcclusionDesc d = FourLeaves(1);
        d.columns = c.columns;
        d.rows = c.rows;
        d.spineTrees = c.spine;
        d.cells.clear();
        for (uint32_t i = 0; i < c.columns * c.rows; ++i)
            d.cells.push_back(uint8_t(random() % 6 < c.density));
        d.columnMap.clear();
        for (uint32_t j = 0; j < c.columns; ++j)
            d.columnMap.push_back(int32_t(j));
        d.rowMap = {0, 1, 2, -1, int32_t(c.rows - 1)};
        const std::vector<uint8_t> stream = EncodeBitStreamOcclusion(d);
        const BitStreamOcclusionTestsReference::Matrix intact = BitStreamOcclusionTestsReference::Decode(stream);
        ASSERT_TRUE(intact.ok) << c.columns << " x " << c.rows;
        ASSERT_EQ(d.cells, intact.cells) << c.columns << " x " << c.rows;
        uint32_t failed = 0, decoded = 0;
        for (int trial = 0; trial < 300; ++trial)
        {
            std::vector<uint8_t> damaged = stream;
            for (uint32_t k = 0, flips = 1 + random() % 3; k < flips; ++k)
            {
                const uint64_t bit = intact.treesAt + random() % (intact.end - intact.treesAt);
                damaged[size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
            }
            const BitStreamOcclusionTestsReference::Matrix expected = BitStreamOcclusionTestsReference::Decode(damaged);
            OcclusionData* data = Convert(damaged);
            uint64_t symbols = 0;
            const bool read = ReadBitStreamOcclusionSymbols(damaged.data(), damaged.size(), &symbols);
            if (!expected.ok)
            {
                ++failed;
                EXPECT_EQ(nullptr, data) << c.columns << " x " << c.rows << " trial " << trial;
                EXPECT_FALSE(read) << c.columns << " x " << c.rows << " trial " << trial;
            }
            else if (expected.end == intact.end)
            {
                ++decoded;
                ASSERT_NE(nullptr, data) << c.columns << " x " << c.rows << " trial " << trial;
                BitStreamOcclusionDesc seen = d;
                seen.cells = expected.cells;
                for (uint32_t r = 0; r < c.rows; ++r)
                    ASSERT_EQ(RowObjects(seen, r), ConvertedRow(*data, r)) << c.columns << " x " << c.rows << " trial " << trial << " row " << r;
                EXPECT_TRUE(read);
                EXPECT_EQ(expected.symbols, symbols) << c.columns << " x " << c.rows << " trial " << trial;
            }
            if (data != nullptr)
                FreeAlignedBlock(data);
        }
        EXPECT_GT(failed, 0u) << c.columns << " x " << c.rows;
        EXPECT_GT(decoded, 0u) << c.columns << " x " << c.rows;
    }
}

TEST(BitStreamOcclusion, BlocksAfterCodesPastTheLookUpsDecodeCellForCellAtEveryBitAlignment)
{
    // Spine trees mix blocks the look-ups have with blocks read a symbol at a time, which leave
    // the decoder's buffer with any count of bits; user indices of one bit move the matrix code
    // to every alignment, so that the blocks after them start at every count. In spines of ones
    // the bits not yet in the buffer, read as zeros, would make short codes.
    std::mt19937 random(59);
    for (uint32_t matrix = 0; matrix < 48; ++matrix)
    {
        BitStreamOcclusionDesc d = FourLeaves(1);
        d.columns = 24 + 8 * (matrix % 3);
        d.rows = 17;
        d.spineTrees = true;
        d.spinesOfOnes = matrix % 2 == 1;
        d.cells.clear();
        for (uint32_t i = 0; i < d.columns * d.rows; ++i)
            d.cells.push_back(uint8_t(random() % 8 < 1 + matrix / 2 % 6));
        d.columnMap.clear();
        for (uint32_t j = 0; j < d.columns; ++j)
            d.columnMap.push_back(int32_t(j));
        d.rowMap = {0, 3, 9, -1, 16};
        for (uint32_t shift = 0; shift < 64; ++shift)
        {
            d.userIndices.assign(shift, 1);
            OcclusionData* data = Convert(EncodeBitStreamOcclusion(d));
            ASSERT_NE(data, nullptr) << matrix << " shift " << shift;
            for (uint32_t r = 0; r < d.rows; ++r)
                ASSERT_EQ(RowObjects(d, r), ConvertedRow(*data, r)) << matrix << " shift " << shift << " row " << r;
            FreeAlignedBlock(data);
        }
    }
}
