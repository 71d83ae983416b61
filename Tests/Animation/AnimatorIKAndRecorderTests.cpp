// The Animator's IK goals, look-at and body values, the avatar target, target matching windows
// and their completion, and the Transforms of human bones, on humanoid and generic rigs; its
// recorder: the ring, playback between frames, rewinding and frames of an earlier binding.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/AnimatorBinding.h"
#include "Tests/Animation/AnimatorRigFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimatorIKTests
{
using namespace AnimatorRigTests;

// Runs a rig with one looping or non-looping state through UpdateAvatars and checks what the
// Animator's IK and matching calls leave in its avatar input and output. MakeBound builds avatar,
// controller and binding, Frame advances the rig by a time step, and the tests then read values
// back through getters or straight from the pose. Match requests are worked out against the
// current state time, so those tests run a frame before MatchTarget. The recorder fixture below
// derives from this one and uses the same rig.
class AnimatorIKTest : public AnimatorRigTest
{
protected:
    Animator& MakeBound(bool humanoid, bool loop)
    {
        // BindRig takes just a name, so the avatar and controller that it binds have to be made
        // first.
        MakeAvatar(humanoid);
        MakeController(OneClipStateDesc("Base", "Run", "Run", loop), {{"Run", MakeClip("Run", {{"PositionX", ""}})}});
        return BindRig("IK");
    }
    static void Frame(Animator& animator, float deltaTime)
    {
        // UpdateAvatars takes an array of Animator pointers, so the single Animator is passed as a
        // list of one. The last argument is false here and true in the recorder tests' FullFrame.
        Animator* list = &animator;
        Animator::UpdateAvatars(&list, 1, deltaTime, true, false);
    }
};

TEST_F(AnimatorIKTest, GoalsLookAtAndBodyReadBackWhatIsSetAndBadIndicesAreReported)
{
    Animator& animator = MakeBound(true, true);
    const Quaternionf turn(0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f);  // normalised (1, 2, 3, 4)
    for (int goal = 0; goal < 4; ++goal)
    {
        SCOPED_TRACE(goal);
        animator.SetGoalPosition(goal, Vector3f(float(goal), 1.0f, -2.0f));
        animator.SetGoalRotation(goal, turn);
        animator.SetGoalWeightPosition(goal, 0.25f * float(goal));
        animator.SetGoalWeightRotation(goal, 0.5f);
        EXPECT_EQ(Vector3f(float(goal), 1.0f, -2.0f), animator.GetGoalPosition(goal));
        const Quaternionf back = animator.GetGoalRotation(goal);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1 instead of the four components.
        EXPECT_NEAR(1.0f, std::fabs(back.x * turn.x + back.y * turn.y + back.z * turn.z + back.w * turn.w), 1e-5f);
        EXPECT_EQ(0.25f * float(goal), animator.GetGoalWeightPosition(goal));
        EXPECT_EQ(0.5f, animator.GetGoalWeightRotation(goal));
    }
    // The stored rotation is the script's without the goal's axes: left hand axis (0.707107, 0, 0.707107, 0).
    animator.SetGoalRotation(2, Quaternionf(0.707107f, 0.0f, 0.707107f, 0.0f));
    // Setting exactly the axis rotation leaves the identity once the axis is taken out, so w is 1
    // or -1. GetGoalRotation puts the axis back, which is why the loop above reads its own
    // rotation again.
    const float4 stored = animator.GetAvatarOutput()->m_HumanPose.m_GoalArray[2].m_X.q;
    EXPECT_NEAR(1.0f, std::fabs(stored.w), 1e-5f);

    animator.SetLookAtPosition(Vector3f(0.0f, 2.0f, 5.0f));
    animator.SetLookAtClampWeight(0.7f);
    animator.SetLookAtBodyWeight(0.5f);
    animator.SetLookAtHeadWeight(0.4f);
    animator.SetLookAtEyesWeight(0.0f);
    // The four look-at weights share one vector: x holds clamp, y body, z head and w eyes. Four
    // different values are set so that a swapped component shows.
    const HumanPose& pose = animator.GetAvatarOutput()->m_HumanPose;
    EXPECT_EQ(5.0f, pose.m_LookAtPosition.z);
    EXPECT_EQ(0.7f, pose.m_LookAtWeight.x);
    EXPECT_EQ(0.5f, pose.m_LookAtWeight.y);
    EXPECT_EQ(0.4f, pose.m_LookAtWeight.z);
    EXPECT_EQ(0.0f, pose.m_LookAtWeight.w);
    animator.SetBodyPosition(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), animator.GetBodyPosition());
    // Has length 2 on purpose: it must come back with length 1, so z reads 1.
    animator.SetBodyRotation(Quaternionf(0.0f, 0.0f, 2.0f, 0.0f));
    Quaternionf body;
    ASSERT_TRUE(animator.GetBodyRotation(body));
    EXPECT_NEAR(1.0f, body.z, 1e-6f);

    LogCapture log;
    // Goals run from 0 to 3, so 4 is the first bad index. It gives zero and a message, not a read
    // past the array.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), animator.GetGoalPosition(4));
    EXPECT_TRUE(log.Contains("Invalid Goal Index"));
    animator.SetTarget(6, 0.5f);
    EXPECT_TRUE(log.Contains("Invalid Target Index"));
    // Comes last because the getters after it have no avatar output to read and fall back to zero,
    // or to false for the body rotation.
    animator.ClearBindings();
    EXPECT_EQ(0.0f, animator.GetGoalWeightPosition(0));
    EXPECT_FALSE(animator.GetBodyRotation(body));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), animator.GetBodyPosition());
}

TEST_F(AnimatorIKTest, MatchTargetWindowsFollowTheStateTimeAndItsLooping)
{
    // Windows are given within one loop and moved to the loop the state is in. At 2.3, looping,
    // 0.2 to 0.6 becomes 2.2 to 2.6, and the start moves up to 2.3 because 2.2 has passed. An end
    // before the start lies one loop later, so 0.5 to 0.1 becomes 2.5 to 3.1. Without looping
    // nothing is shifted: at 0.8 the window is over and no match starts.
    const struct
    {
        const char* name;
        bool loop;
        float time, start, end;
        bool matching;
        float expectedStart, expectedEnd;
    } cases[] = {
        {"looping at 2.3", true, 2.3f, 0.2f, 0.6f, true, 2.3f, 2.6f},
        {"not looping at 0.8, window passed", false, 0.8f, 0.2f, 0.6f, false, 0.0f, 0.0f},
        {"looping, the end one loop later", true, 2.3f, 0.5f, 0.1f, true, 2.5f, 3.1f},
        {"not looping before the window", false, 0.1f, 0.2f, 0.6f, true, 0.2f, 0.6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs its own rig, since the loop setting is fixed when the controller is
        // built.
        DestroyAll();
        Animator& animator = MakeBound(true, c.loop);
        // One step of c.time seconds brings the state to the same normalized time, because the
        // clip lasts one second. The check below stops the test if that no longer holds.
        Frame(animator, c.time);
        AnimatorStateInfo info;
        ASSERT_TRUE(animator.GetAnimatorStateInfo(0, true, info));
        ASSERT_NEAR(c.time, info.normalizedTime, 1e-5f);
        animator.MatchTarget(Vector3f(1.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), 0, Vector3f(1.0f, 1.0f, 1.0f), 0.0f,
                             c.start, c.end);
        EXPECT_EQ(c.matching, animator.IsMatchingTarget());
        // No match was started, so the expected times of this row are placeholders and there is
        // nothing to interrupt.
        if (!c.matching)
            continue;
        EXPECT_NEAR(c.expectedStart, animator.GetMatchStartTime(), 1e-5f);
        // The start is kept by the Animator, while the end goes into the avatar input as the time
        // the evaluation aims for.
        EXPECT_NEAR(c.expectedEnd, animator.GetAvatarInput()->m_TargetNormalizedTime, 1e-5f);
        EXPECT_EQ(0, animator.GetAvatarInput()->m_TargetIndex);

        // Matching already: another match is ignored, SetTarget is reported and still applied.
        LogCapture log;
        animator.MatchTarget(Vector3f(), Quaternionf::identity(), 1, Vector3f(), 0.0f, 0.0f, 0.9f);
        EXPECT_EQ(0, animator.GetAvatarInput()->m_TargetIndex);
        animator.SetTarget(3, 0.9f);
        EXPECT_TRUE(log.Contains("Calling Animator::SetTarget while already Matching Target does not have any effect"));
        EXPECT_EQ(3, animator.GetAvatarInput()->m_TargetIndex);
        // With false the match is dropped at once. With true, as in the next test, it stays active
        // until an evaluation has finished it.
        animator.InterruptMatchTarget(false);
        EXPECT_FALSE(animator.IsMatchingTarget());
    }
}

TEST_F(AnimatorIKTest, ACompletedMatchPutsTheRootOnTheMatchAtTheNextEvaluationAndEnds)
{
    Animator& animator = MakeBound(true, true);
    Frame(animator, 0.1f);
    const Vector3f goal(2.0f, 0.5f, -1.0f);
    // The state stands at 0.1, inside the window 0 to 0.9, so matching starts straight away.
    animator.MatchTarget(goal, Quaternionf::identity(), 0, Vector3f(1.0f, 1.0f, 1.0f), 1.0f, 0.0f, 0.9f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    // This just marks the match for completion. The root moves in the following Frame, so
    // IsMatchingTarget must still be true in between.
    animator.InterruptMatchTarget(true);
    EXPECT_TRUE(animator.IsMatchingTarget()) << "completed by the next evaluation";
    Frame(animator, 0.1f);
    EXPECT_FALSE(animator.IsMatchingTarget());
    const Vector3f root = animator.GetRootPosition();
    EXPECT_NEAR(goal.x, root.x, 1e-4f);
    EXPECT_NEAR(goal.y, root.y, 1e-4f);
    EXPECT_NEAR(goal.z, root.z, 1e-4f);
}

// A state of no length still matches: the step takes its duration as one second, so the root
// moves towards the match by finite weights and reaches it when completed.
TEST_F(AnimatorIKTest, AStateOfNoLengthMatchesWithFiniteWeights)
{
    MakeAvatar(true);
    ControllerDesc desc = OneClipStateDesc("Base", "Still", "Still", false);
    // The controller is built from this description, so the duration has to be set to 0 before
    // MakeController.
    desc.stateMachines[0].states[0].motions[0].leaves[0].duration = 0.0f;
    MakeController(desc, {{"Still", MakeClip("Still", {{"PositionX", ""}})}});
    Animator& animator = BindRig("IK");
    Frame(animator, 0.1f);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, true, info));
    // Makes sure the state really has no length, as otherwise the test would pass without reaching
    // the case it is about.
    EXPECT_EQ(0.0f, info.length);
    const Vector3f goal(2.0f, 0.5f, -1.0f);
    animator.MatchTarget(goal, Quaternionf::identity(), 0, Vector3f(1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0.9f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    // Each frame moves the root part of the way (a duration of 0 would weigh the first frame
    // infinitely and jump onto the match at once).
    float previous = animator.GetRootPosition().x;
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(animator, 0.1f);
        const Vector3f root = animator.GetRootPosition();
        // Checked before the comparisons and fatal, because a root that is infinite or NaN would
        // spoil the frames after it as well.
        ASSERT_TRUE(std::isfinite(root.x) && std::isfinite(root.y) && std::isfinite(root.z)) << frame;
        EXPECT_GT(root.x, previous) << frame;
        // The goal is at x = 2, so the root must stay below 1.5 in all three frames while still
        // moving forward in each. A jump onto the match would break this bound.
        EXPECT_LT(root.x, goal.x - 0.5f) << frame;
        previous = root.x;
    }
    // The three frames left the root well short of the goal, so reaching it in the next frame is
    // the work of the completion alone.
    animator.InterruptMatchTarget(true);
    Frame(animator, 0.1f);
    const Vector3f root = animator.GetRootPosition();
    EXPECT_NEAR(goal.x, root.x, 1e-4f);
    EXPECT_NEAR(goal.y, root.y, 1e-4f);
    EXPECT_NEAR(goal.z, root.z, 1e-4f);
}

TEST_F(AnimatorIKTest, HumanBonesFindTheirBoundTransforms)
{
    Animator& animator = MakeBound(true, true);
    const AvatarConstant& a = AvatarData();
    const int hipsNode = m_Avatar->GetHumanSkeletonNodeIndex(0);
    ASSERT_GE(hipsNode, 0);
    // The skeleton holds an id for each node and GetTOS turns that id into the node's path. The
    // expected Transform is thus found from avatar data and a path search, apart from
    // GetBoneTransform's own lookup.
    const std::string path = m_Avatar->GetTOS().at(a.m_Human->m_Skeleton->m_ID[hipsNode]).c_str();
    Transform* expected = FindTransformByPath(*animator.GetGameObject().QueryComponentExactType<Transform>(), path.c_str());
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(expected, animator.GetBoneTransform(0));
    EXPECT_EQ(nullptr, animator.GetBoneTransform(54)) << "outside the human bones";
    EXPECT_EQ(nullptr, animator.GetBoneTransform(-1));
    // The human bones are described by the avatar, so without one even bone 0 has no Transform.
    animator.SetAvatar(nullptr);
    EXPECT_EQ(nullptr, animator.GetBoneTransform(0));
}
}  // namespace AnimatorIKTests

namespace AnimatorRecorderTests
{
using namespace AnimatorRigTests;

// Adds to the IK fixture's rig a step that passes true for the last argument of UpdateAvatars, and
// a reader for the state's normalized time. The tests compare that state time with the recorder's
// times, which lag one step behind: the first frame is recorded at time 0 but holds the state
// after its first advance.
class AnimatorRecorderTest : public AnimatorIKTests::AnimatorIKTest
{
protected:
    static void FullFrame(Animator& animator, float deltaTime)
    {
        Animator* list = &animator;
        Animator::UpdateAvatars(&list, 1, deltaTime, true, true);
    }
    static float StateTime(const Animator& animator)
    {
        AnimatorStateInfo info;
        // A non-fatal check, since Google Test's fatal ones need a function that returns void.
        EXPECT_TRUE(animator.GetAnimatorStateInfo(0, true, info));
        return info.normalizedTime;
    }
};

TEST_F(AnimatorRecorderTest, ARingKeepsTheNewestFramesAndTheBoundsFollowIt)
{
    Animator& animator = MakeBound(false, true);
    // Room for three frames. The five below are recorded at 0, 0.1, 0.2, 0.3 and 0.4, and the ring
    // drops the two oldest.
    animator.StartRecording(3);
    EXPECT_EQ(-1.0f, animator.GetRecorderStartTime()) << "nothing recorded yet";
    EXPECT_EQ(-1.0f, animator.GetRecorderStopTime());
    for (int i = 0; i < 5; ++i)
        FullFrame(animator, 0.1f);
    EXPECT_EQ(3, animator.GetRecorder().GetFrameCount());
    EXPECT_NEAR(0.2f, animator.GetRecorderStartTime(), 1e-6f) << "frames 3 to 5 are kept";
    EXPECT_NEAR(0.4f, animator.GetRecorderStopTime(), 1e-6f);

    // Speed 2: recorded times advance twice as fast; unbounded keeps every frame.
    animator.StartRecording(0);
    animator.SetSpeed(2.0f);
    for (int i = 0; i < 5; ++i)
        FullFrame(animator, 0.1f);
    EXPECT_EQ(0, animator.GetRecorder().GetCapacity());
    // Five and not eight: starting again threw away the three frames of the first recording. At
    // speed 2 the times are 0, 0.2, 0.4, 0.6 and 0.8.
    EXPECT_EQ(5, animator.GetRecorder().GetFrameCount());
    EXPECT_NEAR(0.8f, animator.GetRecorderStopTime(), 1e-5f);

    LogCapture log;
    // The capacity is capped at 10000, and recording still starts with that many.
    animator.StartRecording(20000);
    EXPECT_TRUE(log.Contains("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated."));
    EXPECT_EQ(10000, animator.GetRecorder().GetCapacity());
}

TEST_F(AnimatorRecorderTest, PlaybackRestoresTheEarlierFrameAndEvaluatesTheRestAndRewindWalksBack)
{
    Animator& animator = MakeBound(false, true);
    animator.StartRecording(10);
    for (int i = 0; i < 5; ++i)
        FullFrame(animator, 0.1f);  // frame i at time 0.1 i holds the state at 0.1 (i + 1)
    {
        LogCapture log;
        animator.StartPlayback();
        EXPECT_TRUE(log.Contains("Can't call StartPlayback while in record mode. You must call StopRecording.")) << log.Text();
        EXPECT_EQ(Animator::kRecorderRecord, animator.GetRecorderMode());
        EXPECT_EQ(-1.0f, animator.GetPlaybackTime());
        EXPECT_TRUE(log.Contains("Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before."));
    }

    // Speed -1 while recording walks back one frame per frame and records nothing.
    animator.SetSpeed(-1.0f);
    // The cursor goes from the last frame, at 0.4, to the one at 0.3, which holds the state at
    // 0.4. The frame count stays at 5 because nothing is recorded on the way back.
    FullFrame(animator, 0.1f);
    EXPECT_EQ(5, animator.GetRecorder().GetFrameCount());
    EXPECT_NEAR(0.3f, animator.GetRecorder().GetCursorTime(), 1e-5f);
    EXPECT_NEAR(0.4f, StateTime(animator), 1e-5f) << "the restored frame, not advanced";
    animator.SetSpeed(1.0f);

    // Recording has to end first, as StartPlayback was refused above while it was running.
    animator.StopRecorderMode();
    animator.StartPlayback();
    EXPECT_EQ(5, animator.SetFloat(int(CRC32OfCString("Anything")), 1.0f)) << "setters refuse during playback";
    // 0.15 lies between the frames at 0.1 and 0.2. The earlier one is restored, with its state at
    // 0.2, and the missing 0.05 is left for the next evaluation.
    animator.SetPlaybackTime(0.15f);
    EXPECT_EQ(0.15f, animator.GetPlaybackTime());
    EXPECT_NEAR(0.2f, StateTime(animator), 1e-5f) << "the frame at 0.1 restored";
    // The 0.1 passed here is not what advances the state: playback uses the 0.05 still owed,
    // giving 0.25 and not 0.3.
    FullFrame(animator, 0.1f);
    EXPECT_NEAR(0.25f, StateTime(animator), 1e-5f) << "the remaining 0.05 evaluated";
    animator.SetPlaybackTime(-1.0f);
    EXPECT_NEAR(0.1f, StateTime(animator), 1e-5f) << "before the first frame: the first";
    animator.SetPlaybackTime(9.0f);
    EXPECT_NEAR(0.5f, StateTime(animator), 1e-5f) << "after the last: the last";

    // A new binding refuses the frames of the old one.
    animator.Prepare();
    LogCapture log;
    animator.SetPlaybackTime(0.2f);
    EXPECT_TRUE(log.Contains("Can't playback from recorder, no recorded data found"));
    // A refused request sets the playback time to 0, not to the 0.2 asked for.
    EXPECT_EQ(0.0f, animator.GetPlaybackTime());
}
}  // namespace AnimatorRecorderTests
