#pragma once
// ClipMuscleConstant: the compiled form of an animation clip for the Kinemo runtime, a constant
// blob owned by its clip: the curve data (Clip: streamed key frames, dense samples and the
// binding of curves to values), the humanoid delta pose, root-motion reference transforms, timing
// and looping settings. Records keep their fields in memory, type-tree and stream order.
#include "Runtime/kinemo/HumanPose.h"
#include "Runtime/kinemo/StreamedClip.h"
#include "Runtime/kinemo/ValueArray.h"

// Rows of m_CurveCount floats at m_BeginTime + row / m_SampleRate.
struct DenseClip
{
    int m_FrameCount = 0;
    UInt32 m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    UInt32 m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_FrameCount, "m_FrameCount", "int");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobArray(OffsetPtrArray<float>(m_SampleArraySize, m_SampleArray), "m_SampleArray", transfer);
    }
};

// A new Clip is all zero; m_Binding is allocated when first transferred.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        TransferOffsetPtr(m_Binding, "m_Binding", transfer);
    }
    // Streamed plus dense curves, in 64 bits (stored counts may be anything).
    UInt64 GetCurveCount() const { return UInt64(m_StreamedClip.curveCount) + UInt64(m_DenseClip.m_CurveCount); }
};

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

template<> struct StoredRecordLayout<ValueDelta> { static constexpr int kMinimumSize = 8; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };

struct alignas(16) ClipMuscleConstant
{
    // The humanoid slots of m_IndexArray: the motion xform, the body xform, the four goals, the 52
    // body muscles and the 20 muscles of each hand.
    enum { kIndexArraySize = 134 };

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    StaticArray<SInt32, kIndexArraySize> m_IndexArray;
    UInt32 m_AdditionalCurveIndexCount = 0;
    OffsetPtr<SInt32> m_AdditionalCurveIndexArray;
    UInt32 m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (UInt32 i = 0; i < kIndexArraySize; ++i)
            m_IndexArray[i] = -1;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_MotionStartX, "m_MotionStartX");
        transfer.Transfer(m_MotionStopX, "m_MotionStopX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        TransferOffsetPtr(m_Clip, "m_Clip", transfer);
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticArray(m_IndexArray, "m_IndexArray", transfer);
        TransferBlobArray(OffsetPtrArray<SInt32>(m_AdditionalCurveIndexCount, m_AdditionalCurveIndexArray),
                          "m_AdditionalCurveIndexArray", transfer);
        TransferBlobArray(OffsetPtrArray<ValueDelta>(m_ValueArrayDeltaCount, m_ValueArrayDelta), "m_ValueArrayDelta",
                          transfer);
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
    }
};

// True when the constant can be sampled without leaving its data: it has no Clip (nothing to
// sample), or its streamed key frames pass IsValidStreamedClip, its dense clip has m_FrameCount x
// m_CurveCount samples (at least one row when it has curves, with finite timing), its binding holds
// a value for every curve, and every entry of m_IndexArray and m_AdditionalCurveIndexArray is -1
// or below the clip's curve count. Otherwise false with the reason in why.
bool IsValidClipMuscleConstant(const ClipMuscleConstant& constant, const char** why);
