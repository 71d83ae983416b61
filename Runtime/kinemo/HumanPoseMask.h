#pragma once
// HumanPoseMask: a 64-bit mask over the humanoid parts; part k is bit (k mod 32) of word0 when
// k < 32, else of word1.
#include "Runtime/kinemo/KinemoBlob.h"

struct HumanPoseMask
{
    UInt32 word0 = 0;
    UInt32 word1 = 0;

    bool Test(int part) const { return ((part < 32 ? word0 : word1) >> (part & 31)) & 1u; }
    void Set(int part, bool value)
    {
        UInt32& word = part < 32 ? word0 : word1;
        const UInt32 bit = 1u << (part & 31);
        word = value ? (word | bit) : (word & ~bit);
    }

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
    }
};

template<> struct StoredRecordLayout<HumanPoseMask> { static constexpr int kMinimumSize = 8; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
