#pragma once
// The evaluation tests' animator: a BoundAnimator whose building and binding must succeed.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include "Runtime/kinemo/AvatarRetargeting.h"
#include "Runtime/kinemo/ClipEvaluation.h"
#include "Runtime/kinemo/LayerEvaluation.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Runtime/kinemo/StateMachineEvaluation.h"
#include "Runtime/kinemo/ValueArrayOperations.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"

namespace KinemoAnimatorTestSupport
{
typedef LinearCurveDesc TestCurve;
typedef LinearClipDesc TestClip;

inline ClipMuscleConstant* MakeTestClip(KinemoAllocator& arena, const TestClip& desc)
{
    ClipMuscleConstant* clip = BuildLinearClip(arena, desc);
    EXPECT_NE(clip, nullptr);
    return clip;
}

// A controller of the given number of layers over one machine whose one state plays nothing.
inline ControllerDesc IdleLayers(int count)
{
    ControllerDesc desc;
    desc.stateMachines.resize(1);
    desc.stateMachines[0].states.resize(1);
    desc.stateMachines[0].states[0].name = "Idle";
    desc.layers.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        desc.layers[size_t(i)].name = "Layer" + std::to_string(i);
    return desc;
}

class AnimatorRig : public BoundAnimator
{
public:
    AnimatorRig(const ControllerDesc& desc, bool humanoid, const std::map<std::string, TestClip>& clips)
        : BoundAnimator(desc, humanoid, clips)
    {
        EXPECT_TRUE(IsBound()) << GetError();
    }
};

// The inputs of frame f for animator a.
inline void SetFrameInputs(AnimatorRig& rig, int f, int a)
{
    rig.Float("Speed") = 1.5f + 1.5f * std::sin(0.05f * float(f) + float(a));
    rig.Float("Direction") = std::cos(0.03f * float(f + a));
    rig.Float("Forward") = std::sin(0.07f * float(f));
    rig.Bool("Jump") = (f + a) % 97 == 0;
    rig.Bool("Grounded") = f % 5 != 0;
    rig.Int("Stance") = (f / 40 + a) % 4;
    rig.input->m_TargetIndex = a % 6;
    rig.input->m_TargetNormalizedTime = f % 3 == 0 ? 1.0f : 0.9f;
    rig.input->m_StabilizeFeet = true;
    rig.input->m_LayersAffectMassCenter = a % 2 == 1;
}

// The 3-layer locomotion controller with layer weights, a skeleton mask on layer 1 and a clip
// measured from the feet.
inline std::unique_ptr<AnimatorRig> MakeLocomotionRig(bool humanoid, ControllerDesc desc = MakeLocomotionControllerDesc())
{
    std::unique_ptr<AnimatorRig> rig(new AnimatorRig(desc, humanoid, LocomotionLinearClips()));
    rig->Controller().m_LayerWeights[1] = 0.7f;
    rig->Controller().m_LayerWeights[2] = 0.5f;
    rig->SetLayerSkeletonMask(1, {{1, 1.0f}, {2, 0.0f}});
    rig->ClipNamed(LocomotionClipNames()[1].c_str())->m_HeightFromFeet = true;
    return rig;
}
}  // namespace KinemoAnimatorTestSupport
