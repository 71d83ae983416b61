/*
 * Orders 32-bit keys by byte-wise radix passes, lowest byte first, that rearrange indices and
 * leave the keys in place. A single scan builds the histograms for all four passes and tests
 * whether the existing ranks already sort the keys, in which case no pass runs. Each pass that
 * runs turns counts into start positions, writes the ranks to the other array and swaps the two.
 * Ranks persist between calls of equal count.
 */
#include "Runtime/Filters/Mesh/RankRadixSort.h"
#include <cstring>

RankRadixSort::RankRadixSort()
    : m_RankArrays{dynamic_array<UInt32>(kMemGeometryTemp), dynamic_array<UInt32>(kMemGeometryTemp)}, m_Current(0),
      m_Count(0)
{
}

bool RankRadixSort::Sort(const UInt32* values, UInt32 count, bool isSigned)
{
    // Ranks of another length would point past these keys: they start again from the identity.
    if (count != m_Count || m_RankArrays[m_Current].size() != count)
    {
        m_Current = 0;
        if (!m_RankArrays[0].resize_uninitialized(count) || !m_RankArrays[1].resize_uninitialized(count))
        {
            // Clearing both arrays and the count makes the next non-empty sort allocate again
            // instead of using half-resized ranks.
            m_RankArrays[0].clear();
            m_RankArrays[1].clear();
            m_Count = 0;
            return false;
        }
        for (UInt32 i = 0; i < count; ++i)
            m_RankArrays[0][i] = i;
        m_Count = count;
    }
    UInt32* ranks = m_RankArrays[m_Current].data();
    if (count == 0)
        return true;

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    UInt32 previous = values[ranks[0]];
    for (UInt32 i = 0; i < count; ++i)
    {
        // Counting in key order is enough because passes only permute the keys; the sorted test
        // has to follow rank order.
        const UInt32 v = values[i];
        ++m_Histogram[v & 0xFF];
        ++m_Histogram[256 + ((v >> 8) & 0xFF)];
        ++m_Histogram[512 + ((v >> 16) & 0xFF)];
        ++m_Histogram[768 + (v >> 24)];
        const UInt32 inRankOrder = values[ranks[i]];
        if (sorted)
            sorted = isSigned ? SInt32(inRankOrder) >= SInt32(previous) : inRankOrder >= previous;
        previous = inRankOrder;
    }
    if (sorted)
        return true;

    UInt32 negatives = 0;
    if (isSigned)
        for (int j = 128; j < 256; ++j)
            negatives += m_Histogram[768 + j];

    for (int pass = 0; pass < 4; ++pass)
    {
        const UInt32* counts = m_Histogram + 256 * pass;
        // The counts add up to a non-zero count, so this search ends within the table.
        int firstUsed = 0;
        while (counts[firstUsed] == 0)
            ++firstUsed;
        // Every key has the same byte here: the order stays.
        if (counts[firstUsed] == count)
            continue;
        // For keys 5, -1, 3 the top bytes are 0, 255, 0 and negatives is 1: -1 goes to position 0
        // and the others start at 1.
        if (isSigned && pass == 3)
        {
            // Negative keys (top byte 128-255) come first.
            m_Position[0] = negatives;
            for (int j = 1; j < 128; ++j)
                m_Position[j] = m_Position[j - 1] + counts[j - 1];
            m_Position[128] = 0;
            for (int j = 129; j < 256; ++j)
                m_Position[j] = m_Position[j - 1] + counts[j - 1];
        }
        else
        {
            m_Position[0] = 0;
            for (int j = 1; j < 256; ++j)
                m_Position[j] = m_Position[j - 1] + counts[j - 1];
        }
        const int shift = pass * 8;
        UInt32* scratch = m_RankArrays[1 - m_Current].data();
        for (UInt32 i = 0; i < count; ++i)
        {
            const UInt32 rank = ranks[i];
            // Taking ranks in their present order and advancing the position keeps equal bytes in
            // order, on which later passes and chained sorts depend.
            scratch[m_Position[(values[rank] >> shift) & 0xFF]++] = rank;
        }
        m_Current = 1 - m_Current;
        ranks = scratch;
    }
    return true;
}
