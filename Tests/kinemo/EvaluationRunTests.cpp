// Whole evaluation runs of the 3-layer locomotion controller on the humanoid and the generic rig:
// the same inputs stepped 300 frames give bit-identical records with and without job workers,
// speed 0, zero durations and zero delta times leave every value of the records finite, and a
// memory snapshot moved to another address goes on exactly as the memory it was taken from.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/kinemo/AvatarMemoryCopy.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"

namespace EvaluationRunTests
{
using namespace KinemoAnimatorTestSupport;

// ------------------------------------------------------------ every value of the records
void Append(std::vector<float>& out, const float4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); }
// An xform adds 12 floats. The w lanes of t and s go in with the rest, so a difference in a lane
// that carries no position or scale still shows in the bitwise comparisons.
void Append(std::vector<float>& out, const xform& x)
{
    Append(out, x.t);
    Append(out, x.q);
    Append(out, x.s);
}
void Append(std::vector<float>& out, const SkeletonPose* pose)
{
    // A null pose adds nothing instead of failing, so the number of values depends on which poses
    // a rig has. Callers therefore compare the sizes of two records before their bytes.
    for (UInt32 i = 0; pose != nullptr && i < pose->m_Count; ++i)
        Append(out, pose->m_X[i]);
}
void Append(std::vector<float>& out, const HumanPose& pose)
{
    Append(out, pose.m_RootX);
    Append(out, pose.m_LookAtPosition);
    Append(out, pose.m_LookAtWeight);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
    {
        Append(out, pose.m_GoalArray[g].m_X);
        out.insert(out.end(), {pose.m_GoalArray[g].m_WeightT, pose.m_GoalArray[g].m_WeightR});
    }
    for (const HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        Append(out, hand->m_GrabX);
        // The DoF arrays are copied as ranges of raw pointers, from the first element to kDoFCount
        // elements past it, so the count has to match the length of the array.
        out.insert(out.end(), &hand->m_DoFArray[0], &hand->m_DoFArray[0] + HandPose::kDoFCount);
        out.insert(out.end(), {hand->m_Override, hand->m_CloseOpen, hand->m_InOut, hand->m_Grab});
    }
    out.insert(out.end(), &pose.m_DoFArray[0], &pose.m_DoFArray[0] + HumanPose::kDoFCount);
}

// The animator's records as floats (state indices and flags converted), field by field.
std::vector<float> RecordValues(AnimatorRig& rig)
{
    // The order of the appends is fixed, so equal indices in the records of two rigs of the same
    // shape mean the same field. A field added to the runtime records is covered by these tests
    // only once it is appended here.
    std::vector<float> out;
    const AvatarOutput& o = *rig.output;
    Append(out, o.m_HumanPoseBase);
    Append(out, o.m_HumanPose);
    Append(out, o.m_GenericPose);
    Append(out, o.m_DX);
    Append(out, o.m_TargetX);
    out.push_back(o.m_GravityWeight);
    // The memory is reached through the rig's pointer at the time of the call. A test that swaps
    // rig.memory therefore gets the values of the swapped block.
    const AvatarMemory& m = *rig.memory;
    for (const xform* x : {&m.m_AvatarX, &m.m_LeftFootX, &m.m_RightFootX})
        Append(out, *x);
    Append(out, m.m_Pivot);
    out.push_back(m.m_PivotWeight);
    const AvatarWorkspace& w = *rig.workspace;
    Append(out, w.m_X);
    out.insert(out.end(), {w.m_LeftFootSpeedT, w.m_LeftFootSpeedQ, w.m_RightFootSpeedT, w.m_RightFootSpeedQ});
    Append(out, w.m_HumanSkeletonPose[0]);
    Append(out, w.m_BodySkeletonPose[0]);
    const ControllerMemory& c = rig.Controller();
    const ValueArray& values = *c.m_Values;
    out.insert(out.end(), values.m_FloatValues.Get(), values.m_FloatValues.Get() + values.m_FloatCount);
    // Integers go in as floats to keep a single element type; they stay exact up to a magnitude of
    // 16777216.
    for (UInt32 i = 0; i < values.m_IntCount; ++i)
        out.push_back(float(values.m_IntValues[i]));
    for (UInt32 i = 0; i < c.m_StateMachineCount; ++i)
    {
        const StateMachineMemory& s = *c.m_StateMachineMemory[i];
        // An initializer list needs one element type, hence the casts: an index of 2 is recorded
        // as 2.0 and a flag as 0.0 or 1.0.
        out.insert(out.end(), {float(s.m_CurrentStateIndex), float(s.m_NextStateIndex), float(s.m_TransitionId), s.m_TransitionTime,
                               s.m_TransitionDuration, s.m_TransitionOffset, float(s.m_InTransition), float(s.m_InInterruptedTransition)});
        for (UInt32 k = 0; k < s.m_MotionSetCount; ++k)
            out.push_back(s.m_MotionSetAutoWeightArray[k]);
        for (UInt32 k = 0; k < s.m_StateMemoryCount; ++k)
            out.insert(out.end(), {s.m_StateMemoryArray[k]->m_PreviousTime, s.m_StateMemoryArray[k]->m_Duration});
    }
    for (UInt32 l = 0; l < c.m_HumanLayerCount; ++l)
    {
        // The pose an interrupted transition blends from is kept per human layer and carries over
        // between frames, so it belongs in the record like the state machines above.
        const BlendingState& b = c.m_InteruptedTransitionsBlendingStateArray[l];
        Append(out, *b.m_Pose);
        Append(out, b.m_SkeletonPose.Get());
        Append(out, b.m_TargetX);
        out.push_back(b.m_GravityWeight);
    }
    return out;
}

// ------------------------------------------------------------ runs
struct StepJob
{
    // The job holds a bare pointer to the rig, and the scheduler gets a bare pointer to the job.
    // Both must stay alive and in place until the group has been waited for.
    AnimatorRig* rig;
    float deltaTime;
    static int Run(void* data)
    {
        StepJob& job = *static_cast<StepJob*>(data);
        job.rig->Step(job.deltaTime);
        return 0;
    }
};

// The frame values of every animator after each of 300 frames stepped as one job per animator.
std::vector<float> RunAnimators(int workers)
{
    JobScheduler scheduler(workers, 1);
    // Animators 0 to 2 are humanoids and animator 3 is the generic rig, so both kinds are stepped
    // side by side in one group.
    std::vector<std::unique_ptr<AnimatorRig>> rigs;
    for (int a = 0; a < 4; ++a)
        rigs.push_back(MakeLocomotionRig(a != 3));
    std::vector<float> trace;
    // Sized once and not grown afterwards: a reallocation would move the elements whose addresses
    // are handed to SubmitJob.
    std::vector<StepJob> jobs(rigs.size());
    for (int f = 0; f < 300; ++f)
    {
        const int group = scheduler.BeginGroup(int(rigs.size()));
        EXPECT_GE(group, 0);
        for (size_t a = 0; a < rigs.size(); ++a)
        {
            // Inputs are written on the calling thread before this rig's job is submitted. Jobs of
            // other rigs may already be running, so a rig must not share writable data with
            // another one.
            SetFrameInputs(*rigs[a], f, int(a));
            // Frames 49, 99 and so on up to 299 have delta time 0, which mixes six standing frames
            // into each run.
            jobs[a] = {rigs[a].get(), f % 50 == 49 ? 0.0f : 1.0f / 60.0f};
            EXPECT_TRUE(scheduler.SubmitJob(group, &StepJob::Run, &jobs[a], nullptr));
        }
        // The wait has to come before the records are read and before the next frame overwrites
        // inputs and jobs; without it the workers would still be writing to the rigs.
        scheduler.WaitForGroup(group);
        // Records are taken on frames 29, 59 and so on up to 299, ten times per rig. Evaluation
        // state carries over from frame to frame, so an earlier divergence can still show in a
        // later sample.
        if (f % 30 == 29 || f == 299)
            for (auto& rig : rigs)
            {
                const std::vector<float> values = RecordValues(*rig);
                trace.insert(trace.end(), values.begin(), values.end());
            }
    }
    return trace;
}

TEST(EvaluationRuns, TheSameInputsGiveBitIdenticalRecordsWithAndWithoutJobWorkers)
{
    const std::vector<float> inline0 = RunAnimators(0);
    const std::vector<float> workers7 = RunAnimators(7);
    // The size check must stop the test first, since memcmp reads inline0.size() floats from both
    // buffers.
    ASSERT_EQ(inline0.size(), workers7.size());
    EXPECT_EQ(0, std::memcmp(inline0.data(), workers7.data(), inline0.size() * sizeof(float)));
    // Equal bytes alone would also accept the same NaN in both runs, so the values are checked for
    // being finite as well.
    size_t finite = 0;
    for (float v : inline0)
        finite += std::isfinite(v) ? 1 : 0;
    EXPECT_EQ(finite, inline0.size());
}

// The locomotion controller with every transition and leaf duration 0 and every state's speed 0.
ControllerDesc ZeroedLocomotion(bool durations, bool speeds)
{
    // Each call builds a new description, and a flag that is false leaves the values of its group
    // as they were. Durations and speeds can thus be zeroed separately or together.
    ControllerDesc desc = MakeLocomotionControllerDesc();
    for (ControllerStateMachineDesc& machine : desc.stateMachines)
    {
        // Any-state transitions sit in a list of the machine itself, apart from the lists of the
        // states, so both have to be visited.
        for (ControllerTransitionDesc& t : machine.anyStateTransitions)
            t.duration = durations ? 0.0f : t.duration;
        for (ControllerStateDesc& state : machine.states)
        {
            state.speed = speeds ? 0.0f : state.speed;
            for (ControllerTransitionDesc& t : state.transitions)
                t.duration = durations ? 0.0f : t.duration;
            for (ControllerMotionDesc& motion : state.motions)
                for (ControllerLeafDesc& leaf : motion.leaves)
                    leaf.duration = durations ? 0.0f : leaf.duration;
        }
    }
    return desc;
}

TEST(EvaluationRuns, SpeedZeroZeroDurationsAndZeroDeltasKeepEveryRecordValueFinite)
{
    const struct
    {
        bool humanoid, zeroDurations, zeroSpeeds;
        float deltaTime;
        const char* what;
    } cases[] = {
        {true, false, false, 0.0f, "zero delta times from the start"},
        {true, true, false, 1.0f / 60.0f, "zero transition and leaf durations"},
        {true, false, true, 1.0f / 60.0f, "every state at speed 0"},
        {true, true, true, 0.0f, "all of it at once"},
        {false, true, false, 0.0f, "the generic rig with zero durations and deltas"},
        {false, false, true, 1.0f / 60.0f, "the generic rig at speed 0"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<AnimatorRig> rig = MakeLocomotionRig(c.humanoid, ZeroedLocomotion(c.zeroDurations, c.zeroSpeeds));
        // The third argument is the animator's index in RunAnimators; here it cycles through 0 to
        // 3, so one rig gets the inputs of all four in turn.
        for (int f = 0; f < 60; ++f)
        {
            SetFrameInputs(*rig, f, f % 4);
            rig->Step(c.deltaTime);
            // Past the first evaluation even at delta 0, so that foot stabilisation and the pivot run too.
            rig->memory->m_FirstEval = false;
            const std::vector<float> values = RecordValues(*rig);
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_TRUE(std::isfinite(values[i])) << c.what << ": frame " << f << ", value " << i;
        }
    }
}

// Two animators stepped alike; the second then runs on a snapshot of the first's memory, moved to
// another block, while its own memory lies unused: both keep giving the same records bit for bit.
TEST(EvaluationRuns, ASnapshotMovedToAnotherAddressEvaluatesAsTheMemoryItWasTakenFrom)
{
    for (const bool humanoid : {true, false})
    {
        SCOPED_TRACE(humanoid ? "humanoid" : "generic");
        // Both rigs are built alike and get the same inputs for 90 frames, so that everything
        // outside the memory block, such as the workspace, also agrees when the memory is
        // exchanged.
        std::unique_ptr<AnimatorRig> source = MakeLocomotionRig(humanoid), restored = MakeLocomotionRig(humanoid);
        for (int f = 0; f < 90; ++f)
            for (AnimatorRig* rig : {source.get(), restored.get()})
            {
                SetFrameInputs(*rig, f, 0);
                rig->Step(1.0f / 60.0f);
            }
        UInt32 size = 0;
        AvatarMemory* snapshot = CopyAvatarMemory(*source->memory, source->heap, size);
        ASSERT_NE(snapshot, nullptr);
        void* moved = restored->heap.Allocate(size, 16);
        ASSERT_NE(moved, nullptr);
        // A plain byte copy is enough only if the block holds no absolute addresses into itself.
        // The snapshot is freed right after, so such an address would lead into released storage.
        std::memcpy(moved, snapshot, size);
        FreeKinemoBlock(snapshot, source->heap);
        // The rig's own block is kept aside, to be compared later and put back at the end.
        AvatarMemory* own = restored->memory;
        UInt32 ownSize = 0;
        AvatarMemory* ownBefore = CopyAvatarMemory(*own, restored->heap, ownSize);
        ASSERT_NE(ownBefore, nullptr);
        restored->memory = static_cast<AvatarMemory*>(moved);
        // Frames 134 and 179 have delta time 0, so the moved block also goes through standing
        // frames, the last one included.
        for (int f = 90; f < 180; ++f)
            for (AnimatorRig* rig : {source.get(), restored.get()})
            {
                SetFrameInputs(*rig, f, 0);
                rig->Step(f % 45 == 44 ? 0.0f : 1.0f / 60.0f);
            }
        const std::vector<float> a = RecordValues(*source), b = RecordValues(*restored);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
        // A second copy of the unused block is compared with the one taken before the 90 frames;
        // equal sizes are required first, as memcmp runs over ownSize bytes of both.
        UInt32 ownAfterSize = 0;
        AvatarMemory* ownAfter = CopyAvatarMemory(*own, restored->heap, ownAfterSize);
        ASSERT_NE(ownAfter, nullptr);
        ASSERT_EQ(ownSize, ownAfterSize);
        EXPECT_EQ(0, std::memcmp(ownBefore, ownAfter, ownSize)) << "the animator's own memory was used";
        // The own block goes back before the moved one is freed, so the rig is not left pointing
        // at released storage. Each block is freed through the heap it was allocated from.
        restored->memory = own;
        FreeKinemoBlock(moved, restored->heap);
        FreeKinemoBlock(ownBefore, restored->heap);
        FreeKinemoBlock(ownAfter, restored->heap);
    }
}
}  // namespace EvaluationRunTests
