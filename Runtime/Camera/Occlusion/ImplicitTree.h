#pragma once
// Implicit kd-trees: 2-bit node codes in breadth-first order (0, 1, 2 = split on x, y, z;
// 3 = leaf) followed by a three-level rank directory. The children of split node i are
// 2 rank(i) - 1 (lower) and 2 rank(i) (upper); leaf i is leaf number i - rank(i).
#include <cstdint>

enum { kImplicitTreeLeafCode = 3, kImplicitTreeNoCode = 255 };

struct ImplicitTree
{
    uint32_t nodeCount = 0;
    const uint32_t* codes = nullptr; // code words, then the rank directory; null = no tree

    static uint32_t CodeWordCount(uint32_t n) { return uint32_t((2ull * n + 31) >> 5); }
    static uint32_t Level1Words(uint32_t n) { return n >> 16; }
    static uint32_t Level2Words(uint32_t n) { return ((n >> 8) - (n >> 16) + 1) >> 1; }
    static uint32_t Level3Words(uint32_t n) { return ((n >> 4) - (n >> 8) + 3) >> 2; }
    static uint32_t DirectoryWords(uint32_t n) { return Level1Words(n) + Level2Words(n) + Level3Words(n); }
    // Code words plus directory.
    static uint32_t TotalWords(uint32_t n) { return CodeWordCount(n) + DirectoryWords(n); }

    uint32_t Code(uint32_t i) const { return (codes[i >> 4] >> (2 * (i & 15))) & 3; }
    // Split nodes among nodes 0 ... i, in constant time.
    uint32_t Rank(uint32_t i) const;
    uint32_t Child(uint32_t i, bool upper) const { return 2 * Rank(i) - (upper ? 0 : 1); }
    uint32_t LeafNumber(uint32_t i) const { return i - Rank(i); }
    // Leaves of the tree; 0 without codes or nodes.
    uint32_t LeafCount() const { return codes == nullptr || nodeCount == 0 ? 0 : nodeCount - Rank(nodeCount - 1); }
};

// Writes the rank directory of n nodes whose code words are codes into directory
// (DirectoryWords(n) words, zeroed by the caller).
void BuildRankDirectory(const uint32_t* codes, uint32_t n, uint32_t* directory);

// Bit sets: bit k is bit k & 31 of word k >> 5.
// Whether a bit of [first, end) is set.
bool BitSetAnySet(const uint32_t* bits, uint32_t first, uint32_t end);
// 0 when no bit of [first, end) is set (or the range is empty), 1 when some are, 2 when all are.
int BitSetCoverage(const uint32_t* bits, uint32_t first, uint32_t end);
