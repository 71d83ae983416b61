// Controller evaluation: one frame's layer blend and root motion of a 2-layer humanoid against the
// floor of sampling the clips of its leaves alone; 1,000 bound animators of the 3-layer locomotion
// controller stepped serially, as one job each on the job scheduler, and through TBB's
// parallel_for. Compare times within a group.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/kinemo/AvatarRetargeting.h"
#include "Runtime/kinemo/ClipEvaluation.h"
#include "Runtime/kinemo/LayerEvaluation.h"
#include "Runtime/kinemo/StateMachineEvaluation.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"

namespace EvaluationBenchmarks
{
// One 60 Hz frame, about 16.7 ms. The set-up steps and all three stepping benchmarks advance by
// this amount, so changing it changes the work of all of them together.
const float kFrameTime = 1.0f / 60.0f;

// A humanoid whose base layer blends three clips by "Speed" (two weighted at 1.5) and whose
// upper-body layer overrides the arms with a fourth at weight 0.6.
std::unique_ptr<BoundAnimator> TwoLayerHumanoid()
{
    // The names below take the first entry's clip whatever it is called, so this map must not be
    // empty.
    const std::map<std::string, LinearClipDesc> all = LocomotionLinearClips();
    std::map<std::string, LinearClipDesc> clips;
    const char* names[4] = {"Idle", "Walk", "Run", "Wave"};
    // All four names get a copy of the same clip description. The leaves stay distinct by name,
    // while each one carries the same sampling load.
    for (const char* name : names)
        clips[name] = all.begin()->second;
    ControllerDesc desc;
    desc.parameters = {{"Speed", kKinemoFloatType, 1.5f}};
    desc.stateMachines.resize(2);
    ControllerStateDesc move;
    move.name = "Move";
    ControllerMotionDesc blend;
    blend.kind = ControllerMotionDesc::kBlend1d;
    blend.parameterX = "Speed";
    // Thresholds are the loop index: Idle 0, Walk 1, Run 2. A "Speed" of 1.5 lies halfway between
    // the last two, so a linear blend gives each 0.5 and Idle nothing.
    for (int c = 0; c < 3; ++c)
    {
        ControllerLeafDesc leaf;
        leaf.clip = names[c];
        leaf.threshold = float(c);
        blend.leaves.push_back(leaf);
    }
    move.motions.push_back(blend);
    desc.stateMachines[0].states = {move};
    desc.stateMachines[1].states = {ClipState("Wave", "Wave")};
    desc.layers.resize(2);
    desc.layers[0].name = "Base";
    // The base mask sets 32 + 27 = 59 bits. The "Arms" mask sets just the low 18 bits of word1,
    // all of them also in the base mask, so the second layer overrides part of what the first one
    // writes.
    desc.layers[0].bodyMask.word0 = 0xFFFFFFFFu;
    desc.layers[0].bodyMask.word1 = 0x07FFFFFFu;
    desc.layers[1].name = "Arms";
    desc.layers[1].stateMachine = 1;
    desc.layers[1].bodyMask.word1 = 0x0003FFFFu;
    std::unique_ptr<BoundAnimator> animator(new BoundAnimator(desc, true, clips));
    // A controller that failed to bind would give meaningless times, so the process stops here.
    if (!animator->IsBound())
        std::abort();
    // The layer weight goes in after binding and before the steps, so that the state left in the
    // workspace was produced with it.
    animator->Controller().m_LayerWeights[1] = 0.6f;
    // The benchmarks below call single stages or read the workspace without stepping again. The
    // state machine output, leaf lists and clip memories they rely on come from these steps.
    animator->Step(kFrameTime);
    animator->Step(kFrameTime);
    return animator;
}

// Repeats two stages of a frame on one animator. Nothing in the loop calls Step, so the state
// machine is not advanced between iterations.
void LayerBlend_EvaluateAvatarSMAndFK(benchmark::State& state)
{
    std::unique_ptr<BoundAnimator> a = TwoLayerHumanoid();
    for (auto _ : state)
    {
        EvaluateAvatarSM(*a->avatar.constant, *a->input, *a->output, *a->memory, *a->workspace, a->Constant(), *a->clips, *a->bindings);
        EvaluateAvatarFK(*a->avatar.constant, *a->input, *a->output, *a->memory, *a->workspace);
        // Passing one result value to DoNotOptimize keeps the compiler from treating the
        // evaluation as dead work.
        benchmark::DoNotOptimize(a->output->m_HumanPose.m_DoFArray[0]);
    }
}
BENCHMARK(LayerBlend_EvaluateAvatarSMAndFK);

// The floor: the curves of every leaf the layers evaluate, sampled at their times.
void LayerBlend_SampleLeafClipsOnly(benchmark::State& state)
{
    std::unique_ptr<BoundAnimator> a = TwoLayerHumanoid();
    // Borrowed pointers into the animator's clips, memory and bindings, gathered before the timed
    // loop so that walking the controller is not measured. They stay valid because the animator
    // lives until the function returns.
    struct Leaf
    {
        const ClipMuscleConstant* clip;
        ClipMemory* memory;
        ClipBindings* bindings;
        float time;
    };
    std::vector<Leaf> leaves;
    const ControllerWorkspace& cw = *a->workspace->m_ControllerWorkspace;
    for (UInt32 l = 0; l < a->Constant().m_LayerCount; ++l)
    {
        // Goes from the layer to its state machine's index and then to that machine's current
        // state. Just motion set 0 is read below, which is enough here because each state has one
        // motion and there is no synchronised layer.
        const StateOutput& current = cw.m_StateMachineOutput[a->Constant().m_HumanLayerArray[l]->m_StateMachineIndex]->m_Current;
        const MotionSetLeaves& set = current.m_MotionSetLeaves[0];
        for (UInt32 j = 0; j < set.m_LeafCount; ++j)
        {
            // The slot is a per-layer clip index. It selects matching entries in the clip, memory
            // and binding tables, so all three must be read with the same layer and slot.
            const SInt32 slot = set.m_ClipIndex[j];
            leaves.push_back({a->clips->m_Layers[l][slot].m_Clip, cw.m_LayerClipMemory[l][slot], a->bindings->m_Layers[l][slot],
                              current.m_StateTime});
        }
    }
    for (auto _ : state)
        for (const Leaf& leaf : leaves)
        {
            // Samples land in the clip's own value array, so the floor writes to animator memory
            // and not to a small local buffer.
            ValueArray& values = *leaf.memory->m_Values->m_Values;
            SampleClipCurves(*leaf.clip->m_Clip, leaf.time, leaf.bindings->m_CurveBinding->m_StreamedCache, values.m_FloatValues.Get(),
                             values.m_FloatCount);
            benchmark::DoNotOptimize(values.m_FloatValues[0]);
        }
    // Shows how many clips one iteration samples, so the floor can also be read per leaf.
    state.counters["leaves"] = double(leaves.size());
}
BENCHMARK(LayerBlend_SampleLeafClipsOnly);

// 1,000 animators of the locomotion controller, each with inputs of its own, built once.
const int kAnimators = 1000;
// Built on the first call and then shared, so whichever stepping benchmark runs first pays for it,
// before its timed loop. The animators are not reset: each benchmark goes on from the state the
// previous one left.
std::vector<std::unique_ptr<BoundAnimator>>& Animators()
{
    static std::vector<std::unique_ptr<BoundAnimator>> animators;
    if (animators.empty())
        for (int i = 0; i < kAnimators; ++i)
        {
            // The flag is false for every fourth animator (i = 3, 7, 11 and so on), which gives
            // 750 with true and 250 with false.
            std::unique_ptr<BoundAnimator> a(new BoundAnimator(MakeLocomotionControllerDesc(), i % 4 != 3, LocomotionLinearClips()));
            if (!a->IsBound())
                std::abort();
            a->Controller().m_LayerWeights[1] = 0.7f;
            a->Controller().m_LayerWeights[2] = 0.5f;
            // Speed stays within 0.5 to 2.5 and Direction within -1 to 1. For example, i = 0 gives
            // 1.5 and 1, and i = 1 gives about 2.34 and 0.54.
            a->Float("Speed") = 1.5f + std::sin(float(i));
            a->Float("Direction") = std::cos(float(i));
            a->input->m_StabilizeFeet = true;
            animators.push_back(std::move(a));
        }
    return animators;
}

void StepAnimators_Serial(benchmark::State& state)
{
    std::vector<std::unique_ptr<BoundAnimator>>& animators = Animators();
    for (auto _ : state)
        for (auto& a : animators)
            a->Step(kFrameTime);
    // Items are animator steps in all three variants, so their items per second compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimators);
}
BENCHMARK(StepAnimators_Serial)->Unit(benchmark::kMillisecond);

// Adapts Step to the function pointer and void pointer that SubmitJob takes. The argument must be
// a BoundAnimator that outlives the job; the static vector sees to that.
int StepOne(void* animator)
{
    static_cast<BoundAnimator*>(animator)->Step(kFrameTime);
    return 0;
}

void StepAnimators_JobScheduler(benchmark::State& state)
{
    std::vector<std::unique_ptr<BoundAnimator>>& animators = Animators();
    // Asks for one worker fewer than there are processors, for example 7 on a machine with 8,
    // leaving one for the submitting thread. Created outside the loop so that starting the workers
    // is not timed.
    JobScheduler scheduler(GetProcessorCount() - 1, 1);
    for (auto _ : state)
    {
        // The group size equals the number of SubmitJob calls that follow. Change the two
        // together.
        const int group = scheduler.BeginGroup(kAnimators);
        for (auto& a : animators)
            scheduler.SubmitJob(group, &StepOne, a.get(), nullptr);
        // The next iteration steps the same animators, so this frame's jobs must finish before it
        // starts.
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimators);
    state.counters["workers"] = double(scheduler.GetWorkerCount());
}
// Much of the work runs on other threads, so wall time is measured; the CPU time of the calling
// thread would miss it.
BENCHMARK(StepAnimators_JobScheduler)->Unit(benchmark::kMillisecond)->UseRealTime();

void StepAnimators_TbbParallelFor(benchmark::State& state)
{
    std::vector<std::unique_ptr<BoundAnimator>>& animators = Animators();
    // Caps TBB at the processor count for as long as this object lives, so it must stay in scope
    // across the loop.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(GetProcessorCount()));
    // parallel_for returns once all indices are done, so frames never overlap and each animator is
    // stepped by one thread at a time.
    for (auto _ : state)
        tbb::parallel_for(0, kAnimators, [&](int i) { animators[size_t(i)]->Step(kFrameTime); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimators);
}
BENCHMARK(StepAnimators_TbbParallelFor)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace EvaluationBenchmarks
