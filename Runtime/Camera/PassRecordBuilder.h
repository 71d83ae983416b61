#pragma once
// The pass records the forward and vertex-lit loops make for one queue entry: one per pass of its
// subshader that the loop draws, in pass order.
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/dynamic_array.h"

// Appends a record for each pass isDrawn accepts, with the data dataOf(passIndex, pass) gives; the
// first is marked with firstBit and, when two or more passes are drawn, every one with multipleBit.
template<class Record, class IsDrawn, class DataOf>
void AppendDrawnPassRecords(const Prismel::SubShader& sub, UInt32 entryIndex, UInt32 firstBit, UInt32 multipleBit,
                            IsDrawn isDrawn, DataOf dataOf, dynamic_array<Record>& records)
{
    int drawn = 0;
    for (int p = 0; p < sub.GetPassCount() && drawn < 2; ++p)
        drawn += isDrawn(*sub.GetPass(p)) ? 1 : 0;
    bool first = true;
    for (int p = 0; p < sub.GetPassCount(); ++p)
    {
        const Prismel::Pass& pass = *sub.GetPass(p);
        if (!isDrawn(pass))
            continue;
        Record record;
        record.entryIndex = entryIndex;
        record.data = dataOf(p, pass);
        if (drawn >= 2)
            record.data |= multipleBit;
        if (first)
            record.data |= firstBit;
        first = false;
        records.push_back(record);
    }
}
