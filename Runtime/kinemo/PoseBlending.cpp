// xform, skeleton pose and human pose blending operations and the human pose mirror.
#include "Runtime/kinemo/PoseBlending.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "Runtime/kinemo/HumanMuscleSpace.h"
#include "Runtime/kinemo/KinemoMath.h"

namespace
{
// Component-wise power, used to weight scales: weight 0 gives 1 in each component, and weight 1
// gives the scale back.
float4 PoseFloat4Pow(const float4& a, float w)
{
    return float4(std::pow(a.x, w), std::pow(a.y, w), std::pow(a.z, w), std::pow(a.w, w));
}

// Both flags must be set. A node that is enabled by the mask but not marked as written by the
// layer is left out of the blend.
bool SkeletonNodeSelected(const UInt32* flags, UInt32 node)
{
    const UInt32 both = kSkeletonNodeMaskEnabled | kSkeletonNodeLayerWritten;
    return (flags[node] & both) == both;
}

bool SameHumanPoseMask(const HumanPoseMask& a, const HumanPoseMask& b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// Calls f(index of the goal or -1 for the root, destination xform, source xform) for every xform
// part of two poses and g(destination muscles, source muscles, count, mask bit) for muscle parts.
template<class XformFunction, class MuscleFunction>
void ForEachHumanPosePart(HumanPose& d, const HumanPose& s, XformFunction f, MuscleFunction g)
{
    // The first argument f gets is the part's mask bit, which callers pass straight to
    // HumanPoseMask::Test.
    f(kHumanPoseMaskRoot, d.m_RootX, s.m_RootX);
    for (int goal = 0; goal < HumanPose::kGoalCount; ++goal)
        f(kHumanPoseMaskFirstGoal + goal, d.m_GoalArray[goal].m_X, s.m_GoalArray[goal].m_X);
    // Body muscles are passed one at a time because each has its own mask bit. A hand's muscles
    // share one bit and go as a block.
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        g(&d.m_DoFArray[m], &s.m_DoFArray[m], 1, kHumanPoseMaskFirstMuscle + m);
    g(&d.m_LeftHandPose.m_DoFArray[0], &s.m_LeftHandPose.m_DoFArray[0], HandPose::kDoFCount, kHumanPoseMaskLeftHand);
    g(&d.m_RightHandPose.m_DoFArray[0], &s.m_RightHandPose.m_DoFArray[0], HandPose::kDoFCount, kHumanPoseMaskRightHand);
}

// The running weighted average of xforms: translations summed, rotations summed on the side of
// the running sum, scales multiplied by their powers; a weight sum below 1 adds the identity's share.
struct XformAverage
{
    float4 t, q, s{1.0f, 1.0f, 1.0f, 1.0f};
    float weightSum = 0.0f;

    void Accumulate(const xform& x, float w)
    {
        // Weights are not divided by their sum: with 0.8 and 0.6 the translations add up to 1.4
        // shares. Callers wanting a true average must pass weights that sum to 1.
        t = Float4Add(t, Float4Scale(x.t, w));
        // q and -q are the same rotation, so a term pointing away from the running sum is negated.
        // Otherwise two equal rotations stored with opposite signs would cancel out.
        q = Float4Add(q, Float4Scale(x.q, Float4Dot(q, x.q) < 0.0f ? -w : w));
        s = Float4Mul(s, PoseFloat4Pow(x.s, w));
        weightSum += w;
    }
    xform Result() const
    {
        xform r;
        r.t = t;
        r.q = q;
        // The identity quaternion has only a w part, so its missing share goes there: weights
        // summing to 0.25 add 0.75. A sum above 1 adds nothing. Translation and scale need no such
        // step, since their identities are 0 and 1.
        r.q.w += std::min(std::max(1.0f - weightSum, 0.0f), 1.0f);
        r.q = QuatNormalize(r.q);
        r.s = s;
        return r;
    }
};
}  // namespace

// Sets 32 + 27 = 59 bits. HumanPoseCopyMasked compares both words exactly, so a mask counts as
// full only if the upper 5 bits of word1 are clear.
HumanPoseMask HumanPoseFullMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0x07FFFFFFu;
    return mask;
}

// ------------------------------------------------------------ xform
void XformMirror(xform& x)
{
    // Reflects across the x = 0 plane: the position's x flips, and so do the turns about y and z,
    // while the turn about x and the scale stay. Applying it twice restores the input.
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
}

xform XformRelative(const xform& a, const xform& b) { return XformInvMul(b, a); }

// Composes a with the inverse of b. Each component of b.s must be non-zero, because it is a
// divisor. Without rotation, a.t.x = 5 with scale 2 and b.t.x = 2 with scale 1 give 5 + 2 * (-2) =
// 1.
xform XformMulInv(const xform& a, const xform& b)
{
    const float4 one(1.0f, 1.0f, 1.0f, 1.0f);
    const float4 back = QuatMulVec(QuatConj(b.q), Float4Scale(b.t, -1.0f));
    xform r;
    r.t = Float4Add(a.t, QuatMulVec(a.q, Float4Mul(Float4Mul(a.s, Float4Div(one, b.s)), back)));
    r.q = QuatNormalize(QuatMul(a.q, QuatConj(b.q)));
    r.s = Float4Div(a.s, b.s);
    return r;
}

// Scales the xform's effect rather than its numbers: at weight 0.5 a translation of 6 becomes 3,
// but a scale of 4 becomes 2, its square root.
xform XformWeight(float w, const xform& x)
{
    xform r;
    r.t = Float4Scale(x.t, w);
    r.q = QuatScaleWeight(x.q, w);
    r.s = PoseFloat4Pow(x.s, w);
    return r;
}

xform XformLerp(const xform& a, const xform& b, float w)
{
    xform r;
    r.t = Float4Add(a.t, Float4Scale(Float4Sub(b.t, a.t), w));
    r.q = QuatLerp(a.q, b.q, float4(w, w, w, w));
    // Scale is blended geometrically: halfway between 1 and 4 is 2, not 2.5.
    r.s = Float4Mul(PoseFloat4Pow(a.s, 1.0f - w), PoseFloat4Pow(b.s, w));
    return r;
}

xform XformWeightedAverage(UInt32 n, const xform* x, const float* w)
{
    XformAverage average;
    for (UInt32 i = 0; i < n; ++i)
        average.Accumulate(x[i], w[i]);
    return average.Result();
}

// Extracts the heading. The up axis is turned by q, and the shortest rotation bringing it back is
// applied on top of q. What remains keeps up fixed, so it is a turn about y, and the x and z left
// by rounding are dropped.
float4 QuatYaw(const float4& q)
{
    const float4 up(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 untilt = QuatNormalize(QuatFromTo(QuatMulVec(q, up), up));
    const float4 r = QuatMul(untilt, q);
    return QuatNormalize(float4(0.0f, r.y, 0.0f, r.w));
}

float4 QuatYawAngle(float angle)
{
    // The clamp stays just short of a quarter turn, where the tangent would blow up and change
    // sign. Angles beyond about half a turn therefore saturate instead of wrapping.
    const float half = std::min(std::max(angle * 0.5f, -1.5707954f), 1.5707954f);
    // Normalizing (0, tan h, 0, 1) gives (0, sin h, 0, cos h). For an angle of 1.5708, h is 0.7854
    // and the result is about (0, 0.707, 0, 0.707).
    return QuatNormalize(float4(0.0f, std::tan(half), 0.0f, 1.0f));
}

// Reads x, y and z as half-angle tangents and ignores the incoming w: x = 1 with y and z 0 gives a
// quarter turn about x.
float4 QuatRebuild(const float4& q) { return QuatNormalize(float4(q.x, q.y, q.z, 1.0f)); }

// ------------------------------------------------------------ SkeletonPose
void SkeletonPoseCopyMasked(SkeletonPose& destination, const SkeletonPose& source, const UInt32* flags)
{
    // Needs only the mask flag, not the layer-written one. Nodes that are not enabled keep their
    // destination value, unlike HumanPoseCopyMasked, which resets unselected parts.
    for (UInt32 i = 0; i < destination.m_Count; ++i)
        if (flags[i] & kSkeletonNodeMaskEnabled)
            destination.m_X[i] = source.m_X[i];
}

void SkeletonPoseWeightedAverage(SkeletonPose& destination, UInt32 n, const SkeletonPose* const* poses, const float* w)
{
    for (UInt32 node = 0; node < destination.m_Count; ++node)
    {
        // Each node's average is complete before it is stored, so the destination may also be one
        // of the input poses.
        XformAverage average;
        for (UInt32 k = 0; k < n; ++k)
            average.Accumulate(poses[k]->m_X[node], w[k]);
        destination.m_X[node] = average.Result();
    }
}

void SkeletonPoseBlendOverride(SkeletonPose& destination, const SkeletonPose& source, float w, const UInt32* flags)
{
    // Written as a negated comparison so that a NaN weight also leaves the destination untouched.
    if (!(w > 0.0f))
        return;
    for (UInt32 i = 0; i < destination.m_Count; ++i)
        if (SkeletonNodeSelected(flags, i))
            destination.m_X[i] = w < 1.0f ? XformLerp(destination.m_X[i], source.m_X[i], w) : source.m_X[i];
}

void SkeletonPoseBlendAdditive(SkeletonPose& destination, const SkeletonPose& source, float w, const UInt32* flags)
{
    if (!(w > 0.0f))
        return;
    for (UInt32 i = 0; i < destination.m_Count; ++i)
        if (SkeletonNodeSelected(flags, i))
            destination.m_X[i] = XformMul(destination.m_X[i], XformWeight(w, source.m_X[i]));
}

void SkeletonPoseDifference(SkeletonPose& pose, const SkeletonPose& reference)
{
    for (UInt32 i = 0; i < pose.m_Count; ++i)
        pose.m_X[i] = XformRelative(pose.m_X[i], reference.m_X[i]);
}

// ------------------------------------------------------------ HumanPose
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (SameHumanPoseMask(mask, HumanPoseFullMask()))
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    // Unselected parts do not keep their old values: xforms become the default xform and muscles
    // 0.
    ForEachHumanPosePart(
        destination, source, [&](int bit, xform& d, const xform& s) { d = mask.Test(bit) ? s : xform(); },
        [&](float* d, const float* s, int count, int bit) {
            const bool keep = mask.Test(bit);
            for (int i = 0; i < count; ++i)
                d[i] = keep ? s[i] : 0.0f;
        });
}

void HumanPoseBlendOverride(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask)
{
    if (!(w > 0.0f))
        return;
    ForEachHumanPosePart(
        destination, source,
        [&](int bit, xform& d, const xform& s) {
            if (mask.Test(bit))
                d = w < 1.0f ? XformLerp(d, s, w) : s;
        },
        [&](float* d, const float* s, int count, int bit) {
            if (!mask.Test(bit))
                return;
            for (int i = 0; i < count; ++i)
                d[i] = w < 1.0f ? w * s[i] + (1.0f - w) * d[i] : s[i];
        });
}

void HumanPoseBlendAdditive(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask)
{
    if (!(w > 0.0f))
        return;
    ForEachHumanPosePart(
        destination, source,
        [&](int bit, xform& d, const xform& s) {
            // Xforms compose while muscles add: a muscle at 0.2 with a source of 0.6 at weight 0.5
            // ends at 0.5.
            if (mask.Test(bit))
                d = XformMul(d, XformWeight(w, s));
        },
        [&](float* d, const float* s, int count, int bit) {
            if (!mask.Test(bit))
                return;
            for (int i = 0; i < count; ++i)
                d[i] += w * s[i];
        });
}

// The destination must not be one of the input poses: its muscles are cleared before any input is
// read.
void HumanPoseWeightedAverage(HumanPose& destination, UInt32 n, const HumanPose* const* poses, const float* w)
{
    // Muscles: the weighted sums.
    HumanPoseClearMuscles(destination);
    for (UInt32 k = 0; k < n; ++k)
        ForEachHumanPosePart(
            destination, *poses[k], [](int, xform&, const xform&) {},
            [&](float* d, const float* s, int count, int) {
                for (int i = 0; i < count; ++i)
                    d[i] += w[k] * s[i];
            });
    // The root and each goal: the xform average.
    for (int part = -1; part < HumanPose::kGoalCount; ++part)
    {
        // Part -1 stands for the root. Each part has its own average, so the sign choice for one
        // rotation does not affect another.
        XformAverage average;
        for (UInt32 k = 0; k < n; ++k)
            average.Accumulate(part < 0 ? poses[k]->m_RootX : poses[k]->m_GoalArray[part].m_X, w[k]);
        (part < 0 ? destination.m_RootX : destination.m_GoalArray[part].m_X) = average.Result();
    }
}

void HumanPoseAdd(HumanPose& result, const HumanPose& a, const HumanPose& b)
{
    // Copying a first lets the walk update result in place. Since b is read afterwards, result
    // must not be the same object as b.
    HumanPoseCopy(result, a, false);
    ForEachHumanPosePart(
        result, b, [](int, xform& d, const xform& s) { d = XformMul(d, s); },
        [](float* d, const float* s, int count, int) {
            for (int i = 0; i < count; ++i)
                d[i] += s[i];
        });
}

void HumanPoseDifference(HumanPose& result, const HumanPose& pose, const HumanPose& reference)
{
    // As in HumanPoseAdd, result is overwritten before the reference is read, so the two must be
    // different objects.
    HumanPoseCopy(result, pose, false);
    ForEachHumanPosePart(
        result, reference, [](int, xform& d, const xform& s) { d = XformRelative(d, s); },
        [](float* d, const float* s, int count, int) {
            for (int i = 0; i < count; ++i)
                d[i] -= s[i];
        });
}

void HumanPoseScale(HumanPose& result, const HumanPose& pose, float w)
{
    HumanPoseCopy(result, pose, false);
    // The walk needs a second pose, but both functions ignore it and scale the values already
    // copied into result.
    ForEachHumanPosePart(
        result, pose, [&](int, xform& d, const xform&) { d = XformWeight(w, d); },
        [&](float* d, const float*, int count, int) {
            for (int i = 0; i < count; ++i)
                d[i] *= w;
        });
}

// Leaves the root and goal xforms alone, so HumanPoseWeightedAverage has to store those itself.
void HumanPoseClearMuscles(HumanPose& pose)
{
    pose.m_DoFArray = StaticArray<float, HumanPose::kDoFCount>();
    pose.m_LeftHandPose.m_DoFArray = StaticArray<float, HandPose::kDoFCount>();
    pose.m_RightHandPose.m_DoFArray = StaticArray<float, HandPose::kDoFCount>();
}

bool HumanPoseMaskHasLegs(const HumanPoseMask& mask)
{
    for (int bit = 19; bit <= 34; ++bit)
        if (!mask.Test(bit))
            return false;
    return true;
}

void HumanPoseMirror(HumanPose& pose)
{
    XformMirror(pose.m_RootX);
    for (int goal = 0; goal < HumanPose::kGoalCount; ++goal)
        XformMirror(pose.m_GoalArray[goal].m_X);
    // Goals trade places in pairs, 0 with 1 and 2 with 3, after each has been reflected.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    const float4 halfTurnY(0.0f, 1.0f, 0.0f, 0.0f), halfTurnZ(0.0f, 0.0f, 1.0f, 0.0f);
    for (int goal = 0; goal < HumanPose::kGoalCount; ++goal)
    {
        float4& q = pose.m_GoalArray[goal].m_X.q;
        // The quaternions (0,1,0,0) and (0,0,1,0) are half turns. Multiplied on the right, they
        // turn each goal about its own axis: y for the first pair, z for the second.
        q = QuatNormalize(QuatMul(q, goal < 2 ? halfTurnY : halfTurnZ));
    }
    StaticArray<float, HumanPose::kDoFCount>& m = pose.m_DoFArray;
    // Muscles 0 to 17 have no partner to swap with, so mirroring only changes signs. Here 0 and 3
    // keep theirs.
    for (int i : {1, 2, 4, 5})
        m[i] = -m[i];
    // Signs for muscles 6 to 17 in order: 7, 8, 10, 11, 13, 15 and 17 are negated, the others
    // kept.
    static const float kNeckHeadEyesJaw[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 12; ++i)
        m[6 + i] *= kNeckHeadEyesJaw[i];
    // Paired muscles swap sides without a sign change: 18 to 25 with 26 to 33.
    for (int i = 0; i < 8; ++i)
        std::swap(m[18 + i], m[26 + i]);
    // The second paired block has nine muscles a side: 34 to 42 with 43 to 51.
    for (int i = 0; i < 9; ++i)
        std::swap(m[34 + i], m[43 + i]);
    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
}
