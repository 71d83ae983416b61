// IK and the final pose: 100 stepped locomotion humanoids with both hand goals, a foot goal and a
// head look-at requested each frame, solved and placed on their avatar skeletons, against the
// floor of one whole-pose global conversion of the same human skeletons. Both restore the
// retargeted pose first. Compare times within the pair (items: animators).
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Runtime/kinemo/AvatarFinalPose.h"
#include "Runtime/kinemo/HumanIK.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"

namespace FinalPoseBenchmarks
{
const int kHumanoids = 100;

// An animator paired with the pose snapshot that lets every iteration start from the same input.
struct Humanoid
{
    std::unique_ptr<BoundAnimator> animator;
    std::vector<xform> retargeted;  // H0 after retargeting
};

// Built on first use and shared by both benchmarks, so neither times the construction and both
// work on the same skeletons.
std::vector<Humanoid>& Humanoids()
{
    static std::vector<Humanoid> humanoids;
    if (humanoids.empty())
        for (int i = 0; i < kHumanoids; ++i)
        {
            Humanoid h;
            h.animator.reset(new BoundAnimator(MakeLocomotionControllerDesc(), true, LocomotionLinearClips()));
            if (!h.animator->IsBound())
                std::abort();
            // The steps fill the workspace pose copied below, so the snapshot has to come after
            // them.
            h.animator->Step(1.0f / 60.0f);
            h.animator->Step(1.0f / 60.0f);
            const SkeletonPose& H0 = *h.animator->workspace->m_HumanSkeletonPose[0];
            h.retargeted.assign(H0.m_X.Get(), H0.m_X.Get() + H0.m_Count);
            // The move transfers the pointer and the vector's storage. The BoundAnimator itself
            // stays where it is on the heap.
            humanoids.push_back(std::move(h));
        }
    return humanoids;
}

// Copies the snapshot back over H0 in place. Without it an iteration could start from a pose that
// an earlier one had already changed. The sizes match because the snapshot was taken from this
// same pose.
void RestorePose(Humanoid& h)
{
    SkeletonPose& H0 = *h.animator->workspace->m_HumanSkeletonPose[0];
    for (UInt32 n = 0; n < H0.m_Count; ++n)
        H0.m_X[n] = h.retargeted[n];
}

// Rewrites the request on the evaluated pose before each solve. Targets are offsets from the root
// position, so they stay near the body wherever the root has moved.
void RequestIK(HumanPose& pose, int i)
{
    // Varies the hand targets a little between humanoids: i % 7 gives offsets of 0 to 0.06. For i
    // = 10 the offset is 0.03, so goal 2 sits at x = -0.43 and goal 3 at y = 0.23.
    const float s = 0.01f * float(i % 7);
    pose.m_GoalArray[2].m_X.t = Float4Add(pose.m_RootX.t, float4(-0.4f - s, 0.3f, 0.2f, 0.0f));
    pose.m_GoalArray[3].m_X.t = Float4Add(pose.m_RootX.t, float4(0.4f, 0.2f + s, 0.3f, 0.0f));
    pose.m_GoalArray[2].m_WeightT = pose.m_GoalArray[3].m_WeightT = 1.0f;
    pose.m_GoalArray[2].m_WeightR = pose.m_GoalArray[3].m_WeightR = 0.5f;
    // Just the weights are set for this goal. Its target stays whatever the pose already holds.
    pose.m_GoalArray[0].m_WeightT = pose.m_GoalArray[0].m_WeightR = 1.0f;
    pose.m_LookAtPosition = Float4Add(pose.m_RootX.t, float4(0.5f, 1.0f, 2.0f, 0.0f));
    pose.m_LookAtWeight = float4(0.5f, 0.3f, 1.0f, 1.0f);
}

void IKAndFinalPose_100Humanoids(benchmark::State& state)
{
    std::vector<Humanoid>& humanoids = Humanoids();
    for (auto _ : state)
        for (int i = 0; i < kHumanoids; ++i)
        {
            BoundAnimator& a = *humanoids[size_t(i)].animator;
            // Restore, request, solve, then place: the solve needs the fresh pose and the goals,
            // and the final stage needs the solved result.
            RestorePose(humanoids[size_t(i)]);
            RequestIK(a.output->m_HumanPose, i);
            EvaluateAvatarIK(*a.avatar.constant, *a.input, *a.output, *a.memory, *a.workspace, &a.Constant());
            EvaluateAvatarEnd(*a.avatar.constant, *a.input, *a.output, *a.memory, *a.workspace);
            benchmark::DoNotOptimize(a.output->m_GenericPose->m_X[1]);
        }
    // Items are humanoids, the same unit as in the floor below.
    state.SetItemsProcessed(int64_t(state.iterations()) * kHumanoids);
}
BENCHMARK(IKAndFinalPose_100Humanoids);

void SkeletonPoseComputeGlobal_100Humanoids(benchmark::State& state)
{
    std::vector<Humanoid>& humanoids = Humanoids();
    for (auto _ : state)
        for (int i = 0; i < kHumanoids; ++i)
        {
            BoundAnimator& a = *humanoids[size_t(i)].animator;
            // The floor pays for the same restore as the full benchmark, so the difference between
            // the two is the IK and final pose work.
            RestorePose(humanoids[size_t(i)]);
            // Reads pose 0 and writes pose 1, so the restored input is left intact by the
            // conversion.
            SkeletonPoseComputeGlobal(*a.avatar.constant->m_Human->m_Skeleton, *a.workspace->m_HumanSkeletonPose[0],
                                      *a.workspace->m_HumanSkeletonPose[1]);
            benchmark::DoNotOptimize(a.workspace->m_HumanSkeletonPose[1]->m_X[1]);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHumanoids);
}
BENCHMARK(SkeletonPoseComputeGlobal_100Humanoids);
}  // namespace FinalPoseBenchmarks
