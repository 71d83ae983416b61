#pragma once
// The evaluation tests' animator: a BoundAnimator whose building and binding must succeed.
#include <gtest/gtest.h>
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
