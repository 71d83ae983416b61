// State machines on builder-made controllers: reverse speed, exit-time windows (also across a
// loop), any-state priority, which transitions may interrupt a non-atomic one, int conditions,
// conditionless transitions, and zero-duration transitions that complete with finite records.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Runtime/kinemo/StateMachineEvaluation.h"
#include "Runtime/kinemo/ValueArrayOperations.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"

namespace StateMachineEvaluationTests
{
// Builds small controllers from descriptions, steps their state machine by chosen times and checks
// the memory and output left behind. The helpers fill in states, transitions and conditions with
// shared defaults, and MachineFixture compiles them and runs StateMachineStep on the result. A
// test sets the playhead or the parameters first, then steps, then reads Memory() and Output().
// Tests that use the fixture build the CRC table beforehand, because parameters are found by the
// CRC of their names. Leaves last one second unless a test changes them, so at speed 1 a step of
// 0.1 moves the state time by 0.1.
ControllerStateDesc ClipState(const char* name, float speed = 1.0f)
{
    ControllerStateDesc state;
    state.name = name;
    state.speed = speed;
    ControllerMotionDesc motion;
    motion.kind = ControllerMotionDesc::kClip;
    ControllerLeafDesc leaf;
    leaf.clip = std::string(name) + "Clip";
    leaf.duration = 1.0f;
    motion.leaves.push_back(leaf);
    state.motions.push_back(motion);
    return state;
}

// The expected values in the exit-time test rest on the 0.5 duration and the 0.1 offset set here,
// so changing either means changing those sums. An empty condition list is a valid argument and
// gives a transition without conditions. Transitions are atomic unless the caller passes false,
// which the interruption test depends on.
ControllerTransitionDesc To(UInt32 destination, std::vector<ControllerConditionDesc> conditions, float duration = 0.5f,
                            bool atomic = true)
{
    ControllerTransitionDesc t;
    t.name = "To" + std::to_string(destination);
    t.destination = destination;
    t.duration = duration;
    t.offset = 0.1f;
    t.atomic = atomic;
    t.conditions = conditions;
    return t;
}

// The exit time is a fraction of the state's length. With the one-second leaf of ClipState it
// equals seconds, so 0.75 is reached after 0.75 s at speed 1.
ControllerConditionDesc ExitAt(float e)
{
    ControllerConditionDesc c;
    c.mode = kConditionModeExitTime;
    c.exitTime = e;
    return c;
}

ControllerConditionDesc When(ConditionMode mode, const char* parameter, float threshold = 0.0f)
{
    ControllerConditionDesc c;
    c.mode = mode;
    c.parameter = parameter;
    c.threshold = threshold;
    return c;
}

// One machine of the given states, one layer, the parameters; its memory and workspace.
class MachineFixture
{
public:
    // The machine and its layer are built in place because the tests vary just the states,
    // any-state transitions and parameters. Memory and workspace are sized from both the
    // controller and the avatar, so those two constants must be built first. EXPECT is used since
    // gtest's ASSERT macros return from the function, which a constructor does not allow.
    MachineFixture(std::vector<ControllerStateDesc> states, std::vector<ControllerTransitionDesc> anyState = {},
                   std::vector<ControllerParameterDesc> parameters = {})
    {
        ControllerDesc desc;
        desc.parameters = parameters;
        desc.stateMachines.resize(1);
        desc.stateMachines[0].states = states;
        desc.stateMachines[0].anyStateTransitions = anyState;
        desc.layers.resize(1);
        desc.layers[0].name = "Base";
        std::string error;
        EXPECT_TRUE(BuildControllerConstant(desc, arena, built, error)) << error;
        EXPECT_TRUE(BuildGenericAvatar(arena, avatar));
        memory = CreateControllerMemory(*built.constant, *avatar.constant, heap);
        workspace = CreateControllerWorkspace(*built.constant, *avatar.constant, heap);
    }
    // Members are destroyed after this body has run, so the heap that made the memory and the
    // workspace is still alive to take them back.
    ~MachineFixture()
    {
        DestroyControllerMemory(memory, heap);
        DestroyControllerWorkspace(workspace, heap);
    }

    StateMachineMemory& Memory() { return *memory->m_StateMachineMemory[0]; }
    StateMachineOutput& Output() { return *workspace->m_StateMachineOutput[0]; }
    StateMemory& State(UInt32 s) { return *Memory().m_StateMemoryArray[s]; }
    // Looks the parameter up by the CRC of its name. The name must be one given to the
    // constructor, as the index found is used directly. The m_Index of the result counts within
    // the array of the parameter's own type, which is why SetBool and SetInt use it on different
    // arrays.
    const ValueConstant& Parameter(const char* name)
    {
        const ValueArrayConstant* values = built.constant->m_Values.Get();
        return values->m_ValueArray[FindValueIndex(values, CRC32OfCString(name))];
    }
    void SetBool(const char* name, bool value) { memory->m_Values->m_BoolValues[Parameter(name).m_Index] = value; }
    void SetInt(const char* name, int value) { memory->m_Values->m_IntValues[Parameter(name).m_Index] = value; }

    // Runs the machine alone, without the rest of a controller evaluation, so the fixture supplies
    // what the step reads. The input points at the live parameter values, so a SetBool or SetInt
    // made before the call is seen by this step. The workspace gets the value constant, which
    // describes those parameters, and the leaf blending count goes along as the last argument.
    void Step(float deltaTime)
    {
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Values = memory->m_Values.Get();
        workspace->m_StateMachineWorkspace[0]->m_Values = built.constant->m_Values.Get();
        StateMachineStep(*built.constant->m_StateMachineArray[0], input, Output(), Memory(), *workspace->m_StateMachineWorkspace[0],
                         workspace->m_LeafBlending->m_Count);
    }

    KinemoBlockArenaAdapter arena{4096};
    KinemoMemoryAdapter heap{kMemAnimation};
    BuiltController built;
    BuiltAvatar avatar;
    ControllerMemory* memory = nullptr;
    ControllerWorkspace* workspace = nullptr;
};

// Gathers the times, durations and weights where a division by a zero length would show up as NaN
// or infinity. It reads states 0 and 1, so the fixture must have at least two states.
bool AllFinite(MachineFixture& f)
{
    const StateMachineMemory& m = f.Memory();
    const StateMachineOutput& o = f.Output();
    const float values[] = {m.m_TransitionTime, m.m_TransitionDuration, m.m_TransitionOffset, o.m_BlendFactor, o.m_Current.m_StateTime,
                            o.m_Current.m_PreviousStateTime, o.m_Next.m_StateTime, o.m_Next.m_PreviousStateTime,
                            f.State(0).m_PreviousTime, f.State(1).m_PreviousTime, m.m_MotionSetAutoWeightArray[0]};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST(StateMachineEvaluation, ANegativeSpeedAdvancesTimeAndPlaysTheLeafReversed)
{
    BuildCrc32Table();
    MachineFixture f({ClipState("Back", -1.0f)});
    // With speed -1 the state time still rises from 0 to 0.25; the sign shows up solely in the
    // leaf's reverse flag checked below.
    f.Step(0.25f);
    EXPECT_FLOAT_EQ(f.Output().m_Current.m_StateTime, 0.25f);
    ASSERT_EQ(f.Output().m_Current.m_MotionSetLeaves[0].m_LeafCount, 1u);
    EXPECT_TRUE(f.Output().m_Current.m_MotionSetLeaves[0].m_Reverse[0]);
    EXPECT_EQ(f.Output().m_Current.m_MotionSetLeaves[0].m_ClipIndex[0], 0);
    EXPECT_EQ(f.Memory().m_MotionSetAutoWeightArray[0], 1.0f);
}

TEST(StateMachineEvaluation, ExitTimesFireInsideTheStepsWindowAlsoAcrossALoop)
{
    BuildCrc32Table();
    const struct
    {
        // The window runs from previous to h = previous + delta. From 0.7 by 0.1 it ends at 0.8,
        // so 0.75 fires with an overshoot of 0.05 and 0.85 does not. From 0.95 it ends at 1.05,
        // past the loop: 0.02 counts as 1.02 and fires with 0.03 left over, while 0.1 counts as
        // 1.1 and is not reached.
        float exitTime, previous, delta;
        bool fires;
        float overshoot;  // h - e
    } cases[] = {
        {0.75f, 0.7f, 0.1f, true, 0.05f},
        {0.1f, 0.95f, 0.1f, false, 0.0f},
        {0.02f, 0.95f, 0.1f, true, 0.03f},
        {0.85f, 0.7f, 0.1f, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        ControllerStateDesc a = ClipState("A");
        a.transitions.push_back(To(1, {ExitAt(c.exitTime)}));
        MachineFixture f({a, ClipState("B")});
        // Puts the playhead at the start of the window directly, so one step tests exactly that
        // window.
        f.State(0).m_PreviousTime = c.previous;
        f.Step(c.delta);
        EXPECT_EQ(f.Memory().m_InTransition, c.fires) << c.exitTime;
        if (!c.fires)
            continue;
        // The transition starts at the exit time, not at the step's end. For the first case 0.05 s
        // of the 0.5 s duration have passed, which gives 0.1, and the destination stands at 0.1 +
        // 0.05 = 0.15.
        EXPECT_NEAR(f.Memory().m_TransitionTime, c.overshoot / 0.5f, 1e-5f) << "elapsed over the duration";
        EXPECT_NEAR(f.Output().m_Next.m_PreviousStateTime, 0.1f + c.overshoot, 1e-5f) << "the destination starts past its offset";
        EXPECT_NEAR(f.Output().m_BlendFactor, c.overshoot / 0.5f, 1e-5f) << "a new transition does not advance in its first step";
    }
}

TEST(StateMachineEvaluation, TheLowestAnyStateTransitionWinsOverTheStatesOwn)
{
    BuildCrc32Table();
    ControllerStateDesc a = ClipState("A");
    a.transitions.push_back(To(3, {When(kConditionModeIf, "Go")}));
    // The parameter starts at 1, so all three transitions are ready in the first step. The
    // any-state list names destination 2 before destination 1, so the expected 2 shows that the
    // place in the list decides and not the destination's index.
    MachineFixture f({a, ClipState("B"), ClipState("C"), ClipState("D")},
                     {To(2, {When(kConditionModeIf, "Go")}), To(1, {When(kConditionModeIf, "Go")})}, {{"Go", kKinemoBoolType, 1.0f}});
    f.Step(0.1f);
    EXPECT_TRUE(f.Memory().m_InTransition);
    EXPECT_EQ(f.Memory().m_NextStateIndex, 2u);
    // Any-state transitions have their own ID range; the first in the list gets the base itself.
    EXPECT_EQ(f.Memory().m_TransitionId, UInt32(kAnyStateTransitionIdBase));
}

TEST(StateMachineEvaluation, ANonAtomicTransitionMayBeInterruptedByEarlierStateTransitionsAndAnyState)
{
    BuildCrc32Table();
    const struct
    {
        // Transition 2 is running when the trigger is set. T0 and T1 stand before it in the
        // state's list and take over, T3 stands after it and leaves ID 2 in place, and the
        // any-state transition takes over with its own ID.
        const char* trigger;
        bool interrupts;
        UInt32 transitionId;
    } cases[] = {
        {"T0", true, 0}, {"T1", true, 1}, {"T3", false, 2}, {"Any", true, UInt32(kAnyStateTransitionIdBase)}};
    for (const auto& c : cases)
    {
        ControllerStateDesc a = ClipState("A");
        std::vector<ControllerParameterDesc> parameters = {{"Any", kKinemoBoolType, 0.0f}};
        for (int t = 0; t < 4; ++t)
        {
            const std::string name = "T" + std::to_string(t);
            parameters.push_back({name, kKinemoBoolType, 0.0f});
            // Transition t leads to state t + 1, so the IDs and the destinations differ. The
            // duration of 10 keeps the transition running over both short steps, and false makes
            // it open to interruption.
            ControllerTransitionDesc transition = To(UInt32(t + 1), {When(kConditionModeIf, "")}, 10.0f, false);
            transition.conditions[0].parameter = name;
            a.transitions.push_back(transition);
        }
        MachineFixture f({a, ClipState("B"), ClipState("C"), ClipState("D"), ClipState("E")},
                         {To(1, {When(kConditionModeIf, "Any")}, 10.0f, false)}, parameters);
        f.SetBool("T2", true);
        f.Step(0.1f);
        ASSERT_EQ(f.Memory().m_TransitionId, 2u);
        // T2 is cleared so that the trigger under test is the one condition that holds in the
        // second step.
        f.SetBool("T2", false);
        f.SetBool(c.trigger, true);
        f.Step(0.1f);
        EXPECT_EQ(f.Memory().m_TransitionId, c.transitionId) << c.trigger;
        EXPECT_EQ(f.Memory().m_InInterruptedTransition, c.interrupts) << c.trigger;
        EXPECT_TRUE(f.Memory().m_InTransition);
    }
}

TEST(StateMachineEvaluation, IntConditionsCompareAsFloatsAndConditionlessTransitionsNeverFire)
{
    BuildCrc32Table();
    const struct
    {
        // The parameter is 3. Equals and NotEqual against 3.5 tell a float comparison from one
        // that cuts the threshold to an int: cut to 3, both results would turn around. The last
        // row shows that a nonzero int does not satisfy a bool condition.
        ConditionMode mode;
        float threshold;
        bool fires;
    } cases[] = {{kConditionModeEquals, 3.0f, true},   {kConditionModeEquals, 3.5f, false}, {kConditionModeNotEqual, 3.5f, true},
                 {kConditionModeNotEqual, 3.0f, false}, {kConditionModeGreater, 2.5f, true}, {kConditionModeLess, 2.5f, false},
                 {kConditionModeIf, 0.0f, false}};
    for (const auto& c : cases)
    {
        ControllerStateDesc a = ClipState("A");
        a.transitions.push_back(To(1, {When(c.mode, "Stance", c.threshold)}));
        MachineFixture f({a, ClipState("B")}, {}, {{"Stance", kKinemoIntType, 3.0f}});
        f.Step(0.1f);
        EXPECT_EQ(f.Memory().m_InTransition, c.fires) << int(c.mode) << " " << c.threshold << (c.mode == kConditionModeIf ? " (an int is no bool)" : "");
    }
    ControllerStateDesc a = ClipState("A");
    a.transitions.push_back(To(1, {}));
    MachineFixture f({a, ClipState("B")});
    // Twenty steps of 0.1 cover two seconds, two lengths of the clip, so reaching the clip's end
    // does not set off the transition either.
    for (int i = 0; i < 20; ++i)
        f.Step(0.1f);
    EXPECT_FALSE(f.Memory().m_InTransition);
}

TEST(StateMachineEvaluation, ZeroDurationTransitionsCompleteAtTheirFirstAdvanceAndEveryValueStaysFinite)
{
    BuildCrc32Table();
    // The first row lands about on the exit time, so elapsed time over duration would be close to
    // 0/0; the other two overshoot by 0.05, which over zero would be infinite. Rows one and three
    // follow with a zero delta, so completion must not depend on time moving on.
    const struct { float exitTime, previous, delta, nextDelta; } cases[] = {
        {0.75f, 0.7f, 0.05f, 0.0f}, {0.75f, 0.7f, 0.1f, 0.1f}, {0.75f, 0.7f, 0.1f, 0.0f}};
    for (const auto& c : cases)
    {
        ControllerStateDesc a = ClipState("A");
        a.transitions.push_back(To(1, {ExitAt(c.exitTime)}, 0.0f));
        // The destination has speed 0, which adds a state whose own time stands still to the
        // zero-length transition.
        MachineFixture f({a, ClipState("B", 0.0f)});
        f.State(0).m_PreviousTime = c.previous;
        f.Step(c.delta);
        EXPECT_TRUE(AllFinite(f));
        f.Step(c.nextDelta);
        EXPECT_TRUE(AllFinite(f));
        // The first step starts the transition and the second completes it, so state 1 has to be
        // current by now.
        EXPECT_EQ(f.Memory().m_CurrentStateIndex, 1u) << c.delta << " " << c.nextDelta;
        EXPECT_FALSE(f.Memory().m_InTransition);
    }
}

TEST(StateMachineEvaluation, SpeedZeroZeroDurationsAndZeroDeltasKeepEveryValueFinite)
{
    BuildCrc32Table();
    // Rows set one or more of speed, leaf length, transition length and delta to zero, the fourth
    // all of them at once; the last plays a zero-length leaf backwards.
    const struct { float speed, leafDuration, transitionDuration, delta; } cases[] = {
        {0.0f, 1.0f, 0.5f, 0.1f}, {1.0f, 0.0f, 0.5f, 0.1f}, {1.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.1f}};
    for (const auto& c : cases)
    {
        ControllerStateDesc a = ClipState("A", c.speed), b = ClipState("B", c.speed);
        a.motions[0].leaves[0].duration = b.motions[0].leaves[0].duration = c.leafDuration;
        a.transitions.push_back(To(1, {When(kConditionModeIf, "Go")}, c.transitionDuration, false));
        a.transitions.push_back(To(1, {ExitAt(0.0f)}, c.transitionDuration, false));
        b.transitions.push_back(To(0, {When(kConditionModeIf, "Go")}, c.transitionDuration, false));
        // Go stays at 1, and both states have a transition on it to the other, so the thirty steps
        // can exercise repeated starts and completions and not a single one.
        MachineFixture f({a, b}, {}, {{"Go", kKinemoBoolType, 1.0f}});
        for (int step = 0; step < 30; ++step)
        {
            f.Step(c.delta);
            ASSERT_TRUE(AllFinite(f)) << c.speed << " " << c.leafDuration << " " << c.transitionDuration << " " << c.delta << " step " << step;
            // The leaf count must fit the blending workspace, whose capacity was fixed when the
            // fixture was made.
            ASSERT_LE(f.Output().m_Current.m_MotionSetLeaves[0].m_LeafCount, f.workspace->m_LeafBlending->m_Count);
        }
    }
}
// Two layers on one machine (motion sets 0 and 1): after a completed transition the next state's
// leaves are empty in every motion set, not only in the first.
TEST(StateMachineEvaluation, ACompletedTransitionLeavesNoNextLeavesInAnyMotionSet)
{
    using KinemoAnimatorTestSupport::AnimatorRig;
    ControllerDesc desc;
    desc.parameters = {{"Go", kKinemoBoolType, 1.0f}};
    desc.stateMachines.resize(1);
    ControllerStateDesc a = ClipState("A"), b = ClipState("B");
    // A state needs one motion per motion set; the second layer reads set 1, so the first motion
    // is repeated for it.
    a.motions.push_back(a.motions[0]);
    b.motions.push_back(b.motions[0]);
    a.transitions = {To(1, {When(kConditionModeIf, "Go")}, 0.0f)};
    desc.stateMachines[0].states = {a, b};
    desc.layers.resize(2);
    desc.layers[0].name = "Base";
    desc.layers[1].name = "Upper";
    desc.layers[1].motionSet = 1;
    AnimatorRig rig(desc, false, {});
    const StateMachineOutput& output = *rig.workspace->m_ControllerWorkspace->m_StateMachineOutput[0];
    ASSERT_EQ(output.m_MotionSetCount, 2u);
    rig.Step(0.1f);  // A to B starts
    // Checks that set 1 really has a next leaf while the transition runs; otherwise the zero
    // expected after completion would prove nothing.
    EXPECT_EQ(output.m_Next.m_MotionSetLeaves[1].m_LeafCount, 1u);
    rig.Bool("Go") = false;
    rig.Step(0.1f);  // and completes
    ASSERT_FALSE(rig.Controller().m_StateMachineMemory[0]->m_InTransition);
    EXPECT_EQ(output.m_Current.m_MotionSetLeaves[1].m_LeafCount, 1u);
    for (UInt32 m = 0; m < 2; ++m)
        EXPECT_EQ(output.m_Next.m_MotionSetLeaves[m].m_LeafCount, 0u) << m;
}
}  // namespace StateMachineEvaluationTests
