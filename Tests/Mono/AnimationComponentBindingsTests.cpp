// The Animation component's and its states' internal calls reached from C#: state times and
// speeds (also of a length-0 state), one wrapper per state, the index and null checks, the
// properties written through, culling and bounds, and wrappers outliving their natives.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <thread>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimationComponentBindingsTestsLocal
{
class AnimationComponentBindingsTest : public BindingCallTest
{
protected:
    AnimationComponentBindingsTest() : BindingCallTest("AnimationCalls") {}

    void SetUp() override
    {
        BindingCallTest::SetUp();
        go = world.MakeGameObject("Animated");
        animation = static_cast<Animation*>(Object::Produce(CLASS_Animation));
        animation->Reset();
        animation->SetPlayAutomatically(false);
        go->AddComponentInternal(animation);
        animation->SetEnabled(true);
        // "Walk" spans 0..2 s; "Run" has one key at 0, a range of length 0.
        animation->AddClip(*MakeClip("Walk", { 0.0f, 2.0f }));
        animation->AddClip(*MakeClip("Run", { 0.0f }));
        animation->SetClip(animation->GetClips()[0]);
    }

    AnimationClip* MakeClip(const char* name, std::initializer_list<float> keyTimes)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        world.objects.push_back(clip->GetInstanceID());
        FloatCurve record;
        record.attribute = "m_Value";
        record.classID = 114;
        for (float t : keyTimes)
            record.curve.AddKey(KeyframeFloat(t, t));
        clip->GetFloatCurves().push_back(record);
        clip->NotifyModified();
        return clip;
    }

    std::string CallOnAnimation(const char* name) { return Call1(name, Wrap(animation)); }

    Vorna::GameObject* go = nullptr;
    Animation* animation = nullptr;
};

TEST_F(AnimationComponentBindingsTest, StateTimesAndSpeedsFollowTheLengthAndALengthZeroStateReadsZero)
{
    // normalizedSpeed 0.5 on length 2 is speed 1; normalizedTime 0.25 is time 0.5; time 1.5 is 0.75;
    // the state of length 0 reads 0 for both quotients, not NaN.
    EXPECT_EQ(CallOnAnimation("StateTimes"), "2 1 0.5 0.5 0.25 0.75 -1 | 0 0 0");
}

TEST_F(AnimationComponentBindingsTest, EachStateHasOneWrapperAndIndicesOutsideTheListRaise)
{
    EXPECT_EQ(CallOnAnimation("StateLookup"),
              "True True 2 True Walk Walk | VornaException:Animation State out of bounds! | VornaException:Animation State out "
              "of bounds! | Walk - Queued Clone 3 True");
}

TEST_F(AnimationComponentBindingsTest, PlayStopAndThePropertiesReachTheComponentAndItsStates)
{
    EXPECT_EQ(CallOnAnimation("PlayAndProperties"),
              "False True True True False True 1 False False | 3 Additive PingPong 0.25 True Stroll True | Loop True True 2 Walk True");
    AnimationState* walk = animation->GetState(EngineString("Stroll"));
    ASSERT_NE(walk, nullptr);
    EXPECT_NE(walk->GetDirtyMask() & 2, 0) << "a new layer asks for the states to be sorted again";
    EXPECT_EQ(animation->GetWrapMode(), 2);
    EXPECT_TRUE(animation->GetAnimatePhysics());
}

TEST_F(AnimationComponentBindingsTest, CullingPropertiesAndUserBoundsSwitchTheCullingType)
{
    EXPECT_EQ(CallOnAnimation("Culling"), "BasedOnRenderers True False AlwaysAnimate 0 | BasedOnUserBounds 2 4");
    EXPECT_EQ(animation->GetCullingType(), Animation::kBasedOnUserBounds);
}

TEST_F(AnimationComponentBindingsTest, WrappersOfDestroyedStatesAndComponentsAndNullArgumentsRaise)
{
    EXPECT_EQ(CallOnAnimation("DestroyedStatesAndNullArguments"),
              "1 True NullReferenceException | NullReferenceException | NullReferenceException | 2 True");
    MonoObject* wrapper = Wrap(animation);
    DestroyObjectImmediate(animation);
    animation = nullptr;
    EXPECT_EQ(Call1("DeadComponent", wrapper), "NullReferenceException | NullReferenceException");
}

TEST_F(AnimationComponentBindingsTest, OtherThreadsAreRefusedWithTheCallsNameButMayUseCurvesAndOwnEvents)
{
    const char kGuard[] =
        "GetStateCount  can only be called from the main thread.\nConstructors and field initializers will be executed from "
        "the loading thread when loading a scene.\nDon't use this function in the constructor or field initializers, "
        "instead move initialization code to the Awake or Start function.";
    LogCapture capture;
    MonoObject* wrapper = Wrap(animation);
    std::string refused, curves;
    MonoDomain* domain = mono_domain_get();
    std::thread([&] {
        if (ScriptingThreadEnter(domain) == 0)
            return;
        mono_domain_set(domain, 0);
        refused = Call1("DeadComponent", wrapper);
        curves = Call("CurvesAndEvents", nullptr);
        ScriptingThreadLeave();
    }).join();
    EXPECT_EQ(refused, std::string("ArgumentException:") + "Play" + (kGuard + 13) + " | ArgumentException:" + kGuard);
    EXPECT_TRUE(capture.Contains(kGuard)) << capture.Text();
    EXPECT_EQ(curves, "1 3") << "curves and a script's own events are not bound to the main thread";
}
}  // namespace AnimationComponentBindingsTestsLocal

namespace CurveBindingsTestsLocal
{
class CurveBindingsTest : public BindingCallTest
{
protected:
    CurveBindingsTest() : BindingCallTest("CurveCalls") {}
};

TEST_F(CurveBindingsTest, KeysAreSortedCopiedBitForBitAddedMovedAndRemoved)
{
    // Equal times stay two keys; a step slope (+infinity) survives the round trip; AddKey at an
    // existing time answers -1; a smoothed key alone keeps zero slopes.
    EXPECT_EQ(Call("Keys", nullptr),
              "True 0 0 | [0:0,1:10,1:11,2:20] | [1:1,3:3] 0.5 True | 1 -1 0 [0:7,1:1,2:2,3:3] | 3 [1:1,2:2,3:3,4:4] | "
              "[1:1,3:3,4:4] | 1 0.5 3 0 0");
}

TEST_F(CurveBindingsTest, EvaluationFollowsTheKeysAndTheWrapModes)
{
    EXPECT_EQ(Call("Evaluation", nullptr), "0.25 1 ClampForever ClampForever PingPong Loop 0.25 0.25");
}

TEST_F(CurveBindingsTest, NegativeIndicesRaiseBeforeTheCurveIsTestedAndAFreedCurveIsFreedOnce)
{
    EXPECT_EQ(Call("IndicesAndFreedCurves", nullptr),
              "IndexOutOfRangeException IndexOutOfRangeException IndexOutOfRangeException IndexOutOfRangeException "
              "IndexOutOfRangeException 2 | IndexOutOfRangeException NullReferenceException NullReferenceException "
              "NullReferenceException");
}
}  // namespace CurveBindingsTestsLocal

namespace ClipBindingsTestsLocal
{
class ClipBindingsTest : public BindingCallTest
{
protected:
    ClipBindingsTest() : BindingCallTest("ClipCalls") {}
};

TEST_F(ClipBindingsTest, AScriptsClipTakesCurvesEventsAndBoundsAndPlaysInAnAnimation)
{
    Vorna::GameObject* go = world.MakeGameObject("Animated");
    Animation* animation = static_cast<Animation*>(Object::Produce(CLASS_Animation));
    animation->Reset();
    animation->SetPlayAutomatically(false);
    go->AddComponentInternal(animation);
    animation->SetEnabled(true);
    std::vector<int> clipsBefore;
    Object::FindAllDerivedObjects(CLASS_AnimationClip, &clipsBefore, true);
    LogCapture log;
    // Without curves a clip spans 0..1; the position curve makes it 0.5..2 (its length the stop
    // time); a behaviour class without script asset changes nothing; a freed event is refused; a
    // float curve set and removed widens and restores the range; without curves only the event's time is left.
    EXPECT_EQ(Call1("MadeClip", Wrap(animation)),
              "True 1 0 60 | 0.5 2 2 2 | NullReferenceException:(null) NullReferenceException:(null) "
              "NullReferenceException:(null) | PingPong 1 1 | 2 Made | 5 2 1");
    EXPECT_TRUE(log.Contains("The script class couldn't be found")) << log.Text();
    // The script's clip and the component's copy go with the world.
    std::vector<int> clipsAfter;
    Object::FindAllDerivedObjects(CLASS_AnimationClip, &clipsAfter, true);
    for (int id : clipsAfter)
        if (!std::binary_search(clipsBefore.begin(), clipsBefore.end(), id))
            world.objects.push_back(id);
    AnimationState* made = animation->GetState(EngineString("Made"));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetClip(), nullptr);
    ASSERT_EQ(made->GetClip()->GetEvents().size(), 1u);
    EXPECT_EQ(made->GetClip()->GetEvents()[0].functionName, "Mark");
    EXPECT_EQ(made->GetClip()->GetEvents()[0].time, 1.0f);
}
}  // namespace ClipBindingsTestsLocal
