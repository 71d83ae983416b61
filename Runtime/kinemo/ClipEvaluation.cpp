// Clip times, curve sampling, generic root motion and generic curves.
#include "Runtime/kinemo/ClipEvaluation.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/PoseBlending.h"

namespace
{
// The first humanoid slot of each block of m_IndexArray.
enum
{
    // An xform takes seven slots, three of translation and four of rotation, so the four goals
    // start at 14, 21, 28 and 35 and the muscles follow at 42.
    kClipSlotBody = 7,
    kClipSlotGoals = 14,
    kClipSlotMuscles = 42,
    kClipSlotLeftHand = 94,
    kClipSlotRightHand = 114
};

// Treats the xform as a row of floats: lanes 0 to 2 are the translation, 4 to 7 the rotation and 8
// to 10 the scale. Lane 3 is the unused fourth float of the translation. The node flag bits use
// the same numbers.
float* XformLane(xform& x, int component) { return &x.t.x + component; }
float XformLaneValue(const xform& x, int component) { return (&x.t.x)[component]; }

float SampledValue(const ClipMuscleConstant& clip, const float* values, UInt32 count, int slot, float missing)
{
    // The slot holds a curve number; a negative one, or one past the sampled values, counts as
    // missing.
    const SInt32 curve = clip.m_IndexArray[slot];
    return curve >= 0 && UInt32(curve) < count ? values[curve] : missing;
}

// The motion xform (slots 0-6) or any seven-slot xform of the sampled values; rotation normalized.
xform SampledXform(const ClipMuscleConstant& clip, const float* values, UInt32 count, int firstSlot)
{
    xform x;
    x.t = float4(SampledValue(clip, values, count, firstSlot, 0.0f), SampledValue(clip, values, count, firstSlot + 1, 0.0f),
                 SampledValue(clip, values, count, firstSlot + 2, 0.0f), 0.0f);
    // A missing w reads 1 while x, y and z read 0, so a clip without rotation curves gives the
    // identity and not a zero quaternion.
    x.q = QuatNormalize(float4(SampledValue(clip, values, count, firstSlot + 3, 0.0f), SampledValue(clip, values, count, firstSlot + 4, 0.0f),
                               SampledValue(clip, values, count, firstSlot + 5, 0.0f), SampledValue(clip, values, count, firstSlot + 6, 1.0f)));
    return x;
}

// A leaf's curves sampled into its value array through its streamed cache.
struct LeafSampler
{
    LeafSampler(const ClipMuscleConstant& c, ValueArray& values, StreamedClipMemory& streamed)
        : clip(c), out(values.m_FloatValues.Get()), count(values.m_FloatCount), cache(streamed)
    {
    }
    // Each call overwrites the values of the last one, so what is needed from a sample must be
    // read with Xform before the next call.
    void At(float time) const { SampleClipCurves(*clip.m_Clip, time, cache, out, count); }
    // The seven-slot xform from firstSlot of the last sample.
    xform Xform(int firstSlot) const { return SampledXform(clip, out, count, firstSlot); }

    const ClipMuscleConstant& clip;
    float* out;
    UInt32 count;
    StreamedClipMemory& cache;
};

// Steps 3 to 6 of the motion references: level and orientation offsets, the kept originals and
// the loop-blend flags, on references[0] (the start) and the others.
void OffsetReferences(const ClipMuscleConstant& clip, xform* references, int count)
{
    // The factor turns the offset from degrees into radians.
    float4 rotation = QuatYawAngle(clip.m_OrientationOffsetY * 0.017453292f);
    float4 offset(0.0f, clip.m_Level, 0.0f, 0.0f);
    const xform start = references[0];
    // Taking off the start's height puts the start at m_Level and keeps the others' distance from
    // it: with a start at 0.3 and a level of 0.1, a reference at 0.5 ends at 0.3.
    if (clip.m_KeepOriginalPositionY)
        offset.y -= start.t.y;
    if (clip.m_KeepOriginalPositionXZ)
    {
        offset.x -= start.t.x;
        offset.z -= start.t.z;
    }
    // The start's own rotation is cancelled, so the start ends with the yaw offset alone and the
    // others with their turn since the start.
    if (clip.m_KeepOriginalOrientation)
        rotation = QuatNormalize(QuatMul(rotation, QuatConj(start.q)));
    for (int i = 0; i < count; ++i)
    {
        references[i].t = Float4Add(references[i].t, offset);
        references[i].q = QuatNormalize(QuatMul(rotation, references[i].q));
    }
    // This needs the offset start, so it follows the loop above. A component shared with the start
    // shows no motion between references; for a humanoid it then remains in the body's pose
    // relative to its reference.
    for (int i = 1; i < count; ++i)
    {
        if (clip.m_LoopBlendOrientation)
            references[i].q = references[0].q;
        if (clip.m_LoopBlendPositionY)
            references[i].t.y = references[0].t.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            references[i].t.x = references[0].t.x;
            references[i].t.z = references[0].t.z;
        }
    }
}
// The root motion of a step from the previous reference P to the current C; a looping clip that
// wrapped goes through the stop E and the start S. Only the yaw of the rotation remains, and the
// loop-blended components are removed.
xform StepDelta(const ClipMuscleConstant& clip, const ClipInput& input, float nPrevious, float nCurrent, const xform& P,
                const xform& C, const xform& S, const xform& E)
{
    xform delta;
    // A jump of more than half a cycle is taken as a wrap. Going from 0.9 to 0.1, the motion since
    // the start is appended to the stop, so the step covers the last 0.1 and the first 0.1 of the
    // cycle; from 0.1 to 0.9 the same is done backwards.
    if (clip.m_LoopBlend && std::fabs(nCurrent - nPrevious) > 0.5f)
        delta = nCurrent < nPrevious ? XformRelative(XformMul(E, XformRelative(C, S)), P)
                                     : XformRelative(XformMul(S, XformRelative(C, E)), P);
    else if (clip.m_LoopBlend ? nCurrent == nPrevious : input.m_Time == input.m_PreviousTime)
        delta = xform();
    else
        delta = XformRelative(C, P);
    // Dividing y by w and dropping x and z leaves the turn about the vertical once normalized. The
    // small substitute for w = 0 keeps a half turn finite.
    const float w = delta.q.w == 0.0f ? 0.000001f : delta.q.w;
    delta.q = float4(0.0f, delta.q.y / w, 0.0f, 1.0f);
    if (clip.m_LoopBlendPositionY)
        delta.t.y = 0.0f;
    if (clip.m_LoopBlendPositionXZ)
        delta.t.x = delta.t.z = 0.0f;
    // With y at 0 the quaternion is (0, 0, 0, 1), no turn; this must come before the
    // normalization.
    if (clip.m_LoopBlendOrientation)
        delta.q.y = 0.0f;
    delta.q = QuatNormalize(delta.q);
    return delta;
}
// The sampled humanoid pose: root, four goals, body and hand muscles (missing slots as the
// identity or 0); look-at values and goal weights stay.
void SampledHumanPose(const ClipMuscleConstant& clip, const float* values, UInt32 count, HumanPose& pose)
{
    pose.m_RootX = SampledXform(clip, values, count, kClipSlotBody);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        pose.m_GoalArray[g].m_X = SampledXform(clip, values, count, kClipSlotGoals + 7 * g);
    for (int m = 0; m < HumanPose::kDoFCount; ++m)
        pose.m_DoFArray[m] = SampledValue(clip, values, count, kClipSlotMuscles + m, 0.0f);
    for (int m = 0; m < HandPose::kDoFCount; ++m)
    {
        pose.m_LeftHandPose.m_DoFArray[m] = SampledValue(clip, values, count, kClipSlotLeftHand + m, 0.0f);
        pose.m_RightHandPose.m_DoFArray[m] = SampledValue(clip, values, count, kClipSlotRightHand + m, 0.0f);
    }
}

// The half turn is the right-hand factor, applied after mirroring; the caller chooses its axis, Y
// for feet and Z for hands.
void MirrorGoalXform(xform& x, const float4& halfTurn)
{
    XformMirror(x);
    x.q = QuatNormalize(QuatMul(x.q, halfTurn));
}

// Cycles a target may lie ahead of the current time: more would only stall the job on a
// script's far-off target time.
const int kMaxTargetCycles = 1024;
}  // namespace

float ComputeClipTime(const ClipMuscleConstant& clip, float T, float cycleOffset, bool reverse, float& normalized, int& cycles)
{
    const float cycle = clip.m_CycleOffset + cycleOffset;
    float n = std::min(std::max(T, 0.0f), 1.0f);
    cycles = 0;
    if (clip.m_LoopBlend)
    {
        const float shifted = T + cycle;
        const float whole = std::floor(shifted);
        n = shifted - whole;
        // Converting a float outside the range of int is undefined, so such a time, infinity or
        // NaN reports 0 cycles.
        cycles = std::isfinite(whole) && std::fabs(whole) < 2e9f ? int(whole) : 0;
    }
    // Reversing after the split turns the position within the cycle but leaves the cycle count as
    // it was.
    if (reverse)
        n = 1.0f - n;
    normalized = n;
    return clip.m_StartTime + (clip.m_StopTime - clip.m_StartTime) * n;
}

// Samples are stored in rows of one value per curve, and the result is a linear blend of two
// neighbouring rows. At a rate of 30 from 0, time 0.05 gives f = 1.5, halfway between rows 1 and
// 2.
void SampleDenseClip(const DenseClip& clip, float time, float* out)
{
    const UInt32 curves = clip.m_CurveCount;
    if (curves == 0)
        return;
    // The frame count is cut to the whole rows that the array really holds, so the row pointers
    // below stay inside it.
    const int frames = int(std::min<UInt64>(UInt64(std::max(clip.m_FrameCount, 0)), clip.m_SampleArraySize / curves));
    if (frames == 0)
    {
        std::fill(out, out + curves, 0.0f);
        return;
    }
    // A time that is not a number (a script's state time can be anything) samples the first row:
    // its row index would otherwise be the integer conversion of NaN, far outside the rows.
    float f = (time - clip.m_BeginTime) * clip.m_SampleRate;
    if (std::isnan(f))
        f = 0.0f;
    const float whole = std::trunc(f);
    const float u = f - whole;
    const float lastRow = float(frames - 1);
    // Clamping is done on floats, before the conversion, because a far-off time might not fit an
    // int. With 10 rows, f = 12.5 makes both rows 9, and the blend returns the last one.
    const int a = int(std::min(std::max(whole, 0.0f), lastRow));
    const int b = int(std::min(std::max(whole + 1.0f, 0.0f), lastRow));
    const float* rowA = clip.m_SampleArray.Get() + size_t(a) * curves;
    const float* rowB = clip.m_SampleArray.Get() + size_t(b) * curves;
    for (UInt32 i = 0; i < curves; ++i)
        out[i] = rowA[i] + u * (rowB[i] - rowA[i]);
}

void SampleClipCurves(const Clip& clip, float time, StreamedClipMemory& cache, float* out, UInt32 count)
{
    // The output holds the streamed curves first and the dense ones after them. If the streamed
    // part is skipped, because it does not fit or the cache was made for another count, its
    // entries keep their old values and the dense curves still start behind them.
    const UInt32 streamed = clip.m_StreamedClip.curveCount;
    if (streamed > 0 && streamed <= count && cache.curveCount == streamed)
        SampleStreamedClip(clip.m_StreamedClip, cache, time, out);
    const UInt32 dense = clip.m_DenseClip.m_CurveCount;
    if (dense > 0 && streamed + dense <= count)
        SampleDenseClip(clip.m_DenseClip, time, out + streamed);
}

void EvaluateGenericLeaf(const ClipMuscleConstant& clip, const ClipInput& input, ClipMemory& memory, ClipBindings& bindings)
{
    if (clip.m_Clip.IsNull() || memory.m_Values == nullptr || memory.m_Values->m_Values == nullptr || bindings.m_CurveBinding == nullptr)
        return;
    const LeafSampler sample{clip, *memory.m_Values->m_Values, bindings.m_CurveBinding->m_StreamedCache};
    // Both are reset first, so a clip without motion curves reports no root motion and not that of
    // an earlier call.
    memory.m_DX = xform();
    memory.m_MotionX = xform();
    float nPrevious = 0.0f, nCurrent = 0.0f;
    int cycles = 0;
    if (clip.m_IndexArray[0] >= 0)
    {
        const float tp = ComputeClipTime(clip, input.m_PreviousTime, input.m_CycleOffset, input.m_Reverse, nPrevious, cycles);
        const float tc = ComputeClipTime(clip, input.m_Time, input.m_CycleOffset, input.m_Reverse, nCurrent, cycles);
        // The previous motion is read before the values are overwritten by the sample at the
        // current time.
        sample.At(tp);
        xform references[4];  // start, stop, previous, current
        references[2] = sample.Xform(0);
        sample.At(tc);
        references[3] = sample.Xform(0);
        references[0] = clip.m_MotionStartX;
        references[1] = clip.m_MotionStopX;
        // Reduced to yaw before the offsets, so that tilt in the animated root does not enter the
        // root motion.
        for (xform& r : references)
            r.q = QuatYaw(r.q);
        OffsetReferences(clip, references, 4);
        const xform &S = references[0], &E = references[1], &P = references[2], &C = references[3];
        memory.m_MotionX = C;
        memory.m_MotionStartX = S;
        memory.m_MotionStopX = E;
        memory.m_DX = StepDelta(clip, input, nPrevious, nCurrent, P, C, S, E);
    }
    // This sample is the one left behind: ApplyGenericCurves reads its values and the cycle
    // fraction. It stands outside the branch because clips without motion curves need it too.
    const float tc = ComputeClipTime(clip, input.m_Time, input.m_CycleOffset, input.m_Reverse, nCurrent, cycles);
    memory.m_CycleFraction = nCurrent;
    sample.At(tc);
}

// Writes the sampled curves into the leaf pose, fills the rest from the default pose, takes the
// root motion out of the root bone and, for a looping clip, spreads the gap between start and stop
// over the cycle. For that, second and third receive the clip's start and stop poses, and global
// is scratch. It expects memory to hold a finished leaf evaluation.
void ApplyGenericCurves(const AvatarConstant& avatar, SkeletonPose& leafPose, SkeletonPose& global, UInt32* flags,
                        SkeletonPose& second, SkeletonPose& third, const SkeletonPose& defaultPose, const ClipMuscleConstant& clip,
                        const ClipMemory& memory, const ClipBindings& bindings)
{
    const Skeleton* skeleton = avatar.m_Skeleton.Get();
    if (skeleton == nullptr || bindings.m_CurveBinding == nullptr || memory.m_Values == nullptr || memory.m_Values->m_Values == nullptr)
        return;
    const UInt32 nodes = std::min(std::min(leafPose.m_Count, defaultPose.m_Count), skeleton->m_Count);
    const ValueArray& values = *memory.m_Values->m_Values;
    const GenericCurveBinding& binding = *bindings.m_CurveBinding;
    const bool loop = clip.m_LoopBlend;
    const UInt32 curves = std::min(binding.m_Count, values.m_FloatCount);
    for (UInt32 j = 0; j < curves; ++j)
    {
        // A curve whose target lies outside the pose or the lanes is passed over.
        const CurveTargetBinding& target = binding.m_Targets[j];
        if (target.m_NodeIndex < 0 || UInt32(target.m_NodeIndex) >= nodes || target.m_Component < 0 || target.m_Component > 10)
            continue;
        const int c = target.m_Component;
        *XformLane(leafPose.m_X[target.m_NodeIndex], c) = values.m_FloatValues[j];
        // The curve's lane is marked twice, at bit c and again at bit c + 12: lane 4 sets bits 4
        // and 16. The low bit says below which lanes have a curve; clearing it leaves the high one
        // standing.
        flags[target.m_NodeIndex] |= (1u << c) | (1u << (c + 12)) | kSkeletonNodeLayerWritten;
        if (loop && j < clip.m_ValueArrayDeltaCount)
        {
            *XformLane(second.m_X[target.m_NodeIndex], c) = clip.m_ValueArrayDelta[j].m_Start;
            *XformLane(third.m_X[target.m_NodeIndex], c) = clip.m_ValueArrayDelta[j].m_Stop;
        }
    }
    SkeletonPose* const completed[3] = {&leafPose, &second, &third};
    const SInt32 rootBone = avatar.m_RootMotionBoneIndex;
    for (UInt32 k = 0; k < nodes; ++k)
    {
        // Nodes numbered before the root bone lose their low marks, so they take default values
        // here and are left out of the loop correction. The mask covers lanes 0 to 10 without lane
        // 3.
        if (SInt32(k) < rootBone)
            flags[k] &= ~0x7F7u;
        for (int p = 0; p < (loop ? 3 : 1); ++p)
        {
            xform& x = completed[p]->m_X[k];
            const xform& d = defaultPose.m_X[k];
            for (int c = 0; c < 11; ++c)
                if (c != 3 && !(flags[k] & (1u << c)))
                    *XformLane(x, c) = XformLaneValue(d, c);
            // Needed because lanes may come from separate curves or partly from the default pose,
            // which need not give a unit quaternion together.
            x.q = QuatNormalize(x.q);
        }
    }
    // The bone's place is recomputed relative to the motion reference, so motion reported as root
    // motion is not also in the pose. If the bone stands at x = 5, the motion is at 4 and the
    // nodes between are identities, the bone ends at 1. The start and stop poses get the same
    // treatment, so that the loop correction compares like with like.
    if (rootBone > 0 && UInt32(rootBone) < nodes && global.m_Count >= nodes)
    {
        const xform motions[3] = {memory.m_MotionX, memory.m_MotionStartX, memory.m_MotionStopX};
        const int parent = skeleton->m_Node[rootBone].m_ParentId;
        for (int p = 0; p < (loop ? 3 : 1); ++p)
        {
            // Only the bone's ancestors decide its global: the chains from the root suffice.
            SkeletonPose& pose = *completed[p];
            SkeletonPoseComputeGlobalChain(*skeleton, pose, global, rootBone, -1);
            // A copy, because the chain computed for the parent may overwrite the same scratch
            // pose.
            const xform boneGlobal = global.m_X[rootBone];
            pose.m_X[0] = motions[p];
            if (parent >= 0)
                SkeletonPoseComputeGlobalChain(*skeleton, pose, global, parent, -1);
            pose.m_X[rootBone] = parent >= 0 ? XformRelative(boneGlobal, global.m_X[parent]) : boneGlobal;
            // Node 0 carried the motion only to place the parent; its part now belongs to the root
            // motion.
            pose.m_X[0] = xform();
        }
    }
    if (!loop)
        return;
    // The correction grows with the cycle fraction until the stop pose meets the start pose. With
    // start 1 and stop 3, a value at fraction 0.5 moves by -1, and at fraction 1 the 3 becomes 1,
    // so the wrap shows no jump.
    const float f = memory.m_CycleFraction;
    for (UInt32 k = 0; k < nodes; ++k)
    {
        xform& x = leafPose.m_X[k];
        const xform &a = second.m_X[k], &b = third.m_X[k];
        if (flags[k] & 0x7u)
            x.t = Float4Add(x.t, Float4Scale(Float4Sub(a.t, b.t), f));
        if (flags[k] & 0xF0u)
            x.q = QuatNormalize(QuatMul(QuatScaleWeight(QuatMul(a.q, QuatConj(b.q)), f), x.q));
        // Scales combine by multiplication, so the start to stop ratio is raised to the fraction:
        // a ratio of 4 at fraction 0.5 multiplies by 2.
        if (flags[k] & 0x700u)
        {
            const float4 ratio = Float4Div(a.s, b.s);
            x.s = Float4Mul(x.s, float4(std::pow(ratio.x, f), std::pow(ratio.y, f), std::pow(ratio.z, f), std::pow(ratio.w, f)));
        }
    }
}

// Samples the clip at three times and splits the body's movement in two: a reference that carries
// the root motion, and the body relative to it, which becomes the pose's root. The goals come out
// relative to the reference as well. The mirror image is made near the end, so the steps before it
// work on the clip's own sides.
void EvaluateHumanoidLeaf(const ClipMuscleConstant& clip, const ClipInput& input, ClipMemory& memory, ClipBindings& bindings)
{
    if (clip.m_Clip.IsNull() || memory.m_Values == nullptr || memory.m_Values->m_Values == nullptr || bindings.m_CurveBinding == nullptr)
        return;
    const LeafSampler sample{clip, *memory.m_Values->m_Values, bindings.m_CurveBinding->m_StreamedCache};
    const HumanPose& deltaPose = clip.m_DeltaPose;

    // 1. Clip times of the previous, current and target times.
    const bool hasTargetTime = input.m_TargetTime != 1.0f;
    // Values below 0, such as the avatar input's initial -1, are treated as index 0.
    const int targetIndex = std::min(std::max(input.m_TargetIndex, 0), 5);
    float nPrevious = 0.0f, nCurrent = 0.0f, nTarget = 1.0f;
    int cyclesPrevious = 0, cyclesCurrent = 0, cyclesTarget = 0;
    const float tp = ComputeClipTime(clip, input.m_PreviousTime, input.m_CycleOffset, input.m_Reverse, nPrevious, cyclesPrevious);
    const float tc = ComputeClipTime(clip, input.m_Time, input.m_CycleOffset, input.m_Reverse, nCurrent, cyclesCurrent);
    float tt = clip.m_StopTime;
    // Without a target time the target stays in the current cycle, so no whole cycles are added to
    // it below.
    cyclesTarget = cyclesCurrent;
    if (hasTargetTime)
        tt = ComputeClipTime(clip, input.m_TargetTime, input.m_CycleOffset, input.m_Reverse, nTarget, cyclesTarget);
    // Mirroring by both the clip and the input cancels out.
    const bool mirror = clip.m_Mirror != input.m_Mirror;

    // 2-4. The stop reference; the body and feet at the previous and the target time; the pose at
    // the current time, sampled last so that the values hold the current sample.
    const xform stopX = XformMulInv(clip.m_StartX, deltaPose.m_RootX);
    sample.At(tp);
    const xform bodyPrevious = sample.Xform(kClipSlotBody);
    // The feet are relative to the body here; they are placed by the previous body once it is
    // expressed in its reference.
    xform feetPrevious[2] = {sample.Xform(kClipSlotGoals), sample.Xform(kClipSlotGoals + 7)};
    sample.At(tt);
    const xform bodyTarget = hasTargetTime ? sample.Xform(kClipSlotBody) : stopX;
    const xform feetTarget[2] = {sample.Xform(kClipSlotGoals), sample.Xform(kClipSlotGoals + 7)};
    int targetGoal = -1;
    xform goalTarget;
    if (targetIndex >= 2)
    {
        // Indices 2 to 5 name goals 0 to 3, and flipping the lowest bit swaps the side: index 2
        // reads goal 1 when mirrored. The opposite side is sampled because its mirror image is the
        // goal asked for.
        targetGoal = mirror ? (targetIndex - 2) ^ 1 : targetIndex - 2;
        goalTarget = sample.Xform(kClipSlotGoals + 7 * targetGoal);
    }
    sample.At(tc);
    HumanPose& pose = memory.m_HumanPose;
    SampledHumanPose(clip, sample.out, sample.count, pose);
    // Copied now, because the pose's root is changed by the loop blend and then replaced.
    const xform bodyCurrent = pose.m_RootX;

    // 5-7. The references (start, stop, previous, current, target) turned about the vertical only,
    // lowered to the feet when asked, then offset like the generic motion.
    xform references[5] = {clip.m_StartX, stopX, bodyPrevious, bodyCurrent, bodyTarget};
    for (xform& r : references)
        r.q = QuatYaw(r.q);
    if (clip.m_HeightFromFeet)
    {
        // Goals are relative to the body, so multiplying by it gives the feet's own height. The
        // stop's feet are not sampled but derived from the start's and the delta pose.
        const xform feet[5][2] = {
            {XformMul(clip.m_StartX, clip.m_LeftFootStartX), XformMul(clip.m_StartX, clip.m_RightFootStartX)},
            {XformMul(stopX, XformMulInv(clip.m_LeftFootStartX, deltaPose.m_GoalArray[0].m_X)),
             XformMul(stopX, XformMulInv(clip.m_RightFootStartX, deltaPose.m_GoalArray[1].m_X))},
            {XformMul(bodyPrevious, feetPrevious[0]), XformMul(bodyPrevious, feetPrevious[1])},
            {XformMul(bodyCurrent, pose.m_GoalArray[0].m_X), XformMul(bodyCurrent, pose.m_GoalArray[1].m_X)},
            {XformMul(bodyTarget, feetTarget[0]), XformMul(bodyTarget, feetTarget[1])}};
        // The lowest of the body and the two feet gives the height: a body at 1 with feet at 0.1
        // and 0.05 puts the reference at 0.05.
        for (int r = 0; r < 5; ++r)
            references[r].t.y = std::min(references[r].t.y, std::min(feet[r][0].t.y, feet[r][1].t.y));
    }
    OffsetReferences(clip, references, 5);
    const xform &start = references[0], &stop = references[1], &previous = references[2], &current = references[3];
    xform& target = references[4];

    // 8-9. The bodies in their references; a looping clip spreads its delta pose over the cycle.
    xform bodyPreviousLocal = XformInvMul(previous, bodyPrevious);
    // These must use the offset references; what an offset or a loop flag removed from the
    // reference thereby returns to the body.
    xform bodyCurrentLocal = XformInvMul(current, bodyCurrent);
    xform bodyTargetLocal = XformInvMul(target, bodyTarget);
    if (clip.m_LoopBlend)
    {
        HumanPose scaled;
        // The share of the delta pose equals the position in the cycle: none at the start, the
        // full delta at the stop.
        HumanPoseScale(scaled, deltaPose, nCurrent);
        HumanPoseAdd(pose, pose, scaled);
        // The previous feet take the share of their own time, so they match what the pose had then
        // and not what it has now.
        for (int g = 0; g < 2; ++g)
            feetPrevious[g] = XformMul(feetPrevious[g], XformWeight(nPrevious, deltaPose.m_GoalArray[g].m_X));
        // This is the step from the body at the stop to the body at the start, both in their
        // references. Weighted by n and applied on the right, it does nothing at 0 and turns the
        // stop body into the start body at 1.
        const xform loop = XformInvMul(XformInvMul(stop, stopX), XformInvMul(start, clip.m_StartX));
        bodyPreviousLocal = XformMul(bodyPreviousLocal, XformWeight(nPrevious, loop));
        bodyCurrentLocal = XformMul(bodyCurrentLocal, XformWeight(nCurrent, loop));
        bodyTargetLocal = XformMul(bodyTargetLocal, XformWeight(nTarget, loop));
        const xform cycle = XformInvMul(start, stop);
        // For a target in a later cycle the motion of one full cycle is added per cycle between: a
        // current time of 0.8 and a target time of 2.3, without offsets, add two. A target in an
        // earlier cycle adds none.
        for (int c = std::min(cyclesTarget - cyclesCurrent, kMaxTargetCycles); c > 0; --c)
            target = XformMul(target, cycle);
        if (targetGoal >= 0)
            goalTarget = XformMul(goalTarget, XformWeight(nTarget, deltaPose.m_GoalArray[targetGoal].m_X));
    }

    // 10-13. The pose around the current body, the previous feet, the step's delta and the target.
    pose.m_RootX = bodyCurrentLocal;
    // The goals move from the body's space into the reference's, using the body after its loop
    // correction; doing this earlier would leave them off the corrected body.
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        pose.m_GoalArray[g].m_X = XformMul(bodyCurrentLocal, pose.m_GoalArray[g].m_X);
    memory.m_LeftFootPrevX = XformMul(bodyPreviousLocal, feetPrevious[0]);
    memory.m_RightFootPrevX = XformMul(bodyPreviousLocal, feetPrevious[1]);
    // The references are still unmirrored here, so the step is computed on the clip's own sides
    // and mirrored afterwards as a whole.
    memory.m_DX = StepDelta(clip, input, nPrevious, nCurrent, previous, current, start, stop);
    memory.m_TargetX = XformInvMul(current, target);

    // 14. The mirror image: feet and hands exchange sides.
    if (mirror)
    {
        const float4 halfTurnY(0.0f, 1.0f, 0.0f, 0.0f), halfTurnZ(0.0f, 0.0f, 1.0f, 0.0f);
        HumanPoseMirror(pose);
        XformMirror(memory.m_DX);
        // The mirror image of the right foot is the new left foot, so the two change places as
        // well as being reflected.
        std::swap(memory.m_LeftFootPrevX, memory.m_RightFootPrevX);
        MirrorGoalXform(memory.m_LeftFootPrevX, halfTurnY);
        MirrorGoalXform(memory.m_RightFootPrevX, halfTurnY);
        XformMirror(memory.m_TargetX);
        // The body and the goal are mirrored only for the indices that multiply them in below.
        if (targetIndex >= 1)
            XformMirror(bodyTargetLocal);
        if (targetIndex >= 2)
            MirrorGoalXform(goalTarget, targetIndex < 4 ? halfTurnY : halfTurnZ);
    }

    // 15. Index 0 the root reference, 1 the body, 2-5 a goal, all relative to the current reference.
    if (targetIndex >= 1)
        memory.m_TargetX = XformMul(memory.m_TargetX, bodyTargetLocal);
    // The factors run from the outside in: reference, then body, then goal, each relative to the
    // one before, so the order cannot be changed.
    if (targetIndex >= 2)
        memory.m_TargetX = XformMul(memory.m_TargetX, goalTarget);
    memory.m_CycleFraction = nCurrent;
}

void ComputeAdditiveReference(const AvatarConstant& avatar, AvatarWorkspace& workspace, const ClipMuscleConstant& clip,
                              ClipMemory& memory, ClipBindings& bindings)
{
    ClipInput input;
    // Runs first because it leaves both results that are used below: the sampled values for the
    // generic curves and the human pose.
    EvaluateHumanoidLeaf(clip, input, memory, bindings);
    SkeletonPose* reference = bindings.m_AdditiveSkeletonPose;
    const SkeletonPose* defaults = avatar.m_SkeletonPose.Get();
    if (reference != nullptr && defaults != nullptr && workspace.m_SkeletonNodeFlags != nullptr &&
        workspace.m_BodySkeletonPose[2] != nullptr)
    {
        // The low lane marks of earlier curves are cleared, so that lanes without a curve in this
        // clip take the default pose; the high marks and the layer mark stay.
        for (UInt32 k = 0; k < workspace.m_SkeletonNodeCount; ++k)
            workspace.m_SkeletonNodeFlags[k] &= ~0x7F7u;
        ApplyGenericCurves(avatar, *reference, *workspace.m_BodySkeletonPose[0], workspace.m_SkeletonNodeFlags,
                           *workspace.m_BodySkeletonPose[1], *workspace.m_BodySkeletonPose[2], *defaults, clip, memory, bindings);
    }
    // Copied out because the leaf's memory is overwritten by its next evaluation, while the
    // reference has to outlast it.
    if (AvatarConstantHasHuman(avatar) && bindings.m_AdditiveHumanPose != nullptr)
        *bindings.m_AdditiveHumanPose = memory.m_HumanPose;
}
