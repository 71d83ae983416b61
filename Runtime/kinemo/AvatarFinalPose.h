#pragma once
// The final pose of a humanoid avatar: limb twist shared between adjacent bones, the generic pose
// placed under the accumulated root, the human skeleton's hips fitted under the avatar node that
// stands for the human root, every human node copied onto its avatar node and the written nodes
// marked in the node flag words. Allocates nothing.
#include "Runtime/kinemo/AvatarRuntime.h"

// Fills the output's generic pose from the workspace's avatar pose A0 and human pose H0 (local,
// after IK), using H1 and H2 as scratch, and marks the written nodes; nothing when the avatar is
// not human or a pose is missing.
void EvaluateAvatarEnd(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                       AvatarWorkspace& workspace);
// Applies the human's four twist factors to the arms and legs of the local pose, lower bones
// first, left before right.
void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch);
// Keeps factor of the top bone's twist on it while the end bone keeps its rotation relative to
// the top bone's parent (body bone numbers). Nothing when a bone is missing or the top bone's
// node has no Axes.
void TwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int topBone, int endBone, float factor);
