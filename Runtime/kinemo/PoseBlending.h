#pragma once
// Pose blending: xform composition, inverses, weighting, interpolation and averaging; the masked
// copies, blends, averages and differences of skeleton poses (over the nodes a layer selects in
// its node flag words) and of human poses (over a HumanPoseMask); mirroring of a human pose.
// Nothing allocates.
//
// HumanPoseMask bits: 0 the root, 1..52 body muscle k - 1, 53..56 goals 0..3, 57 the left hand's
// 20 muscles, 58 the right hand's. Skeleton blends act on nodes whose flag word has bit 24 (the
// layer's mask enables the node) and bit 25 (the layer wrote it).
#include "Runtime/kinemo/HumanPose.h"
#include "Runtime/kinemo/HumanPoseMask.h"
#include "Runtime/kinemo/Skeleton.h"

enum
{
    kHumanPoseMaskRoot = 0,
    kHumanPoseMaskFirstMuscle = 1,
    kHumanPoseMaskFirstGoal = 53,
    kHumanPoseMaskLeftHand = 57,
    kHumanPoseMaskRightHand = 58,
    kSkeletonNodeMaskEnabled = 1u << 24,
    kSkeletonNodeLayerWritten = 1u << 25
};

// Every part: word 0 all ones, word 1 0x07FFFFFF.
HumanPoseMask HumanPoseFullMask();

// ------------------------------------------------------------ xform
// The xform seen in the mirror across x = 0: t.x, q.y and q.z negated.
void XformMirror(xform& x);
// b⁻¹ ∘ a: a expressed in b's space.
xform XformRelative(const xform& a, const xform& b);
// a ∘ b⁻¹.
xform XformMulInv(const xform& a, const xform& b);
// w · x: translation scaled, rotation weighted toward the identity, scale raised to w.
xform XformWeight(float w, const xform& x);
// Translation lerp, shortest-path normalised rotation lerp, geometric scale interpolation.
xform XformLerp(const xform& a, const xform& b, float w);
// The weighted average of n xforms; a weight sum below 1 pulls the rotation toward the identity.
xform XformWeightedAverage(UInt32 n, const xform* x, const float* w);
// q without its tilt: the rotation about the vertical axis that remains.
float4 QuatYaw(const float4& q);
// The rotation about the vertical axis by angle radians (half angle clamped to ±1.5707954).
float4 QuatYawAngle(float angle);
// normalize(q.x, q.y, q.z, 1).
float4 QuatRebuild(const float4& q);

// ------------------------------------------------------------ SkeletonPose (one skeleton)
// Every node with bit 24 takes the source's xform.
void SkeletonPoseCopyMasked(SkeletonPose& destination, const SkeletonPose& source, const UInt32* flags);
void SkeletonPoseWeightedAverage(SkeletonPose& destination, UInt32 n, const SkeletonPose* const* poses, const float* w);
// Selected nodes: lerp toward the source (the source itself at w >= 1); nothing at w <= 0.
void SkeletonPoseBlendOverride(SkeletonPose& destination, const SkeletonPose& source, float w, const UInt32* flags);
// Selected nodes: destination ∘ (w · source); nothing at w <= 0.
void SkeletonPoseBlendAdditive(SkeletonPose& destination, const SkeletonPose& source, float w, const UInt32* flags);
// Each node relative to the reference's node.
void SkeletonPoseDifference(SkeletonPose& pose, const SkeletonPose& reference);

// ------------------------------------------------------------ HumanPose
// With the full mask a whole copy; otherwise parts whose bit is set are copied and the others
// reset (muscles 0, xforms the identity).
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseBlendOverride(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask);
void HumanPoseBlendAdditive(HumanPose& destination, const HumanPose& source, float w, const HumanPoseMask& mask);
void HumanPoseWeightedAverage(HumanPose& destination, UInt32 n, const HumanPose* const* poses, const float* w);
void HumanPoseAdd(HumanPose& result, const HumanPose& a, const HumanPose& b);
void HumanPoseDifference(HumanPose& result, const HumanPose& pose, const HumanPose& reference);
void HumanPoseScale(HumanPose& result, const HumanPose& pose, float w);
void HumanPoseClearMuscles(HumanPose& pose);
// True when every leg muscle bit (19..34) is set.
bool HumanPoseMaskHasLegs(const HumanPoseMask& mask);
// The pose seen in a mirror across the body's x = 0 plane; mirroring twice gives the pose back.
void HumanPoseMirror(HumanPose& pose);
