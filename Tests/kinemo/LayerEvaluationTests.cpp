// Layer evaluation and blending on builder-made controllers with dense test clips: layer weights
// and skeleton masks on the generic rig, clip-driven parameters, additive layers, an interrupted
// transition's saved pose, a layer without leaves, the feet pivot of the humanoid, and a state
// that transitions into itself.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/kinemo/PoseBlending.h"
#include "Tests/kinemo/KinemoAnimatorTestSupport.h"

namespace LayerEvaluationTests
{
using namespace KinemoAnimatorTestSupport;

const SInt32 kPositionX = 0;

// On the generic rig: node 1 x 1, node 2 x 10 and "Drive" 2 (clip A); 5, 20 and 4 (clip B);
// node 1 x 9 (clip C); node 1 x rising from 0 to 1 (clip Rise).
std::map<std::string, TestClip> GenericClips()
{
    std::map<std::string, TestClip> clips;
    clips["A"].curves = {NodeCurve(1, kPositionX, 1.0f, 1.0f), NodeCurve(2, kPositionX, 10.0f, 10.0f), ValueCurve("Drive", 2.0f, 2.0f)};
    clips["B"].curves = {NodeCurve(1, kPositionX, 5.0f, 5.0f), NodeCurve(2, kPositionX, 20.0f, 20.0f), ValueCurve("Drive", 4.0f, 4.0f)};
    clips["C"].curves = {NodeCurve(1, kPositionX, 9.0f, 9.0f)};
    clips["Rise"].curves = {NodeCurve(1, kPositionX, 0.0f, 1.0f)};
    return clips;
}

ControllerConditionDesc When(const char* parameter)
{
    ControllerConditionDesc c;
    c.mode = kConditionModeIf;
    c.parameter = parameter;
    return c;
}

// Layer 0 plays machine 0 (A, with a non-atomic transition to B on "GoB"; B; C, reached from any
// state on "GoC"; Empty, without motion); layer 1 plays machine 1 (one state of clip second).
ControllerDesc TwoLayers(const char* second, int secondMode, UInt32 firstState = 0)
{
    ControllerDesc desc;
    desc.parameters = {{"Drive", kKinemoFloatType, 0.0f}, {"GoB", kKinemoBoolType, 0.0f}, {"GoC", kKinemoBoolType, 0.0f}};
    desc.stateMachines.resize(2);
    ControllerStateMachineDesc& first = desc.stateMachines[0];
    first.states = {ClipState("A", "A"), ClipState("B", "B"), ClipState("C", "C"), ControllerStateDesc()};
    first.states[3].name = "Empty";
    ControllerTransitionDesc toB;
    toB.name = "ToB";
    toB.destination = 1;
    toB.duration = 1.0f;
    toB.atomic = false;
    toB.conditions = {When("GoB")};
    first.states[0].transitions = {toB};
    ControllerTransitionDesc toC = toB;
    toC.name = "ToC";
    toC.destination = 2;
    toC.atomic = true;
    toC.conditions = {When("GoC")};
    first.anyStateTransitions = {toC};
    first.defaultState = firstState;
    desc.stateMachines[1].states = {ClipState("Second", second)};
    desc.layers.resize(2);
    desc.layers[0].name = "Base";
    desc.layers[1].name = "Upper";
    desc.layers[1].stateMachine = 1;
    desc.layers[1].blendingMode = secondMode;
    return desc;
}

float NodeX(AnimatorRig& rig, int node) { return rig.output->m_GenericPose->m_X[node].t.x; }

TEST(LayerEvaluation, LayersBlendInOrderByWeightWithinTheSkeletonMask)
{
    const struct
    {
        float firstWeight, secondWeight;
        float node1, node2, drive;
        const char* what;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 10.0f, 2.0f, "a first layer of weight 0 still drives"},
        {1.0f, 0.25f, 2.0f, 10.0f, 3.0f, "a quarter of the way on the masked node only"},
        {1.0f, 0.5f, 3.0f, 10.0f, 4.0f, "half of the layer's driven float is added, though the layer overrides"},
        {1.0f, 1.0f, 5.0f, 10.0f, 6.0f, "the second layer whole"},
    };
    for (const auto& c : cases)
    {
        AnimatorRig rig(TwoLayers("B", kLayerBlendingModeOverride), false, GenericClips());
        rig.SetLayerSkeletonMask(1, {{2, 0.0f}});
        rig.Controller().m_LayerWeights[0] = c.firstWeight;
        rig.Controller().m_LayerWeights[1] = c.secondWeight;
        rig.Step(0.1f);
        EXPECT_NEAR(NodeX(rig, 1), c.node1, 1e-5f) << c.what;
        EXPECT_NEAR(NodeX(rig, 2), c.node2, 1e-5f) << c.what;
        EXPECT_NEAR(rig.Float("Drive"), c.drive, 1e-5f) << c.what;
        // Each frame starts the driven float from its default again.
        rig.Step(0.1f);
        EXPECT_NEAR(rig.Float("Drive"), c.drive, 1e-5f) << c.what;
    }
}

TEST(LayerEvaluation, AnAdditiveLayerAddsItsClipsDifferenceToTheirFirstFrame)
{
    const struct { float weight, node1; } cases[] = {{1.0f, 1.5f}, {0.5f, 1.25f}, {0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        AnimatorRig rig(TwoLayers("Rise", kLayerBlendingModeAdditive), false, GenericClips());
        rig.Controller().m_LayerWeights[1] = c.weight;
        rig.Step(0.5f);  // Rise at 0.5: 0.5 above its first frame
        EXPECT_NEAR(NodeX(rig, 1), c.node1, 1e-5f) << c.weight;
        EXPECT_NEAR(NodeX(rig, 2), 10.0f, 1e-5f) << "Rise writes no other node";
    }
}

TEST(LayerEvaluation, ALayerWithoutLeavesGivesTheDefaultPose)
{
    AnimatorRig rig(TwoLayers("B", kLayerBlendingModeOverride, 3), false, GenericClips());
    rig.output->m_GenericPose->m_X[1].t.x = 77.0f;
    rig.Step(0.1f);
    const SkeletonPose& defaults = *rig.avatar.constant->m_SkeletonPose;
    for (int node = 0; node < 3; ++node)
    {
        EXPECT_EQ(rig.output->m_GenericPose->m_X[node].t.x, defaults.m_X[node].t.x) << node;
        EXPECT_EQ(rig.output->m_GenericPose->m_X[node].t.y, defaults.m_X[node].t.y) << node;
    }
    EXPECT_EQ(rig.Float("Drive"), 0.0f) << "no leaf drives the float";
}

TEST(LayerEvaluation, AnInterruptingTransitionFadesOutTheSavedPoseAsTheNewDestinationFadesIn)
{
    AnimatorRig rig(TwoLayers("B", kLayerBlendingModeOverride), false, GenericClips());
    rig.Bool("GoB") = true;
    rig.Step(0.25f);  // A to B starts (weight 0)
    EXPECT_NEAR(NodeX(rig, 1), 1.0f, 1e-5f);
    rig.Step(0.25f);  // a quarter of the way to B, saved
    EXPECT_NEAR(NodeX(rig, 1), 2.0f, 1e-5f);
    const BlendingState& saved = rig.Controller().m_InteruptedTransitionsBlendingStateArray[0];
    EXPECT_NEAR(saved.m_SkeletonPose->m_X[1].t.x, 2.0f, 1e-5f);
    ASSERT_EQ(saved.m_AdditionalValueCount, 1u) << "the driven float is saved";
    EXPECT_NEAR(saved.m_AdditionalValue->m_FloatValues[0], 2.5f, 1e-5f);

    rig.Bool("GoB") = false;
    rig.Bool("GoC") = true;
    rig.Step(0.25f);  // the any-state transition to C interrupts (weight 0)
    const StateMachineMemory& machine = *rig.Controller().m_StateMachineMemory[0];
    ASSERT_TRUE(machine.m_InInterruptedTransition);
    EXPECT_NEAR(NodeX(rig, 1), 2.0f, 1e-5f) << "the saved pose, not A or B";
    rig.Step(0.25f);
    EXPECT_NEAR(NodeX(rig, 1), 0.75f * 2.0f + 0.25f * 9.0f, 1e-5f);
    EXPECT_NEAR(rig.Float("Drive"), 0.75f * 2.5f, 1e-5f) << "C drives nothing; the saved float fades out";
    rig.Step(0.25f);
    EXPECT_NEAR(NodeX(rig, 1), 0.5f * 2.0f + 0.5f * 9.0f, 1e-5f);
}

// The humanoid: a 1 s clip whose left foot goal moves 5 a second along x, the right foot still.
TEST(LayerEvaluation, TheFeetPivotMovesTowardTheStillFoot)
{
    std::map<std::string, TestClip> clips;
    clips["Step"].curves = {SlotCurve(14, 0.0f, 5.0f), SlotCurve(21, 0.3f, 0.3f)};
    ControllerDesc desc;
    desc.stateMachines.resize(1);
    desc.stateMachines[0].states = {ClipState("Step", "Step")};
    desc.layers.resize(1);
    desc.layers[0].name = "Base";
    desc.layers[0].bodyMask = HumanPoseFullMask();
    AnimatorRig rig(desc, true, clips);
    rig.Step(0.02f);  // the left foot moves 0.1
    EXPECT_NEAR(rig.workspace->m_LeftFootSpeedT, 5.0f, 1e-3f);
    EXPECT_EQ(rig.workspace->m_RightFootSpeedT, 0.0f);
    EXPECT_NEAR(rig.memory->m_PivotWeight, (10.5f * 0.5f) / 5.5f, 1e-4f);
    EXPECT_NEAR(rig.memory->m_PivotWeight, 0.95f, 0.005f);
    EXPECT_NEAR(rig.memory->m_Pivot.x, 0.1f + (0.3f - 0.1f) * rig.memory->m_PivotWeight, 1e-4f) << "between the feet, near the right";
    rig.Step(0.0f);
    EXPECT_EQ(rig.workspace->m_LeftFootSpeedT, 0.0f) << "no speeds at a zero delta time";
    EXPECT_NEAR(rig.memory->m_PivotWeight, 0.5f, 1e-6f);
}
// The humanoid with two layers: the base clip holds muscle 0 at 0.2 and muscle 40 at 0.1 and moves
// the body 1 a second; the upper clip holds muscle 0 at 0.6, raises muscle 40 from 0 to 0.8 and a
// left-hand muscle to 0.9, moves the body 3 a second and drives "GravityWeight" at 1.
TEST(LayerEvaluation, AHumanoidLayersBodyMaskDecidesWhatItBlends)
{
    std::map<std::string, TestClip> clips;
    clips["Base"].curves = {SlotCurve(7, 0.0f, 1.0f), SlotCurve(42, 0.2f, 0.2f), SlotCurve(42 + 40, 0.1f, 0.1f)};
    clips["Upper"].curves = {SlotCurve(7, 0.0f, 3.0f), SlotCurve(42, 0.6f, 0.6f), SlotCurve(42 + 40, 0.0f, 0.8f),
                             SlotCurve(94, 0.9f, 0.9f), ValueCurve("GravityWeight", 1.0f, 1.0f)};
    HumanPoseMask muscles;
    for (int bit = kHumanPoseMaskFirstMuscle; bit < kHumanPoseMaskFirstGoal; ++bit)
        muscles.Set(bit, true);
    muscles.Set(kHumanPoseMaskLeftHand, true);
    const struct
    {
        int mode;
        bool root;
        float finalMuscle0, baseMuscle0, muscle40, delta, gravity;
        const char* what;
    } cases[] = {
        {kLayerBlendingModeOverride, false, 0.4f, 0.2f, 0.25f, 0.5f, 0.0f, "without the root bit: neither root motion nor the base pose"},
        {kLayerBlendingModeOverride, true, 0.4f, 0.4f, 0.25f, 1.0f, 0.5f, "with it: half way in both poses and the root motion"},
        {kLayerBlendingModeAdditive, false, 0.2f, 0.2f, 0.3f, 0.5f, 0.0f, "additive: half of the difference to the first frame"},
    };
    for (const auto& c : cases)
    {
        ControllerDesc desc = TwoLayers("Upper", c.mode);
        desc.stateMachines[0].states[0] = ClipState("A", "Base");
        desc.layers[0].bodyMask = HumanPoseFullMask();
        desc.layers[1].bodyMask = muscles;
        desc.layers[1].bodyMask.Set(kHumanPoseMaskRoot, c.root);
        AnimatorRig rig(desc, true, clips);
        rig.Controller().m_LayerWeights[1] = 0.5f;
        rig.input->m_DeltaTime = 0.5f;
        ControllerStateMachineStep(rig.controller.constant, *rig.input, *rig.memory, *rig.workspace);
        EvaluateAvatarSM(*rig.avatar.constant, *rig.input, *rig.output, *rig.memory, *rig.workspace, rig.Constant(), *rig.clips,
                         *rig.bindings);
        const AvatarOutput& out = *rig.output;
        EXPECT_NEAR(out.m_HumanPose.m_DoFArray[0], c.finalMuscle0, 1e-6f) << c.what;
        EXPECT_NEAR(out.m_HumanPoseBase.m_DoFArray[0], c.baseMuscle0, 1e-6f) << c.what;
        EXPECT_NEAR(out.m_HumanPose.m_DoFArray[40], c.muscle40, 1e-6f) << c.what;
        EXPECT_EQ(out.m_HumanPose.m_LeftHandPose.m_DoFArray[0], 0.0f) << c.what << ": the avatar has no left hand";
        EXPECT_NEAR(out.m_DX.t.x, c.delta, 1e-5f) << c.what;
        EXPECT_NEAR(out.m_GravityWeight, c.gravity, 1e-6f) << c.what;
    }
}
// The humanoid with one state "Loop" whose clip raises muscle 0 from 0 to 1 and drives "Drive"
// from 2 to 6 over its second; on "Again" the state transitions into itself (0.25 of its length).
ControllerDesc SelfTransition(UInt32 destination)
{
    ControllerDesc desc;
    desc.parameters = {{"Drive", kKinemoFloatType, 0.0f}, {"Again", kKinemoBoolType, 0.0f}};
    desc.stateMachines.resize(1);
    desc.stateMachines[0].states = {ClipState("Loop", "Rise"), ClipState("Other", "Rise")};
    ControllerTransitionDesc again;
    again.name = "Again";
    again.destination = destination;
    again.duration = 0.25f;
    again.atomic = false;
    again.conditions = {When("Again")};
    desc.stateMachines[0].states[0].transitions = {again};
    desc.layers.resize(1);
    desc.layers[0].name = "Base";
    desc.layers[0].bodyMask = HumanPoseFullMask();
    return desc;
}

std::map<std::string, TestClip> RiseClips()
{
    std::map<std::string, TestClip> clips;
    clips["Rise"].curves = {SlotCurve(42, 0.0f, 1.0f), ValueCurve("Drive", 2.0f, 6.0f)};
    return clips;
}

// The frames of the test: the state runs half its length, the transition fires, then runs 0.3 of
// its way; returns false when the rig was not in transition at the end.
bool RunIntoTransition(AnimatorRig& rig)
{
    rig.Step(0.5f);
    rig.Bool("Again") = true;
    rig.Step(0.1f);
    rig.Step(0.075f);
    return rig.Controller().m_StateMachineMemory[0]->m_InTransition;
}

// Every clip record of the rig without its second record: the blend as it was with one record
// per leaf slot.
void DropSecondEvaluations(AnimatorRig& rig)
{
    ControllerWorkspace& cw = *rig.workspace->m_ControllerWorkspace;
    for (UInt32 l = 0; l < cw.m_LayerCount; ++l)
        for (UInt32 s = 0; s < LayerLeafSlotCount(rig.Constant(), l); ++s)
            if (ClipMemory* memory = cw.m_LayerClipMemory[l][s])
            {
                DestroyClipMemory(memory->m_SecondEvaluation, rig.heap);
                memory->m_SecondEvaluation = nullptr;
            }
}

TEST(LayerEvaluation, AStateThatTransitionsIntoItselfBlendsItsTwoTimes)
{
    AnimatorRig rig(SelfTransition(0), true, RiseClips());
    ASSERT_TRUE(RunIntoTransition(rig));
    const StateMachineOutput& machine = *rig.workspace->m_ControllerWorkspace->m_StateMachineOutput[0];
    const float w = machine.m_BlendFactor, current = machine.m_Current.m_StateTime, next = machine.m_Next.m_StateTime;
    ASSERT_NEAR(w, 0.3f, 1e-5f);
    ASSERT_GT(std::fabs(next - current), 0.05f) << "the two times must differ for the test to tell them apart";
    // The clip's curves, linear over its second, at the two times.
    const auto muscle = [](float t) { return t; };
    const auto drive = [](float t) { return 2.0f + 4.0f * t; };
    EXPECT_NEAR(rig.output->m_HumanPose.m_DoFArray[0], (1.0f - w) * muscle(current) + w * muscle(next), 1e-5f);
    EXPECT_NEAR(rig.output->m_HumanPoseBase.m_DoFArray[0], (1.0f - w) * muscle(current) + w * muscle(next), 1e-5f);
    EXPECT_NEAR(rig.Float("Drive"), (1.0f - w) * drive(current) + w * drive(next), 1e-5f);

    // One record per leaf slot lets the next time overwrite the current one's share.
    AnimatorRig shared(SelfTransition(0), true, RiseClips());
    DropSecondEvaluations(shared);
    ASSERT_TRUE(RunIntoTransition(shared));
    EXPECT_GT(std::fabs(shared.output->m_HumanPose.m_DoFArray[0] - rig.output->m_HumanPose.m_DoFArray[0]), 0.01f);
}

TEST(LayerEvaluation, ATransitionToAnotherStateBlendsAsWithOneRecordPerLeafSlot)
{
    AnimatorRig rig(SelfTransition(1), true, RiseClips());
    AnimatorRig reference(SelfTransition(1), true, RiseClips());
    DropSecondEvaluations(reference);
    ASSERT_TRUE(RunIntoTransition(rig));
    ASSERT_TRUE(RunIntoTransition(reference));
    const HumanPose &a = rig.output->m_HumanPose, &b = reference.output->m_HumanPose;
    EXPECT_EQ(0, std::memcmp(&a.m_DoFArray[0], &b.m_DoFArray[0], sizeof(float) * HumanPose::kDoFCount));
    EXPECT_EQ(0, std::memcmp(&rig.output->m_DX, &reference.output->m_DX, sizeof(xform)));
    const float driveA = rig.Float("Drive"), driveB = reference.Float("Drive");
    EXPECT_EQ(0, std::memcmp(&driveA, &driveB, sizeof(float)));
    const SkeletonPose &poseA = *rig.output->m_GenericPose, &poseB = *reference.output->m_GenericPose;
    ASSERT_EQ(poseA.m_Count, poseB.m_Count);
    EXPECT_EQ(0, std::memcmp(poseA.m_X.Get(), poseB.m_X.Get(), sizeof(xform) * poseA.m_Count));
}
}  // namespace LayerEvaluationTests
