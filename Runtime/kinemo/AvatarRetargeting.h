#pragma once
// Avatar root motion and retargeting: the accumulated root of an animator moved by the frame's
// root motion, and the blended human pose brought onto the avatar's human skeleton (root and
// goals placed in the avatar's space, muscles turned into node rotations, the hips placed under
// the centre of mass and body orientation) with the feet goals stabilised. Allocates nothing.
#include "Runtime/kinemo/AvatarRuntime.h"

// Moves m_AvatarX by the root motion delta (a human's scaled by m_Scale); an avatar without root
// motion follows its animated node 0, or takes its default root on the first evaluation.
void EvaluateAvatarFK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                      AvatarWorkspace& workspace);
// Retargets the final human pose into the workspace's first human skeleton pose (local) and
// places its goals; copies the generic pose into the workspace's first avatar pose. Nothing
// without a controller or a human.
void EvaluateAvatarRetarget(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                            AvatarWorkspace& workspace, const ControllerConstant* controller);
// out takes the base pose placed by avatarX (root and goals scaled by m_Scale, the feet goals
// moved back by the foot length), local its rotations with the hips under the centre of mass;
// with a mass pose the goals and finally the muscles come from it. global is scratch.
void RetargetHumanPose(const Human& human, const HumanPose& base, const HumanPose* mass, const xform& avatarX, HumanPose& out,
                       SkeletonPose& local, SkeletonPose& global);
// The body rotation of a global pose of the human skeleton: up from the upper legs to the upper
// arms, right across them, less the human's root rotation.
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global);
// The mass-weighted centre of the present body bones of a global pose; the hips' position when
// the masses sum to 0 or less.
float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global);
// Sets the foot goal's weights to 1; with feet stabilisation on (after the first evaluation and
// with a non-zero delta time) limits the goal's motion from the last frame's foot to the speeds
// of the frame; always adds the feet spacing.
void StabilizeFootGoal(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                       const AvatarWorkspace& workspace, AvatarOutput& output);
