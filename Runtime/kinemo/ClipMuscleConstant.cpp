#include "Runtime/kinemo/ClipMuscleConstant.h"
#include <cmath>

namespace
{
bool ClipCurveIndicesAreValid(const SInt32* indices, UInt64 count, UInt64 curveCount)
{
    for (UInt64 i = 0; i < count; ++i)
        if (indices[i] < -1 || (indices[i] >= 0 && UInt64(indices[i]) >= curveCount))
            return false;
    return true;
}
}  // namespace

bool IsValidClipMuscleConstant(const ClipMuscleConstant& constant, const char** why)
{
    // Data of a layout without the clip (an older file) leaves nothing to sample.
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return true;
    if (!IsValidStreamedClip(clip->m_StreamedClip, why))
        return false;
    const DenseClip& dense = clip->m_DenseClip;
    const UInt64 samples = dense.m_SampleArray.IsNull() ? 0 : dense.m_SampleArraySize;
    if (dense.m_FrameCount < 0 || UInt64(dense.m_FrameCount) * dense.m_CurveCount != samples ||
        (dense.m_CurveCount != 0 && dense.m_FrameCount == 0))
    {
        *why = "its dense samples do not fill its frames";
        return false;
    }
    if (dense.m_FrameCount != 0 && (!std::isfinite(dense.m_SampleRate) || !std::isfinite(dense.m_BeginTime)))
    {
        *why = "its dense timing is not a number";
        return false;
    }
    // Curve c is described by entry c of the binding (streamed curves first, then the dense ones);
    // this also bounds the per-curve state a sampler sizes from the counts by the stored bytes.
    const UInt64 curveCount = clip->GetCurveCount();
    const ValueArrayConstant* binding = clip->m_Binding.Get();
    const UInt64 bound = binding != nullptr && !binding->m_ValueArray.IsNull() ? binding->m_Count : 0;
    if (curveCount > bound)
    {
        *why = "a curve has no value in its binding";
        return false;
    }
    const UInt64 additional = constant.m_AdditionalCurveIndexArray.IsNull() ? 0 : constant.m_AdditionalCurveIndexCount;
    if (!ClipCurveIndicesAreValid(&constant.m_IndexArray[0], ClipMuscleConstant::kIndexArraySize, curveCount) ||
        !ClipCurveIndicesAreValid(constant.m_AdditionalCurveIndexArray.Get(), additional, curveCount))
    {
        *why = "a curve index is not below the curve count";
        return false;
    }
    return true;
}
