/*
 * Builds part of one clip inside another: for each of the four curve lists, the records are cut to
 * the ordered range, given their binding fields and clamped ends, optionally closed with a loop
 * key, and appended to the matching list. Events are not copied, and no notification is sent, so
 * the caller has to call NotifyModified on the destination. The two clips must be different,
 * because appending to a list while iterating over it would invalidate the loop.
 */
#include "Runtime/Animation/AnimationClipUtility.h"
#include <algorithm>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CurveUtility.h"

namespace
{
void CopyCurveRecordFields(const QuaternionCurve& source, QuaternionCurve& destination) { destination.path = source.path; }
void CopyCurveRecordFields(const Vector3Curve& source, Vector3Curve& destination) { destination.path = source.path; }
void CopyCurveRecordFields(const FloatCurve& source, FloatCurve& destination)
{
    destination.path = source.path;
    destination.attribute = source.attribute;
    destination.classID = source.classID;
    destination.script = source.script;
}

// Rotations need the second step because q and -q are the same rotation, and interpolating
// components between keys of opposite sign would swing the wrong way.
void AddCopiedLoopFrame(KeyframeCurveQuat& curve, float time)
{
    AddLoopingKeyframe(curve, time);
    EnsureQuaternionContinuityLoopFrame(curve);
}
template<class T>
void AddCopiedLoopFrame(KeyframeCurve<T>& curve, float time)
{
    AddLoopingKeyframe(curve, time);
}

template<class Records>
void CopyCurvesInRange(const Records& source, Records& destination, float begin, float end, bool addLoopFrame, float rate)
{
    for (const typename Records::value_type& record : source)
    {
        typename Records::value_type copy;
        if (!CutCurve(record.curve, copy.curve, begin, end))
            continue;
        CopyCurveRecordFields(record, copy);
        copy.curve.SetPreInfinity(1);
        copy.curve.SetPostInfinity(1);
        // Cut keys start at 0, so cutting 2 to 3 at 60 samples per second puts the loop key at 1 +
        // 1/60, about 1.0167.
        if (addLoopFrame)
            AddCopiedLoopFrame(copy.curve, end - begin + 1.0f / rate);
        destination.push_back(copy);
    }
}
}  // namespace

void CopyAnimationClipCurves(const AnimationClip& source, AnimationClip& destination, float time1, float time2,
                             bool addLoopFrame)
{
    const float begin = std::min(time1, time2), end = std::max(time1, time2);
    const float rate = source.GetSampleRate();
    CopyCurvesInRange(source.GetRotationCurves(), destination.GetRotationCurves(), begin, end, addLoopFrame, rate);
    CopyCurvesInRange(source.GetPositionCurves(), destination.GetPositionCurves(), begin, end, addLoopFrame, rate);
    CopyCurvesInRange(source.GetScaleCurves(), destination.GetScaleCurves(), begin, end, addLoopFrame, rate);
    CopyCurvesInRange(source.GetFloatCurves(), destination.GetFloatCurves(), begin, end, addLoopFrame, rate);
}
