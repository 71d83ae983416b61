#pragma once
// Clip evaluation: the clip time of a leaf (cycle offset, loop, reverse), streamed and dense curve
// sampling, the generic root motion of a step, the humanoid leaf (pose, root motion, previous foot
// goals and the target-matching goal), the writing of bound transform curves into the leaf's
// skeleton pose with the node flag bits, and the additive reference of a leaf. Allocates nothing.
#include "Runtime/kinemo/AvatarRuntime.h"

struct ClipInput
{
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    SInt32 m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

// The clip time of normalized time T; normalized gets the clip's normalized time and cycles the
// completed cycles of a looping clip.
float ComputeClipTime(const ClipMuscleConstant& clip, float T, float cycleOffset, bool reverse, float& normalized, int& cycles);
// Dense sampling of every curve at time: rows around (time - begin) × rate, extrapolated by the
// signed fraction, the rows clamped to the stored ones.
void SampleDenseClip(const DenseClip& clip, float time, float* out);
// Every curve of the clip at time, the streamed curves first, into out (count floats at most).
void SampleClipCurves(const Clip& clip, float time, StreamedClipMemory& cache, float* out, UInt32 count);
// The generic root motion of the step (delta, current, start and stop motion xforms), then the
// curve values at the current time and the cycle fraction.
void EvaluateGenericLeaf(const ClipMuscleConstant& clip, const ClipInput& input, ClipMemory& memory, ClipBindings& bindings);
// Writes the bound transform curves into leafPose (flag bits c, c + 12 and 25 per written
// component c), completes unwritten components from the default pose, places the root-motion
// bone and closes the loop of a looping clip. global is scratch of the avatar skeleton; second and
// third take the loop's start and stop values.
void ApplyGenericCurves(const AvatarConstant& avatar, SkeletonPose& leafPose, SkeletonPose& global, UInt32* flags,
                        SkeletonPose& second, SkeletonPose& third, const SkeletonPose& defaultPose, const ClipMuscleConstant& clip,
                        const ClipMemory& memory, const ClipBindings& bindings);
// The humanoid leaf: the pose at the current time around its body reference, the root motion of
// the step, the foot goals at the previous time and the target-matching xform of the input's
// target index (0 the root reference, 1 the body, 2-5 a goal), mirrored when the clip or the input
// asks; the values end holding the current sample and the cycle fraction its normalized time.
void EvaluateHumanoidLeaf(const ClipMuscleConstant& clip, const ClipInput& input, ClipMemory& memory, ClipBindings& bindings);
// The reference of a leaf of an additive layer: the humanoid leaf at time 0 (any avatar), its
// generic curves applied into the bindings' skeleton pose, and with a human its pose copied into
// the bindings' human pose. The workspace's poses and node flag words serve as scratch.
void ComputeAdditiveReference(const AvatarConstant& avatar, AvatarWorkspace& workspace, const ClipMuscleConstant& clip,
                              ClipMemory& memory, ClipBindings& bindings);
