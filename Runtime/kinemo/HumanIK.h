#pragma once
// Human IK: the retargeted human skeleton pose bent towards the final pose's look-at target
// (spine and chest, neck and head, eyes) and its four limb goals (stretch, two-bone bend and aim,
// end-bone rotation with its twist moved onto the middle bone). Poses are the workspace's human
// skeleton poses: H0 local, H1 its global, H2 scratch. Nodes a stored avatar lacks are skipped:
// a look-at part whose bones are missing does nothing, a limb with a missing bone keeps its pose,
// and the twist transfer needs Axes on both of its nodes. Allocates nothing.
#include "Runtime/kinemo/AvatarRuntime.h"

// Sets H0 node 0 to the final pose's root, runs HumanIK when a look-at lane or a goal weight is
// above 0, stores the feet goals in memory for the next frame's foot stabilisation and clears
// every look-at and goal weight: the requests last one evaluation. Nothing without a controller
// or a human.
void EvaluateAvatarIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                      AvatarWorkspace& workspace, const ControllerConstant* controller);
// Look-at, position goals, then rotation goals on H0 (local) with H1 its global on entry.
// Weights above 1 act as 1; a goal whose weight is 0 or less is left alone.
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& H0, SkeletonPose& H1, SkeletonPose& H2);
// The world rotation, scaled towards the identity by weight, that turns the bone at position so
// that the point at |target - eye| from eye along the look axis (axis in the frame axesRotation,
// negated) comes onto the target.
float4 LookAtRotation(const float4& position, const float4& eye, const float4& axesRotation, const float4& axis,
                      const float4& target, float weight);
// Lengthens the middle and end bones' local translations by up to the stretch share once the
// target is beyond (1 - stretch) of the limb's reach (global positions in H1).
void LimbStretch(const Skeleton& skeleton, int top, int middle, int end, const float4& target, float stretch,
                 SkeletonPose& H0, const SkeletonPose& H1);
// Bends the middle joint so that the end lies at the goal's distance from the top, then aims the
// top bone at the goal, each blended with the old rotation by weight. H1 holds the globals of the
// chain on entry; on return only H0 is current.
void TwoBoneIK(const Skeleton& skeleton, int top, int middle, int end, const HumanGoal& goal, float weight, SkeletonPose& H0,
               SkeletonPose& H1);
// Gives the end bone of goal 0..3 the global rotation q (H1 holds the parent's global) and moves
// its twist onto the middle bone.
void SetGoalRotation(const Human& human, const float4& q, int goal, SkeletonPose& H0, const SkeletonPose& H1, SkeletonPose& H2);
// Keeps the end bone's rotation relative to the middle bone's parent while the middle bone takes
// what a pure twist about its own axis allows. Bones are body bone numbers; nothing when a bone
// is missing or either node has no Axes.
void MoveTwistToMiddle(const Human& human, SkeletonPose& H0, SkeletonPose& scratch, int middleBone, int endBone);
// The rotation of end relative to the parent of top (a chain top .. end), computed in scratch.
float4 ChainEndRotationBelowParent(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& scratch, int top, int end);
// Recomputes the chain's rotations in scratch and gives end the rotation endRotation relative to
// the parent of top again, through its local rotation.
void RestoreChainEndRotation(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& scratch, int top, int end,
                             const float4& endRotation);
// Rotates newRotation so that the node's twist axis keeps its direction under oldRotation;
// nothing when the node has no Axes.
void KeepTwistAxis(const Skeleton& skeleton, const float4& oldRotation, float4& newRotation, int node);
