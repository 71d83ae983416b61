// AnimationState without events: wrapping of times, advancing per wrap mode, speed, fades with
// the automatic fade-out at the clip end, the final sample of a stopped state, the clip's
// changes and destruction, and the length-0 script properties.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimationStateTests
{
// A clip whose range is (start, stop): one float curve with keys at both ends.
AnimationClip* ClipOfRange(float start, float stop)
{
    // The curve rises from 0 at start to 1 at stop, so the two keys alone give the clip its range.
    // Passing start equal to stop gives the empty range that the NaN and length-0 tests need.
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    FloatCurve record;
    record.attribute = "m_Value";
    record.classID = 114;
    record.curve.AddKey(KeyframeFloat(start, 0.0f));
    record.curve.AddKey(KeyframeFloat(stop, 1.0f));
    clip->GetFloatCurves().push_back(record);
    // The curve was pushed straight into the clip's own list, so the clip has to be told of the
    // change before a state is made on it.
    clip->NotifyModified();
    return clip;
}

// Gives each test a fresh state, at most one clip and a Transform to pass to UpdateAnimation. A
// test calls Start to join state and clip, then moves the state by giving UpdateAnimation
// increasing global times, not time steps.
class AnimationStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each test, so the install call is repeated within one process. The
        // clip-change test depends on it: without the callback a modified clip would not reach its
        // states.
        AnimationState::InstallClipModifiedCallback();
        owner = CreateObjectFromCode<Transform>();
    }
    void TearDown() override
    {
        DestroySingleObject(owner);
        // The state member outlives TearDown, so the clip is destroyed while the state may still
        // point at it. A test that destroys the clip itself must null the pointer, or it would be
        // destroyed twice here.
        if (clip != nullptr)
            DestroySingleObject(clip);
    }
    // An enabled state at weight 1 on a clip of the range, started at global time 0.
    AnimationState& Start(float start, float stop, int wrapMode)
    {
        // Overwrites the clip pointer, so call Start once per test: TearDown destroys just the
        // last clip stored here.
        clip = ClipOfRange(start, stop);
        state.Init("Clip", clip, 0.0, wrapMode);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0f, false);
        return state;
    }

    Transform* owner = nullptr;
    AnimationClip* clip = nullptr;
    AnimationState state;
};
}  // namespace AnimationStateTests

using namespace AnimationStateTests;

TEST(AnimationStateWrap, WrapTimeByModeTable)
{
    // The modes are raw numbers here. By the rows, 2 loops, 4 runs back and forth, 1 and 8 clamp,
    // and 0 leaves the time alone. Mode 2 takes -0.25 to 0.75 by adding one length; mode 4 takes
    // 1.25 to 0.75 by turning round at 1 and going back 0.25.
    struct Case { float t, start, stop; int mode; float expected; };
    const Case cases[] = {
        { 0.5f, 0.0f, 1.0f, 1, 0.5f }, { 0.5f, 0.0f, 1.0f, 3, 0.5f },   // inside the range: unchanged
        { 2.5f, 0.0f, 1.0f, 2, 0.5f }, { 2.5f, 0.0f, 1.0f, 4, 0.5f },   // loop and ping-pong
        { 2.5f, 0.0f, 1.0f, 1, 1.0f }, { 2.5f, 0.0f, 1.0f, 8, 1.0f },   // clamped to the nearer end
        { -1.0f, 0.0f, 1.0f, 8, 0.0f }, { 2.5f, 0.0f, 1.0f, 0, 2.5f },
        { -0.25f, 0.0f, 1.0f, 2, 0.75f }, { 1.25f, 0.0f, 1.0f, 4, 0.75f },
        { 1.0f, 0.0f, 1.0f, 2, 0.0f },                                   // stop itself wraps to start
        { 3.0f, 2.0f, 2.0f, 2, 2.0f }, { 3.0f, 2.0f, 2.0f, 4, 2.0f },    // empty ranges give start, not NaN
        { 5.0f, 0.0f, 0.0f, 2, 0.0f }, { -5.0f, 0.0f, 0.0f, 4, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, WrapTimeByMode(c.t, c.start, c.stop, c.mode))
            << c.t << " in (" << c.start << ", " << c.stop << ") mode " << c.mode;
}

TEST_F(AnimationStateTest, SpeedZeroKeepsTheTimeWhileTheFadeRuns)
{
    Start(0.0f, 1.0f, 2);
    // Start leaves the weight at 1, so it is put back to 0 to give the fade a distance to cover.
    // From 0 to 1 in 0.5 s is 2 per second, which makes 0.5 after the 0.25 s step although speed 0
    // holds the time still.
    state.SetWeightImmediate(0.0f, false);
    state.SetSpeed(0.0f);
    state.SetupFade(1.0f, 0.5f, false);
    EXPECT_FALSE(state.UpdateAnimation(0.25, *owner));
    EXPECT_EQ(0.0, state.GetTime());
    EXPECT_NEAR(0.5f, state.GetWeight(), 1e-6f);
    EXPECT_TRUE(state.IsFading());
}

TEST_F(AnimationStateTest, LoopWrapsByTheUnwrappedTime)
{
    Start(0.0f, 1.0f, 2);
    // One long step past several loops lands on the phase of the unwrapped time.
    state.UpdateAnimation(2.25, *owner);
    // GetTime keeps the full 2.25 and just the wrapped time drops the two whole loops. Losing the
    // unwrapped value would shift the phase of later steps.
    EXPECT_DOUBLE_EQ(2.25, state.GetTime());
    EXPECT_FLOAT_EQ(0.25f, state.GetWrappedTime());
    state.UpdateAnimation(2.75, *owner);
    EXPECT_FLOAT_EQ(0.75f, state.GetWrappedTime());
    state.UpdateAnimation(5.5, *owner);
    EXPECT_NEAR(0.5f, state.GetWrappedTime(), 1e-6f);
    // Loop states never fade out or stop by themselves.
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_FALSE(state.IsFading());
}

TEST_F(AnimationStateTest, EmptyRangesAdvanceToTheirStartNotNaN)
{
    // Both modes reduce the time by the length of the range, and a length of 0 would turn that
    // into NaN.
    for (int mode : { 2, 4 })
    {
        AnimationClip* empty = ClipOfRange(2.0f, 2.0f);
        AnimationState s;
        s.Init("Empty", empty, 0.0, mode);
        s.SetEnabled(true);
        s.UpdateAnimation(0.7, *owner);
        EXPECT_FLOAT_EQ(2.0f, s.GetWrappedTime()) << mode;
        // Setting the time reaches the wrapped time by another route than advancing does, so the
        // empty range is checked on both.
        s.SetTime(5.0f);
        EXPECT_FLOAT_EQ(2.0f, s.GetWrappedTime()) << mode;
        // This clip is local, and TearDown destroys just the fixture's own, so it has to go here.
        DestroySingleObject(empty);
    }
}

TEST_F(AnimationStateTest, CrossFadedOnceStateFadesOutOverItsLastSecondsAndStopsAtWeightZero)
{
    Start(0.0f, 1.0f, 1);
    // With a range ending at 1, the fade begins 0.3 s earlier, at 0.7. The update at 0.65 must
    // therefore leave the weight untouched.
    state.SetFadeOutLength(0.3f);
    EXPECT_FALSE(state.UpdateAnimation(0.65, *owner));
    EXPECT_FLOAT_EQ(1.0f, state.GetWeight()) << "0.35 s before the end";
    EXPECT_FALSE(state.IsFading());
    // At 0.75 the fade has run 0.05 s (the overshoot) and the step's 0.1 s at 1/0.3 per second.
    EXPECT_FALSE(state.UpdateAnimation(0.75, *owner));
    EXPECT_TRUE(state.IsFading());
    // This comes to 0.5. The next step of 0.2 s would take off about 0.67, more than is left, so
    // the weight stops at 0 and the state stops at 0.95, before the clip's end.
    EXPECT_NEAR(1.0 - (0.05 + 0.1) / 0.3, state.GetWeight(), 1e-5);
    EXPECT_TRUE(state.UpdateAnimation(0.95, *owner)) << "the weight reached 0: stopped";
    EXPECT_EQ(0.0f, state.GetWeight());
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(0.0, state.GetTime());
}

TEST_F(AnimationStateTest, PlayedOnceStateStopsInTheUpdatePassingItsEndAndSamplesItsEndPoseOnce)
{
    Start(0.0f, 1.0f, 1);
    EXPECT_FALSE(state.UpdateAnimation(0.9, *owner));
    EXPECT_FLOAT_EQ(0.9f, state.GetWrappedTime());
    // No fade-out length was set, so the state runs at full weight up to its end. The true result
    // is how the caller learns that it stopped in this update and still owes a final sample.
    EXPECT_TRUE(state.UpdateAnimation(1.1, *owner));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_FLOAT_EQ(0.0f, state.GetWrappedTime()) << "rewound by Stop";
    // Stop has already rewound and disabled the state, so the end pose would be lost.
    // BeginFinalSample brings back the end time, enables the state and gives it a tiny weight
    // above 0, and EndFinalSample must follow to undo all three.
    state.BeginFinalSample();
    EXPECT_FLOAT_EQ(1.0f, state.GetWrappedTime()) << "the end pose";
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_FLOAT_EQ(0.0001001f, state.GetWeight());
    state.EndFinalSample();
    EXPECT_FLOAT_EQ(0.0f, state.GetWrappedTime());
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(0.0f, state.GetWeight());
}

TEST_F(AnimationStateTest, FadesTowardsTheCurrentWeightCompleteAtTheNextUpdateAndKeepTheFasterRate)
{
    Start(0.0f, 1.0f, 2);
    state.SetWeightImmediate(0.5f, false);
    state.SetupFade(0.5f, 1.0f, false);
    // The target equals the current weight, so distance over duration would give a rate of 0. The
    // very high rate lets the next update finish the fade, whatever its step.
    EXPECT_EQ(100000.0f, state.GetFadeSpeed());
    state.UpdateAnimation(0.01, *owner);
    EXPECT_FALSE(state.IsFading());
    EXPECT_EQ(0.5f, state.GetWeight());

    state.SetupFade(1.0f, 0.5f, false);
    // The first fade covers 0.5 in 0.5 s, a rate of 1 per second. The second would need just 0.25
    // per second, so the rate stays at 1.
    state.SetupFade(1.0f, 2.0f, false);
    EXPECT_FLOAT_EQ(1.0f, state.GetFadeSpeed()) << "the longer second fade keeps the faster one";
}

TEST_F(AnimationStateTest, UnknownWrapModeLogsAndAdvancesLikeDefault)
{
    Start(0.0f, 1.0f, 3);
    // Created after Start, so the message found must come from the update and not from Init.
    LogCapture log;
    state.UpdateAnimation(1.5, *owner);
    EXPECT_TRUE(log.Contains("Unknown wrapMode"));
    EXPECT_FLOAT_EQ(1.5f, state.GetWrappedTime());
    EXPECT_TRUE(state.GetEnabled()) << "no automatic fade-out for an unknown mode";
}

TEST_F(AnimationStateTest, SpeedAndWrapModeSetTheEndTime)
{
    Start(0.5f, 2.0f, 0);
    EXPECT_EQ(2.0f, state.GetEndTime());
    // The end time is the edge the state runs towards: stop at 2 going forwards, start at 0.5
    // going backwards. A looping state has no such edge, so it gets an infinity with the sign of
    // the speed.
    state.SetSpeed(-1.0f);
    EXPECT_EQ(0.5f, state.GetEndTime());
    state.SetWrapMode(2);
    EXPECT_TRUE(std::isinf(state.GetEndTime()) && state.GetEndTime() < 0.0f);
    // normalizedSpeed sets the speeds directly, leaving the end time as it was.
    state.SetNormalizedSpeed(0.5f);
    // 0.5 times 2 is 1: the length used is the stop time, 2, not the 1.5 between start and stop.
    EXPECT_FLOAT_EQ(1.0f, state.GetSpeed());
    EXPECT_FLOAT_EQ(1.0f, state.GetSyncedSpeed());
    EXPECT_TRUE(std::isinf(state.GetEndTime()) && state.GetEndTime() < 0.0f);
}

TEST_F(AnimationStateTest, ClipChangesRefreshTheRangeAndDestructionDetachesEveryState)
{
    Start(0.0f, 1.0f, 2);
    AnimationState second;
    second.Init("Second", clip, 0.0, 1);
    // Both masks are cleared so that the bits seen below come from the clip's change and not from
    // Init.
    state.ClearDirtyMask();
    second.ClearDirtyMask();
    // The new key at 3 lies past the old end, so the range grows from (0, 1) to (0, 3). Both
    // states must pick this up, not just the one made first.
    clip->GetFloatCurves()[0].curve.AddKey(KeyframeFloat(3.0f, 0.0f));
    clip->NotifyModified();
    EXPECT_EQ(std::make_pair(0.0f, 3.0f), state.GetClipRange());
    EXPECT_EQ(3.0f, second.GetLength());
    EXPECT_EQ(int(AnimationState::kDirtyRebuild), state.GetDirtyMask());

    AnimationEvent event;
    event.time = 0.5f;
    clip->AddEvent(event);
    clip->NotifyModified();
    EXPECT_NE(0, state.GetFlags() & AnimationState::kHasEvents);

    DestroySingleObject(clip);
    clip = nullptr;
    for (AnimationState* s : { &state, &second })
    {
        EXPECT_EQ(nullptr, s->GetClip());
        EXPECT_EQ(0, s->GetFlags() & AnimationState::kHasEvents);
        EXPECT_NE(0, s->GetDirtyMask() & AnimationState::kDirtyRebuild);
        EXPECT_FALSE(s->GetName().empty()) << "a state keeps its name without clip";
    }
    // A state without clip still advances without touching it.
    state.UpdateAnimation(0.5, *owner);
}

TEST_F(AnimationStateTest, LengthZeroPropertiesReadZeroAndCurveArraysAreOwnedOrShared)
{
    Start(0.0f, 0.0f, 2);
    // A speed other than 0 matters here: 2 divided by a length of 0 would be infinite, and the
    // property must read 0 instead.
    state.SetSpeed(2.0f);
    EXPECT_EQ(0.0f, state.GetNormalizedTime());
    EXPECT_EQ(0.0f, state.GetNormalizedSpeed());

    state.AllocateCurves(3);
    ASSERT_EQ(3, state.GetCurveCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, state.GetCurves()[i]);
    AnimationState copy;
    copy.Init("Copy", clip, 0.0, 2, true);
    // Sharing hands over the same pointer without the owning flag. That flag decides whether
    // ReleaseCurves frees the array, so the copy can let go of it while the state goes on using
    // it.
    copy.ShareCurves(state);
    EXPECT_EQ(state.GetCurves(), copy.GetCurves());
    EXPECT_EQ(0, copy.GetFlags() & AnimationState::kOwnsCurves);
    copy.ReleaseCurves();
    EXPECT_NE(nullptr, state.GetCurves()) << "releasing a shared array leaves the owner's";
}
