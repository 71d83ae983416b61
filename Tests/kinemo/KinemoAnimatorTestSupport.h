#pragma once
// The evaluation tests' animator: a BoundAnimator whose building and binding must succeed.
#include <gtest/gtest.h>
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
}  // namespace KinemoAnimatorTestSupport
