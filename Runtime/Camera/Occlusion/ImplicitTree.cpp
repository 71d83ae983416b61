/*
 * Counts the split nodes of a tree with 2-bit node codes, and tests ranges of bit sets.
 * BuildRankDirectory stores a running count at every sixteenth node; Rank adds up to three of
 * those counts and finishes inside one code word, so the directory must stand directly behind the
 * codes. The two functions must keep the same slot arithmetic. The bit-set tests go word by word
 * and trim the end words with RangeMask.
 */
#include "Runtime/Camera/Occlusion/ImplicitTree.h"

#include <cstring>

namespace
{
// Leaves (code 3) among the low pairCount pairs of a code word.
inline uint32_t LeavesInWord(uint32_t w, uint32_t pairCount)
{
    // A full word skips the mask because a shift by 32 is undefined.
    if (pairCount < 16)
        w &= (1u << (2 * pairCount)) - 1;
    return uint32_t(__builtin_popcount(w & (w >> 1) & 0x55555555u));
}
}

uint32_t ImplicitTree::Rank(uint32_t i) const
{
    const uint32_t n = nodeCount;
    const uint32_t a = i + 1;
    const uint32_t* level1 = codes + CodeWordCount(n);
    const uint32_t* level2 = level1 + Level1Words(n);
    const uint32_t* level3 = level2 + Level2Words(n);
    uint32_t c = a >= 65536 ? level1[(a >> 16) - 1] : 0;
    if ((a & 0xFF00) != 0)
    {
        // Multiples of 65536 have no slot here, hence the subtraction. For i = 299, a is 300:
        // level2 slot 0 covers nodes 0 to 255, level3 slot 18 - 1 - 1 = 16 adds nodes 256 to 287,
        // and 12 pairs of codes[18] complete the count.
        uint32_t d = (a >> 8) - (a >> 16) - 1;
        c += (level2[d >> 1] >> (16 * (d & 1))) & 0xFFFF;
    }
    if ((a & 0xF0) != 0)
    {
        uint32_t d = (a >> 4) - (a >> 8) - 1;
        c += (level3[d >> 2] >> (8 * (d & 3))) & 0xFF;
    }
    uint32_t leaves = (a & 15) != 0 ? LeavesInWord(codes[a >> 4], a & 15) : 0;
    return c + (a & 15) - leaves;
}

void BuildRankDirectory(const uint32_t* codes, uint32_t n, uint32_t* directory)
{
    uint32_t* level1 = directory;
    uint32_t* level2 = level1 + ImplicitTree::Level1Words(n);
    uint32_t* level3 = level2 + ImplicitTree::Level2Words(n);
    uint32_t running = 0, last65536 = 0, last256 = 0;
    // A last group of fewer than 16 nodes gets no entry; Rank counts it from the codes.
    for (uint32_t k = 1; 16ull * k <= n; ++k)
    {
        running += 16 - LeavesInWord(codes[k - 1], 16);
        uint32_t j16 = 16 * k;
        if ((j16 & 0xFFFF) == 0)
        {
            level1[(j16 >> 16) - 1] = running;
            last65536 = running;
            last256 = running;
        }
        else if ((j16 & 0xFF) == 0)
        {
            uint32_t d = (j16 >> 8) - (j16 >> 16) - 1;
            level2[d >> 1] |= (running - last65536) << (16 * (d & 1));
            last256 = running;
        }
        else
        {
            uint32_t d = (j16 >> 4) - (j16 >> 8) - 1;
            // At most 240 nodes have passed since the last multiple of 256, so the count fits its
            // byte.
            level3[d >> 2] |= (running - last256) << (8 * (d & 3));
        }
    }
}

namespace
{
// The mask of the bits of word w that lie in [first, end).
inline uint32_t RangeMask(uint32_t w, uint32_t first, uint32_t end)
{
    // For [5, 40), word 0 gives 0xFFFFFFE0 and word 1 gives 0xFF.
    uint32_t lo = first > 32 * w ? first - 32 * w : 0;
    uint32_t hi = end - 32 * w >= 32 ? 32 : end - 32 * w;
    uint32_t upper = hi == 32 ? ~0u : (1u << hi) - 1;
    return upper & ~((1u << lo) - 1);
}
}

bool BitSetAnySet(const uint32_t* bits, uint32_t first, uint32_t end)
{
    // Also keeps end - 1 below from wrapping when end is 0.
    if (first >= end)
        return false;
    for (uint32_t w = first >> 5; w <= (end - 1) >> 5; ++w)
    {
        if ((bits[w] & RangeMask(w, first, end)) != 0)
            return true;
    }
    return false;
}

int BitSetCoverage(const uint32_t* bits, uint32_t first, uint32_t end)
{
    if (first >= end)
        return 0;
    bool anySet = false, anyClear = false;
    for (uint32_t w = first >> 5; w <= (end - 1) >> 5 && !(anySet && anyClear); ++w)
    {
        uint32_t mask = RangeMask(w, first, end);
        uint32_t v = bits[w] & mask;
        anySet |= v != 0;
        anyClear |= v != mask;
    }
    return anySet ? (anyClear ? 1 : 2) : 0;
}
