// The Animator's parameters and state queries on a bound rig: the result codes of each typed
// access and their warnings, curve-driven parameters, damping, quaternions, the layer operations
// and the state, transition and clip-state queries before and during a transition.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/kinemo/ControllerRuntime.h"
#include "Tests/Animation/AnimatorRigFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimatorParameterTests
{
using namespace AnimatorRigTests;

// Checks parameter access and state queries on a generic rig whose controller goes from a looping
// "Idle" state to "Move" once the bool "Go" is true. ParameterDesc describes the controller,
// MakeBound builds and binds it, and Frame evaluates one step. Parameters, states, tags and
// transitions are all addressed by the CRC32 of their names, so the tests pass names through Hash.
// Both tests end by clearing the bindings, because the calls after that are meant to meet an
// Animator without data.
class AnimatorParameterTest : public AnimatorRigTest
{
protected:
    // "Idle" to "Move" on the bool "Go" in 0.25 s; a float, an int, a vector, a curve-driven float.
    static ControllerDesc ParameterDesc()
    {
        ControllerDesc desc;
        const struct
        {
            const char* name;
            KinemoValueType type;
        } parameters[] = {{"Speed", kKinemoFloatType}, {"Go", kKinemoBoolType}, {"Count", kKinemoIntType},
                          {"Aim", kKinemoVectorType}, {"Driven", kKinemoFloatType}};
        for (const auto& p : parameters)
        {
            ControllerParameterDesc d;
            d.name = p.name;
            d.type = p.type;
            desc.parameters.push_back(d);
        }
        ControllerStateMachineDesc machine;
        machine.states.push_back(ClipState("Idle", "Idle"));
        machine.states.push_back(ClipState("Move", "Move"));
        // Looping keeps the state in "Idle" until "Go" is set, and info.loop is checked against it
        // below.
        machine.states[0].loop = true;
        machine.states[0].tag = "Calm";
        ControllerTransitionDesc go;
        go.name = "Idle -> Move";
        // An index into the machine's states, so 1 is "Move", and the order of the two push_back
        // calls above matters.
        go.destination = 1;
        go.duration = 0.25f;
        go.atomic = false;
        ControllerConditionDesc condition;
        condition.mode = kConditionModeIf;
        condition.parameter = "Go";
        go.conditions.push_back(condition);
        machine.states[0].transitions.push_back(go);
        desc.stateMachines.push_back(machine);
        ControllerLayerDesc base;
        base.name = "Base";
        desc.layers.push_back(base);
        // Makes layer 1 valid and 2 the first bad index, which the layer weight checks use.
        ControllerLayerDesc second;
        second.name = "Second";
        desc.layers.push_back(second);
        return desc;
    }
    Animator& MakeBound()
    {
        MakeAvatar(false);
        // The last argument gives the clip a curve named "Driven". That curve is what makes the
        // parameter of the same name refuse setters with code 4, while its declaration looks just
        // like the one of "Speed".
        MakeController(ParameterDesc(), {{"Idle", MakeClip("Idle", {{"PositionX", "Hips"}}, false, {"Driven"})},
                                         {"Move", MakeClip("Move", {{"PositionY", "Hips"}})}});
        return BindRig("Params");
    }
    static int Hash(const char* name) { return int(CRC32OfCString(name)); }
    static void Frame(Animator& animator, float deltaTime)
    {
        Animator* list = &animator;
        Animator::UpdateAvatars(&list, 1, deltaTime, true, true);
    }
};

TEST_F(AnimatorParameterTest, EachTypedAccessReturnsItsCodeAndTheReportsNameTheParameter)
{
    Animator& animator = MakeBound();
    // The starting values differ from the expected ones, so a getter that writes nothing is
    // noticed.
    float f = -1.0f;
    bool b = true;
    SInt32 i = -1;
    Vector3f v(1.0f, 1.0f, 1.0f);
    // The calls run while the array is being filled, in the order of the rows, so the float is set
    // before it is read. By the rows, 0 is success, 1 a wrong type, 2 an unknown parameter and 4
    // one driven by a curve.
    const struct
    {
        const char* name;
        int code;
        int expected;
    } cases[] = {
        {"float set", animator.SetFloat(Hash("Speed"), 2.5f), 0},
        {"float read", animator.GetFloat(Hash("Speed"), f), 0},
        {"bool set as float", animator.SetFloat(Hash("Go"), 1.0f), 1},
        {"bool read as int", animator.GetInteger(Hash("Go"), i), 1},
        {"bool set", animator.SetBool(Hash("Go"), false), 0},
        {"int set", animator.SetInteger(Hash("Count"), 7), 0},
        {"vector set", animator.SetVector(Hash("Aim"), Vector3f(1.0f, 2.0f, 3.0f)), 0},
        {"unknown", animator.SetFloat(Hash("Nothing"), 1.0f), 2},
        {"curve-driven set", animator.SetFloat(Hash("Driven"), 1.0f), 4},
        {"curve-driven read", animator.GetFloat(Hash("Driven"), f), 0},
        {"curve test", animator.IsParameterControlledByCurve(Hash("Driven")), 4},
        {"curve test, plain", animator.IsParameterControlledByCurve(Hash("Speed")), 0},
        {"curve test, unknown", animator.IsParameterControlledByCurve(Hash("Nothing")), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.code) << c.name;
    // Read once more because the curve-driven row of the table was the last to write f.
    EXPECT_EQ(0, animator.GetFloat(Hash("Speed"), f));
    EXPECT_EQ(2.5f, f);
    EXPECT_EQ(0, animator.GetBool(Hash("Go"), b));
    EXPECT_FALSE(b) << "the float setter left the bool as it was";
    EXPECT_EQ(0, animator.GetInteger(Hash("Count"), i));
    EXPECT_EQ(7, i);
    EXPECT_EQ(0, animator.GetVector(Hash("Aim"), v));
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), v);
    // v still holds (1, 2, 3) from the read above, so this shows that a wrong type overwrites the
    // output with zero and does not leave the old value.
    EXPECT_EQ(1, animator.GetVector(Hash("Speed"), v));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), v) << "a failed read gives zero";

    // (0, 0, 2, 0) reads back normalised; a zero vector reads as the identity.
    Quaternionf q;
    // Quaternions use the same vector parameter as SetVector. What is stored keeps its length and
    // is normalised when read, so a plain vector can be read as a rotation too.
    EXPECT_EQ(0, animator.SetQuaternion(Hash("Aim"), Quaternionf(0.0f, 0.0f, 2.0f, 0.0f)));
    EXPECT_EQ(0, animator.GetQuaternion(Hash("Aim"), q));
    EXPECT_NEAR(1.0f, q.z, 1e-6f);
    EXPECT_NEAR(0.0f, q.w, 1e-6f);
    EXPECT_EQ(0, animator.SetVector(Hash("Aim"), Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(0, animator.GetQuaternion(Hash("Aim"), q));
    EXPECT_EQ(1.0f, q.w);

    // Damping: time 0 sets at once; dt equal to the damp time moves half way.
    EXPECT_EQ(0, animator.SetFloatDamped(Hash("Speed"), 4.0f, 0.0f, 0.1f));
    animator.GetFloat(Hash("Speed"), f);
    EXPECT_EQ(4.0f, f);
    // The value goes from 4 towards 0. With the step and the damp time both 0.2 it covers half the
    // distance and ends at 2.
    EXPECT_EQ(0, animator.SetFloatDamped(Hash("Speed"), 0.0f, 0.2f, 0.2f));
    animator.GetFloat(Hash("Speed"), f);
    EXPECT_FLOAT_EQ(2.0f, f);

    // The reports: warnings naming the parameter, only while warnings are logged.
    {
        LogCapture log;
        animator.ReportParameterError(1, "Go");
        animator.ReportParameterError(2, "Nothing");
        animator.ReportParameterError(4, "Driven");
        // With a hash there is no name to print, so the message shows the number itself.
        animator.ReportParameterErrorForHash(2, 42);
        animator.ReportParameterError(0, "Speed");
        animator.ReportParameterError(5, "Speed");
        EXPECT_TRUE(log.Contains("Parameter type 'Go' does not match."));
        EXPECT_TRUE(log.Contains("Parameter 'Nothing' does not exist."));
        EXPECT_TRUE(log.Contains("Parameter 'Driven' is controlled by a curve."));
        EXPECT_TRUE(log.Contains("Parameter 'Hash 42' does not exist."));
        // Code 0 is success and 5 is what setters return during playback, so neither names a
        // faulty parameter.
        EXPECT_FALSE(log.Contains("Speed")) << "codes 0 and 5 report nothing";
        animator.SetLogWarnings(false);
        animator.ReportParameterError(2, "Quiet");
        EXPECT_FALSE(log.Contains("Quiet"));
    }

    // Unbound: code 3 and its report.
    animator.ClearBindings();
    EXPECT_EQ(3, animator.SetFloat(Hash("Speed"), 1.0f));
    EXPECT_EQ(3, animator.GetFloat(Hash("Speed"), f));
    EXPECT_EQ(0.0f, f);
    // Warnings were switched off above and have to be on again for the last report to be logged.
    animator.SetLogWarnings(true);
    LogCapture log;
    animator.ReportParameterError(3, "Speed");
    EXPECT_TRUE(log.Contains("Animator has not been initialized."));
}

TEST_F(AnimatorParameterTest, LayersStatesTransitionsAndClipStatesFollowTheEvaluation)
{
    Animator& animator = MakeBound();
    EXPECT_EQ(2, animator.GetLayerCount());
    EXPECT_EQ("Second", std::string(animator.GetLayerName(1).c_str()));
    {
        LogCapture log;
        // On a bound Animator a bad index gives 0 and a message. The same getter at the end of
        // this test, without bindings, falls back silently.
        EXPECT_EQ(0.0f, animator.GetLayerWeight(2));
        EXPECT_TRUE(log.Contains("Invalid Layer Index"));
    }
    animator.SetLayerWeight(1, 0.5f);
    EXPECT_EQ(0.5f, animator.GetLayerWeight(1));

    Frame(animator, 0.25f);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ(Hash("Idle"), info.nameHash);
    EXPECT_EQ(Hash("Calm"), info.tagHash);
    EXPECT_EQ(1, info.loop);
    EXPECT_EQ(1.0f, info.length);
    EXPECT_NEAR(0.25f, info.normalizedTime, 1e-6f);
    // The flag picks the state: true for the current one, false for the one being entered, which
    // exists just during a transition.
    EXPECT_FALSE(animator.GetAnimatorStateInfo(0, false, info)) << "no next state outside a transition";
    EXPECT_FALSE(animator.IsInTransition(0));
    AnimatorTransitionInfo transition;
    EXPECT_FALSE(animator.GetAnimatorTransitionInfo(0, transition));
    dynamic_array<AnimationInfo> clips(kMemAnimationTemp);
    ASSERT_TRUE(animator.GetAnimationClipState(0, true, clips));
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(m_Clips[0]->GetInstanceID(), clips[0].clip.GetInstanceID());
    EXPECT_EQ(1.0f, clips[0].weight);

    // Into the transition: both states report, the clip weights split by the transition's weight.
    ASSERT_EQ(0, animator.SetBool(Hash("Go"), true));
    // Two steps of 0.1 s stay within the 0.25 s transition, so the queries below see it under way.
    // Longer steps could finish it and leave no next state to read.
    Frame(animator, 0.1f);
    Frame(animator, 0.1f);
    ASSERT_TRUE(animator.IsInTransition(0));
    ASSERT_TRUE(animator.GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(Hash("Idle -> Move"), transition.nameHash);
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, false, info));
    EXPECT_EQ(Hash("Move"), info.nameHash);
    dynamic_array<AnimationInfo> next(kMemAnimationTemp);
    ASSERT_TRUE(animator.GetAnimationClipState(0, true, clips));
    ASSERT_TRUE(animator.GetAnimationClipState(0, false, next));
    // clips already held one entry from the earlier query, so a count of 1 also shows that the
    // call replaces the contents and does not append.
    ASSERT_EQ(1u, clips.size());
    ASSERT_EQ(1u, next.size());
    EXPECT_EQ(m_Clips[1]->GetInstanceID(), next[0].clip.GetInstanceID());
    // Each state has a single clip, so the two weights are the two sides of the transition and
    // must add up to 1.
    EXPECT_NEAR(1.0f, clips[0].weight + next[0].weight, 1e-6f);
    EXPECT_GT(next[0].weight, 0.0f);

    // Unbound: silent fallbacks.
    animator.ClearBindings();
    LogCapture log;
    // Without bindings the base layer still counts as full weight and the others as 0.
    EXPECT_EQ(1.0f, animator.GetLayerWeight(0));
    EXPECT_EQ(0.0f, animator.GetLayerWeight(1));
    EXPECT_EQ(0, animator.GetLayerCount());
    EXPECT_FALSE(animator.GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ("", log.Text());
}
}  // namespace AnimatorParameterTests
