// Implicit kd-trees: rank against a plain count at the directory's boundaries and on random
// trees, the de Bruijn widths, packed entries and the bit-set operations.
#include <gtest/gtest.h>

#include <random>

#include "Runtime/Camera/Occlusion/ImplicitTree.h"
#include "Runtime/Camera/Occlusion/OcclusionData.h"
#include "Tests/Camera/Occlusion/Support/OcclusionDataWriter.h"

namespace
{
// The codes are drawn independently and need not form a valid tree, which is enough for rank, a
// plain count. The fixed seed repeats the same codes on every run.
std::vector<uint8_t> RandomCodes(uint32_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> codes(n);
    for (uint8_t& c : codes)
        c = uint8_t(random() & 3);
    return codes;
}

// Split nodes among 0 ... i, counted one by one.
std::vector<uint32_t> NaiveRanks(const std::vector<uint8_t>& codes)
{
    std::vector<uint32_t> ranks(codes.size());
    uint32_t splits = 0;
    for (size_t i = 0; i < codes.size(); ++i)
    {
        // Codes 0 to 2 are splits and 3 is a leaf. Node i counts itself, so {0, 1, 3, 3, 3} gives
        // {1, 2, 2, 2, 2}.
        splits += codes[i] != 3 ? 1 : 0;
        ranks[i] = splits;
    }
    return ranks;
}
}

TEST(ImplicitTree, RankMatchesACountAtEveryDirectoryBoundary)
{
    const std::vector<uint8_t> codes = RandomCodes(70000, 1);
    const std::vector<uint32_t> words = EncodeOcclusionTree(codes);
    const std::vector<uint32_t> naive = NaiveRanks(codes);
    ImplicitTree tree;
    tree.nodeCount = uint32_t(codes.size());
    tree.codes = words.data();
    // Sixteen 2-bit codes fill a word; the indices sit on both sides of 16, 256 and 65536 and end
    // with the last node.
    for (uint32_t i : {0u, 14u, 15u, 16u, 17u, 254u, 255u, 256u, 257u, 65534u, 65535u, 65536u, 65537u, 69999u})
        EXPECT_EQ(tree.Rank(i), naive[i]) << i;
    // The runtime's own directory builder writes the same words as the writer's count.
    std::vector<uint32_t> directory(ImplicitTree::DirectoryWords(tree.nodeCount), 0);
    // The encoded words hold the codes first and the directory right behind them, hence the offset
    // in the comparison.
    BuildRankDirectory(words.data(), tree.nodeCount, directory.data());
    EXPECT_TRUE(std::equal(directory.begin(), directory.end(), words.begin() + ImplicitTree::CodeWordCount(tree.nodeCount)));
}

TEST(ImplicitTree, RankMatchesACountOnRandomTrees)
{
    std::mt19937 sizes(3);
    for (uint32_t round = 0; round < 12; ++round)
    {
        // The first four rounds use 1, 17, 33 and 49 nodes, each leaving a single code in the last
        // code word; later rounds go up to 200000.
        const uint32_t n = round < 4 ? 1 + round * 16 : 1 + sizes() % 200000;
        const std::vector<uint8_t> codes = RandomCodes(n, 100 + round);
        const std::vector<uint32_t> words = EncodeOcclusionTree(codes);
        ASSERT_EQ(words.size(), ImplicitTree::TotalWords(n));
        const std::vector<uint32_t> naive = NaiveRanks(codes);
        ImplicitTree tree;
        tree.nodeCount = n;
        tree.codes = words.data();
        for (uint32_t i = 0; i < n; ++i)
        {
            // ASSERT stops at the first wrong node instead of reporting up to 200000 of them.
            ASSERT_EQ(tree.Rank(i), naive[i]) << "n " << n << " node " << i;
            ASSERT_EQ(tree.Code(i), codes[i]);
        }
    }
}

TEST(ImplicitTree, ChildrenAndLeafNumbersOfASmallTree)
{
    // root x, (y, leaf), (leaf, leaf) : node 1's children are 3 and 4.
    const std::vector<uint8_t> codes = {0, 1, 3, 3, 3};
    const std::vector<uint32_t> words = EncodeOcclusionTree(codes);
    ImplicitTree tree;
    tree.nodeCount = 5;
    tree.codes = words.data();
    // In breadth-first order the k-th split has its children at 2k - 1 and 2k: node 1 is the
    // second split, hence 3 and 4.
    EXPECT_EQ(tree.Child(0, false), 1u);
    EXPECT_EQ(tree.Child(0, true), 2u);
    EXPECT_EQ(tree.Child(1, false), 3u);
    EXPECT_EQ(tree.Child(1, true), 4u);
    // Leaves are numbered in node order, which equals i minus the rank: node 3 gives 3 - 2 = 1.
    EXPECT_EQ(tree.LeafNumber(2), 0u);
    EXPECT_EQ(tree.LeafNumber(3), 1u);
    EXPECT_EQ(tree.LeafNumber(4), 2u);
    const std::vector<uint32_t> one = EncodeOcclusionTree({3});
    tree.nodeCount = 1;
    tree.codes = one.data();
    EXPECT_EQ(tree.Rank(0), 0u);
    EXPECT_EQ(tree.LeafNumber(0), 0u);
}

TEST(ImplicitTree, DeBruijnFloorLog2)
{
    // Starts at 1 because __builtin_clz(0) is undefined.
    for (uint32_t v = 1; v < 5000; ++v)
        EXPECT_EQ(FloorLog2DeBruijn(v), 31 - __builtin_clz(v)) << v;
    // Checks the smallest and largest value of each bit length: 8 and 15 both give 3.
    for (int b = 0; b < 32; ++b)
    {
        EXPECT_EQ(FloorLog2DeBruijn(1u << b), b);
        EXPECT_EQ(FloorLog2DeBruijn((1u << b) | ((1u << b) - 1)), b);
    }
}

TEST(ImplicitTree, PackedEntriesStraddleWords)
{
    // Laid end to end, entry 10 of width 3 takes bits 30 to 32 and crosses a word; width 1 can
    // never cross one.
    for (uint32_t width : {1u, 3u, 7u, 13u, 31u})
    {
        std::vector<int32_t> values;
        // The mask clears bit 0, so no value has all its bits set: width 3 allows 0, 2, 4 and 6,
        // width 1 just 0. The product is unsigned, so it wraps without undefined behaviour.
        for (int i = 0; i < 40; ++i)
            values.push_back(int32_t((uint32_t(i) * 2654435761u) & ((1u << width) - 2)));
        const std::vector<uint32_t> packed = PackOcclusionEntries(values, width);
        ASSERT_EQ(packed.size(), PackedTableWords(40, width));
        for (uint32_t i = 0; i < 40; ++i)
            EXPECT_EQ(ReadPackedEntry(packed.data(), uint32_t(packed.size()), i, width), uint32_t(values[i])) << width << " " << i;
    }
}

TEST(ImplicitTree, BitSetAnySetAndCoverage)
{
    // Bits 3 ... 40 set, and bit 70.
    std::vector<uint32_t> bits(4, 0);
    for (uint32_t k = 3; k <= 40; ++k)
        bits[k >> 5] |= 1u << (k & 31);
    bits[70 >> 5] |= 1u << (70 & 31);
    struct Case
    {
        // The range is half-open: {5, 5} is empty and expects false and 0 although bit 5 is set.
        uint32_t first, end;
        bool any;
        // 0 when no bit in the range is set, 1 when some are, 2 when all are: {3, 41} is full,
        // while {3, 42} adds the clear bit 41 and drops to 1.
        int coverage;
    } cases[] = {{5, 5, false, 0},  {0, 0, false, 0},  {0, 3, false, 0},   {3, 4, true, 2},   {3, 41, true, 2},
                 {2, 41, true, 1},  {3, 42, true, 1},  {41, 70, false, 0}, {41, 71, true, 1}, {70, 71, true, 2},
                 {32, 41, true, 2}, {32, 64, true, 1}, {64, 70, false, 0}, {0, 128, true, 1}, {10, 20, true, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(BitSetAnySet(bits.data(), c.first, c.end), c.any) << c.first << " " << c.end;
        EXPECT_EQ(BitSetCoverage(bits.data(), c.first, c.end), c.coverage) << c.first << " " << c.end;
    }
    // The range ends exactly where the storage does, so both words must count as full without word
    // 2 being read.
    const std::vector<uint32_t> full(2, 0xFFFFFFFFu);
    EXPECT_EQ(BitSetCoverage(full.data(), 0, 64), 2);
}
