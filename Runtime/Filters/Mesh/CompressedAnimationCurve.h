#pragma once
// CompressedAnimationCurve: one rotation curve of a compressed clip. Key times in 1/100 s as
// packed differences, the key rotations as packed quaternions and the slopes in 6 bits over
// their range (only the in-slopes when every key's slopes agree).
#include "Runtime/Filters/Mesh/PackedBitVector.h"
#include "Runtime/Animation/QuaternionCurve.h"

class CompressedAnimationCurve
{
public:
    // Times relative to min(0, the earliest), in hundredths, each stored as the step from the last.
    void CompressTimeKeys(const KeyframeCurveQuat::KeyframeContainer& keys);
    // Sizes the keys to the stored count and sets their times (the earliest key of a curve with
    // negative times comes back at 0). False, the keys untouched, when the vector disagrees with its bytes.
    bool DecompressTimeKeys(KeyframeCurveQuat::KeyframeContainer& keys) const;

    void CompressQuatCurve(const QuaternionCurve& curve);
    // False (logged, the curve untouched) when the values or slopes do not match the key count.
    bool DecompressQuatCurve(QuaternionCurve& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    EngineString m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int m_PreInfinity = 0;
    int m_PostInfinity = 0;
};

// The fewest stored bytes of the record: an empty path, three empty packed vectors and the two wrap kinds.
template<> struct StoredRecordLayout<CompressedAnimationCurve> { static constexpr int kMinimumSize = 52; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
