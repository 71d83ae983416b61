#pragma once
// Vector3Curve: a clip's position or scale curve of one transform, with the binding hash the
// legacy binder caches (0 until computed, never stored).
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

struct Vector3Curve
{
    EngineString path;
    KeyframeCurveVec3 curve;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// The fewest stored bytes of the record: a curve of no keys (count and two wrap kinds) and an empty path.
template<> struct StoredRecordLayout<Vector3Curve> { static constexpr int kMinimumSize = 16; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
