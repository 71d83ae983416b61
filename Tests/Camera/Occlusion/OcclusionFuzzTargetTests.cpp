// The query and converter fuzz targets driven over the fixtures and their mutations (under the
// sanitizer build these catch reads past the tables).
#include <gtest/gtest.h>

#include <cstring>

#include "Tests/Camera/Occlusion/Fuzz/OcclusionQueryFuzzTarget.h"
#include "Tests/Camera/Occlusion/Support/BitStreamOcclusionWriter.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

// Only the unmodified bytes have their result checked; a mutated input may be refused or accepted,
// and passes as long as the call returns without a fault.
TEST(OcclusionFuzzTargets, QueriesOverMutatedFixturesStayInside)
{
    // Three descriptions are run so that different table layouts are read: one with rows, one with
    // its flags and trailer altered below, and one plain.
    const OcclusionDataDesc withRows = TwoTilesFourCellsWithRowsFixture();
    OcclusionDataDesc compressed = OneTileTwoCellsFixture();
    compressed.tiles[0].flags |= 4 | 16;
    compressed.tiles[0].compressRows = true;
    compressed.tiles[0].rowBase = true;
    const float trailer[6] = {0, 0, 0, 10, 10, 10};
    std::memcpy(compressed.tiles[0].trailer, trailer, sizeof(trailer));
    compressed.tiles[0].trailer[6] = 2 | 2 << 8 | 2 << 16;
    const uint32_t values[] = {0, 0xFFFFFFFFu, 0x0000FFFFu};
    for (const OcclusionDataDesc& desc : {withRows, compressed, TwoTilesFourCellsFixture()})
    {
        // Stepping by 12 overwrites every third word, and w + 4 <= size keeps the write inside:
        // 100 bytes give offsets 0 to 96, so 27 mutated inputs.
        const std::vector<uint8_t> bytes = WriteOcclusionData(desc);
        EXPECT_EQ(0, FuzzOcclusionQueries(bytes.data(), bytes.size()));
        for (size_t w = 0; w + 4 <= bytes.size(); w += 12)
            for (uint32_t v : values)
            {
                // A fresh copy each time means that one word at most differs from the valid data.
                std::vector<uint8_t> m = bytes;
                std::memcpy(m.data() + w, &v, 4);
                FuzzOcclusionQueries(m.data(), m.size());
            }
    }
}

// Damage here is one flipped bit at a time, over the whole stream.
TEST(OcclusionFuzzTargets, TheConverterOverMutatedStreamsStaysInside)
{
    // The 15 cells are 5 columns by 3 rows, and the root's children 1 and 2 are positions in
    // d.nodes, so the order there matters.
    BitStreamOcclusionDesc d;
    d.columns = 5;
    d.rows = 3;
    d.cells = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1};
    d.columnMap = {0, 4, -1, 2};
    d.rowMap = {0, 2};
    d.userIndices = {3, 1, 2, 0};
    const float bounds[6] = {0, 0, 0, 4, 4, 4};
    std::copy(bounds, bounds + 6, d.bounds);
    BitStreamNodeDesc root;
    root.leaf = false;
    root.first = 1;
    root.second = 2;
    root.plane = -2;
    BitStreamNodeDesc low, high;
    high.payload = 1;
    d.nodes = {root, low, high};
    const std::vector<uint8_t> stream = EncodeBitStreamOcclusion(d);
    EXPECT_EQ(0, FuzzBitStreamConversion(stream.data(), stream.size()));
    for (size_t bit = 0; bit < stream.size() * 8; ++bit)
    {
        // Bit 13, for example, is byte 1 with mask 0x20.
        std::vector<uint8_t> m = stream;
        m[bit / 8] ^= uint8_t(1u << (bit % 8));
        FuzzBitStreamConversion(m.data(), m.size());
    }
}
