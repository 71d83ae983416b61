#pragma once
// RankRadixSort: a stable radix sort of 32-bit keys that produces a rank list (the positions of
// the keys in ascending order) instead of moving the keys. Sorting another key column of the same
// length starts from the previous ranks, so chained sorts order by the last column, then the one
// before, and so on. Used by one thread.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class RankRadixSort
{
public:
    RankRadixSort();

    // Sorts count keys, as signed or unsigned 32-bit numbers; false when the rank arrays cannot be
    // had. A count other than the previous sort's starts from the identity ranks.
    bool Sort(const UInt32* values, UInt32 count, bool isSigned);
    // count ranks: values[ranks[0]] is the smallest key.
    const UInt32* GetRanks() const { return m_RankArrays[m_Current].data(); }

private:
    // The current ranks and the scratch array, exchanged after every pass.
    dynamic_array<UInt32> m_RankArrays[2];
    int m_Current;
    UInt32 m_Count;
    UInt32 m_Histogram[4 * 256];
    UInt32 m_Position[256];
};
