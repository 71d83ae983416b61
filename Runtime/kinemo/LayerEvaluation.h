#pragma once
// Layer evaluation and blending: one frame of an animator's controller after its state machine
// step. Each layer blends the leaves its machine lists for the layer's motion set (or the pose
// saved when its transition was interrupted) into a layer result; the results are blended in
// layer order into the animator's output (the generic pose, both human poses, root motion, the
// target xform, the gravity weight and the clip-driven float parameters), then a humanoid's root
// motion is turned about the feet pivot. Allocates nothing; writes only the animator's records.
#include "Runtime/kinemo/AvatarRuntime.h"

// One frame of controller evaluation for one animator. The first layer always overrides (its
// weight is not used); a later layer counts with its weight times its motion set's automatic
// weight, nothing at 0 or less. Records the animator's binding left null are skipped.
void EvaluateAvatarSM(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                      AvatarWorkspace& workspace, const ControllerConstant& controller, const LayerClipTable& clips,
                      const LayerClipBindingTable& bindings);
