// Animation events fired by advancing states to C# receivers in the real runtime: which events
// each step fires per wrap mode and direction, callbacks that re-time, hold, stop the state or
// grow the clip's event list, the argument of each parameter type and the refused signatures.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimationEventTests
{
// The state and clip the receivers' probe calls act on.
AnimationState* s_ProbeState = nullptr;
// Points to the fixture's clip from SetUp on, and to the component test's own "Walk" clip while
// that test runs. Null turns the probe calls that need a clip into no-ops.
AnimationClip* s_ProbeClip = nullptr;
// Null except in the component-call test, so AnimationProbe_ComponentCall does nothing in the
// others.
Animation* s_ProbeAnimation = nullptr;

// Sets only time, function and string; tests that need a float, int or object argument fill those
// fields in on the returned copy.
AnimationEvent MakeEvent(float time, const char* function, const char* data = "")
{
    AnimationEvent e;
    e.time = time;
    e.functionName = function;
    e.data = data;
    return e;
}

// Drives one AnimationState directly, without an Animation component: AddEvents fills the clip,
// Play restarts the state and Step advances it. What the C# receivers log is the observable
// result.
class AnimationEventTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AnimationState::InstallClipModifiedCallback();
        go = world.MakeGameObject("Animated");
        receiver = world.AddBehaviour(*go, world.MakeScript("EventReceiver"));
        clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName("Walk");
        // The world is given the instance ID, not a pointer; one test below destroys this clip
        // from a callback while its ID stays in the list.
        world.objects.push_back(clip->GetInstanceID());
        // Range (0, 1) from a curve with keys at both ends.
        FloatCurve record;
        record.attribute = "m_Value";
        record.classID = 114;
        record.curve.AddKey(KeyframeFloat(0.0f, 0.0f));
        record.curve.AddKey(KeyframeFloat(1.0f, 1.0f));
        clip->GetFloatCurves().push_back(record);
        // The log is shared by all receivers and outlives a test, so it starts empty here.
        ScriptLog().clear();
        s_ProbeState = &state;
        s_ProbeClip = clip;
    }
    void TearDown() override
    {
        // The probes are plain pointers to a fixture member and to objects that go with the world,
        // so they must not survive into the next test.
        s_ProbeState = nullptr;
        s_ProbeClip = nullptr;
        s_ProbeAnimation = nullptr;
    }
    void AddEvents(const std::vector<AnimationEvent>& events)
    {
        for (const AnimationEvent& e : events)
            clip->AddEvent(e);
        // One notification after the whole batch, when the event list is final.
        clip->NotifyModified();
    }
    // Starts the state at global time 0, so at speed 1 and without a re-time the times given to
    // Step are also state times. Calling it again rewinds the same state, which lets one test run
    // several cases.
    void Play(int wrapMode)
    {
        state.Init("Walk", clip, 0.0, wrapMode);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0f, false);
    }
    // What the receivers logged during one update to the global time.
    std::vector<std::string> Step(double globalTime)
    {
        // The argument of Step is an absolute time, not a delta: Step(0.5) followed by Step(0.7)
        // advances by 0.2. Clearing first keeps lines logged between two steps out of the result.
        ScriptLog().clear();
        state.UpdateAnimation(globalTime, *go->QueryComponent<Transform>());
        std::vector<std::string> log = ScriptLog();
        ScriptLog().clear();
        return log;
    }
    std::string KeptWord() { return CallReceiver("KeptWord"); }
    // A static method of EventReceiver answering a text.
    std::string CallReceiver(const char* name, void** arguments = nullptr)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        // A parameter count of -1 makes Mono match the name with any number of parameters, so one
        // helper serves calls with and without arguments.
        MonoMethod* method = mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "EventReceiver"), name, -1);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        // With an exception slot passed, a managed exception comes back as an object and shows up
        // as the text "exception" in the failed comparison. The std::string result is built before
        // the temporaries of this statement are destroyed.
        return exception == nullptr ? ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str() : "exception";
    }

    // Declared before the state and so destroyed after it: the state is gone before the world
    // cleans up the clip it refers to.
    ScriptWorld world;
    Vorna::GameObject* go = nullptr;
    MonoBehaviour* receiver = nullptr;
    AnimationClip* clip = nullptr;
    AnimationState state;
};

typedef std::vector<std::string> Lines;
}  // namespace AnimationEventTests

using namespace AnimationEventTests;

// Reached from a receiver's callback, that is, while the state's own UpdateAnimation is still on
// the stack. The same holds for the speed and stop probes, which is why the update has to look at
// the state again after each callback.
void AnimationProbe_SetTime(float time)
{
    if (s_ProbeState != nullptr)
        s_ProbeState->SetTime(time);
}
void AnimationProbe_SetSpeed(float speed)
{
    if (s_ProbeState != nullptr)
        s_ProbeState->SetSpeed(speed);
}
void AnimationProbe_Stop()
{
    if (s_ProbeState != nullptr)
        s_ProbeState->Stop();
}
// The Animation component's calls a receiver makes: "RemoveClip" (the probe clip), "RemoveByName"
// ("Walk"), "AddClip" (the probe clip again under its own name) and "Stop".
void AnimationProbe_ComponentCall(ICallString call)
{
    if (s_ProbeAnimation == nullptr || s_ProbeClip == nullptr)
        return;
    const std::string what = call.AsUTF8().c_str();
    // The two removals differ for a queued copy: the first goes by clip, which the copy shares,
    // the second by state name, which it does not.
    if (what == "RemoveClip")
        s_ProbeAnimation->RemoveClip(*s_ProbeClip);
    else if (what == "RemoveByName")
        s_ProbeAnimation->RemoveClip(EngineString("Walk"));
    else if (what == "AddClip")
        s_ProbeAnimation->AddClip(*s_ProbeClip);
    else if (what == "Stop")
        s_ProbeAnimation->Stop();
}

// Grows the very list whose events are being fired, so a pointer or iterator into it held across
// the callback would dangle. The clip is notified once, after the last addition.
void AnimationProbe_AddEvents(int count, float time)
{
    if (s_ProbeClip == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        s_ProbeClip->AddEvent(MakeEvent(time, "Mark", "added"));
    s_ProbeClip->NotifyModified();
}

TEST_F(AnimationEventTest, EachStepFiresThePassedEventsPerWrapModeAndDirection)
{
    // One run of the state: the events' times, how it starts, and for each update the global time
    // with the exact lines expected from it. An empty list means the step must stay silent.
    struct Case
    {
        const char* what;
        int wrapMode;
        float startTime, speed;
        std::vector<float> eventTimes;
        std::vector<std::pair<double, Lines> > steps;
    };
    // The clip spans 0..1. In the loop case the step from 0.5 to 1.1 passes 0.75 and 1 and ends at
    // wrapped time 0.1, so 0.25 waits for the step to 1.3. In the ping-pong case 1.2 folds back to
    // 0.8, passing the event at 1 once, and 1.6 folds to 0.4, passing 0.5 on the way down. The
    // backward loop reaches -0.1 at 0.6, which wraps to 0.9, and 0.7 at 0.8, which passes 0.75.
    const Case cases[] = {
        { "an event at 0 fires in the first update", 1, 0.0f, 1.0f, { 0.0f, 0.5f },
          { { 0.1, { "EventReceiver.Mark 0" } }, { 0.6, { "EventReceiver.Mark 0.5" } } } },
        { "default mode fires by the unwrapped time", 0, 0.0f, 1.0f, { 0.25f, 0.75f },
          { { 0.5, { "EventReceiver.Mark 0.25" } }, { 2.0, { "EventReceiver.Mark 0.75" } } } },
        { "a loop crossing its stop fires up to and including stop, then from start", 2, 0.0f, 1.0f,
          { 0.25f, 0.75f, 1.0f },
          { { 0.5, { "EventReceiver.Mark 0.25" } },
            { 1.1, { "EventReceiver.Mark 0.75", "EventReceiver.Mark 1" } },
            { 1.3, { "EventReceiver.Mark 0.25" } } } },
        { "a ping-pong event exactly on stop fires once at the turn", 4, 0.0f, 1.0f, { 0.5f, 1.0f },
          { { 0.8, { "EventReceiver.Mark 0.5" } }, { 1.2, { "EventReceiver.Mark 1" } },
            { 1.6, { "EventReceiver.Mark 0.5" } }, { 2.2, {} } } },
        { "a state played backwards fires in descending order", 1, 1.0f, -1.0f, { 0.25f, 0.5f, 0.75f },
          { { 0.5, { "EventReceiver.Mark 0.75", "EventReceiver.Mark 0.5" } }, { 0.9, { "EventReceiver.Mark 0.25" } } } },
        { "a backward loop crossing its start fires down to start, then from stop", 2, 0.5f, -1.0f, { 0.25f, 0.75f },
          { { 0.4, { "EventReceiver.Mark 0.25" } }, { 0.6, {} }, { 0.8, { "EventReceiver.Mark 0.75" } } } },
    };
    for (const Case& c : cases)
    {
        // All cases share the fixture's clip, so the events of the previous case have to go first.
        clip->GetEvents().clear();
        std::vector<AnimationEvent> events;
        for (float t : c.eventTimes)
        {
            char name[16];
            // The event's text is its own time, which makes the log show which event fired: 0.25
            // gives "0.25" and 1.0 gives "1".
            std::snprintf(name, sizeof(name), "%g", t);
            events.push_back(MakeEvent(t, "Mark", name));
        }
        AddEvents(events);
        Play(c.wrapMode);
        // A start at 0 is left as Play made it, so the first case sees a state that was never
        // re-timed. SetTime and SetSpeed follow Play because they adjust the newly initialised
        // state.
        if (c.startTime != 0.0f)
            state.SetTime(c.startTime);
        state.SetSpeed(c.speed);
        for (const auto& step : c.steps)
            EXPECT_EQ(step.second, Step(step.first)) << c.what << " at " << step.first;
    }
}

TEST_F(AnimationEventTest, SetTimeInACallbackEndsThePassAndTheNextUpdateReseeks)
{
    // The first step would cover 0..0.5 and all three events, but Retime moves the state to 0.3
    // and the rest of the pass is dropped. The next step adds 0.2, going from 0.3 to 0.5: it fires
    // 0.4, while 0.25 lies behind the new time.
    AddEvents({ MakeEvent(0.2f, "Retime", "0.2"), MakeEvent(0.25f, "Mark", "0.25"), MakeEvent(0.4f, "Mark", "0.4") });
    Play(2);
    EXPECT_EQ(Lines({ "EventReceiver.Retime 0.2" }), Step(0.5));
    EXPECT_FLOAT_EQ(0.3f, state.GetWrappedTime()) << "the callback's time stands";
    EXPECT_EQ(Lines({ "EventReceiver.Mark 0.4" }), Step(0.7));
}

TEST_F(AnimationEventTest, SpeedZeroInACallbackHoldsAtTheEventAndALaterSpeedContinues)
{
    AddEvents({ MakeEvent(0.2f, "Hold", "0.2"), MakeEvent(0.4f, "Mark", "0.4"), MakeEvent(0.6f, "Mark", "0.6") });
    Play(2);
    EXPECT_EQ(Lines({ "EventReceiver.Hold 0.2" }), Step(0.3));
    EXPECT_EQ(AnimationState::kEventHeld, state.GetEventPosition());
    // The event time is a float, and 0.2f is not exactly the double 0.2, hence the tolerance.
    // Without the hold the state would stand at 0.3.
    EXPECT_NEAR(0.2, state.GetTime(), 1e-6);
    EXPECT_FLOAT_EQ(0.2f, state.GetWrappedTime());
    EXPECT_EQ(Lines(), Step(0.5)) << "held";
    EXPECT_NEAR(0.2, state.GetTime(), 1e-6);
    // Time spent held is not caught up: the step from 0.5 to 0.8 moves the state from 0.2 to 0.5,
    // so 0.4 fires and 0.6 does not. The Hold event itself is not fired again.
    state.SetSpeed(1.0f);
    EXPECT_EQ(Lines({ "EventReceiver.Mark 0.4" }), Step(0.8));
}

TEST_F(AnimationEventTest, EveryScriptComponentWithTheMethodReceivesTheEvent)
{
    // Stands between two receivers and lacks the method; it must add no line and must not keep the
    // later components from being called.
    world.AddBehaviour(*go, world.MakeScript("NoReceiver"));
    world.AddBehaviour(*go, world.MakeScript("SecondReceiver"));
    world.AddBehaviour(*go, world.MakeScript("DerivedReceiver"));
    AddEvents({ MakeEvent(0.1f, "Mark", "a") });
    Play(1);
    EXPECT_EQ(Lines({ "EventReceiver.Mark a", "SecondReceiver.Mark a", "DerivedReceiver.Mark a" }), Step(0.2));

    // An inactive game object fires nothing.
    Play(1);
    // Play has put the state back to 0, so the event at 0.1 lies within this step again and only
    // the deactivation keeps it silent.
    go->Deactivate();
    EXPECT_EQ(Lines(), Step(0.2));
}

TEST_F(AnimationEventTest, ArgumentsFollowTheParameterTypeAndRefusedSignaturesAreLoggedPerFiring)
{
    // Shows that a signature is judged per receiver: TwoArgs is refused on EventReceiver but still
    // called on SecondReceiver.
    world.AddBehaviour(*go, world.MakeScript("SecondReceiver"));
    // Increasing times keep the list in this order (an added event goes before equal times).
    std::vector<AnimationEvent> events = { MakeEvent(0, "Bare"), MakeEvent(0, "OnFloat"), MakeEvent(0, "OnInt"),
                                           MakeEvent(0, "Mark", "text"), MakeEvent(0, "OnEnum"), MakeEvent(0, "OnObject"),
                                           MakeEvent(0, "OnObject"), MakeEvent(0, "OnEvent"), MakeEvent(0, "TwoArgs"),
                                           MakeEvent(0, "OnDouble"), MakeEvent(0, "Throws"), MakeEvent(0, "Mark", "after") };
    // Twelve events from 0.1 to 0.21, so that one step to 0.25 fires them all.
    for (size_t i = 0; i < events.size(); ++i)
        events[i].time = 0.1f + 0.01f * float(i);
    // The indices refer to the list above: 1 is OnFloat, 2 OnInt, 4 OnEnum, which takes its value
    // from the int field, and 5 the first OnObject. The second OnObject, 6, keeps an empty
    // reference and must arrive as null.
    events[1].floatParameter = 1.5f;
    events[2].intParameter = 7;
    events[4].intParameter = 2;
    events[5].objectReferenceParameter = PPtr<Object>(clip);
    AddEvents(events);
    Play(2);
    LogCapture log;
    EXPECT_EQ(Lines({ "EventReceiver.Bare", "EventReceiver.OnFloat 1.5", "EventReceiver.OnInt 7", "EventReceiver.Mark text",
                      "SecondReceiver.Mark text", "EventReceiver.OnEnum Light", "EventReceiver.OnObject Walk",
                      "EventReceiver.OnObject null", "EventReceiver.OnEvent True", "SecondReceiver.TwoArgs",
                      "EventReceiver.Throws", "EventReceiver.Mark after", "SecondReceiver.Mark after" }),
              Step(0.25));
    const std::string refusedTwo = "Failed to call AnimationEvent TwoArgs of class EventReceiver.\nThe function must have either 0 or 1 "
                                   "parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.";
    EXPECT_TRUE(log.Contains(refusedTwo.c_str()));
    EXPECT_TRUE(log.Contains("Failed to call AnimationEvent OnDouble of class EventReceiver."));
    EXPECT_TRUE(log.Contains("thrown by the receiver")) << "the exception is logged and the pass goes on";
    // The kept managed event no longer reaches the copy that was fired.
    EXPECT_EQ("False", KeptWord());

    // Once per firing: the next loop fires the refused method again.
    int refusals = 0;
    LogCapture again;
    // From 0.25 to 1.3 the loop wraps to 0.3 and passes each event exactly once more. Only the
    // engine log matters here, so the receivers' lines are dropped.
    Step(1.3);
    for (const CapturedLine& line : again.Lines())
        refusals += line.text.find("Failed to call AnimationEvent TwoArgs") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, refusals);
}

TEST_F(AnimationEventTest, ACallbacksEventReadsItsFieldsRefusesChangesAndGoesOutOfScopeAfterwards)
{
    AnimationEvent e = MakeEvent(0.1f, "InspectEvent", "word");
    e.intParameter = 3;
    e.floatParameter = 0.5f;
    e.objectReferenceParameter = PPtr<Object>(clip);
    AddEvents({ e });
    Play(2);
    EXPECT_EQ(Lines({ "EventReceiver.InspectEvent InspectEvent word word 3 0.5 0.1 Walk Walk | VornaException:AnimationEvents sent "
                      "by an Animation Event callback may not modify the AnimationEvent data" }),
              Step(0.2));
    // Called after the step has ended, when the event kept by the receiver no longer has a native
    // event behind it: reading raises the scope error, while writing still raises the error about
    // callback events.
    EXPECT_EQ("NullReferenceException:Animation Event is out of scope VornaException", CallReceiver("KeptEventAfter"))
        << "the source check comes before the scope check";
}

TEST_F(AnimationEventTest, AScriptsOwnEventKeepsItsFieldsAndIsFreedOnce)
{
    // Mono takes a reference-type argument as the object pointer itself, not as a pointer to it.
    void* arguments[] = { ObjectToScriptingObjectImpl2(clip) };
    EXPECT_EQ("0 0 True True | Go text 0.5 4 0.25 1 Walk True NullReferenceException:Animation Event is out of scope",
              CallReceiver("OwnEvent", arguments));
}

TEST_F(AnimationEventTest, CallbacksThatGrowTheEventListOrStopTheStateLeaveTheLoopSound)
{
    AddEvents({ MakeEvent(0.1f, "Grow", "0.1"), MakeEvent(0.2f, "Mark", "0.2"), MakeEvent(0.3f, "StopState", "0.3"),
                MakeEvent(0.4f, "Mark", "0.4") });
    Play(2);
    // Forty events added during the first callback reallocate the clip's list under the loop.
    const Lines fired = Step(0.35);
    EXPECT_EQ(Lines({ "EventReceiver.Grow 0.1", "EventReceiver.Mark 0.2", "EventReceiver.StopState 0.3" }), fired);
    EXPECT_EQ(44u, clip->GetEvents().size());
    EXPECT_FALSE(state.GetEnabled()) << "stopped by its callback";
    // Stop rewinds to 0, and the update that is still running must not write its own target time
    // of 0.35 over that.
    EXPECT_EQ(0.0, state.GetTime());
}

TEST_F(AnimationEventTest, ACallbackThatDestroysTheClipEndsThePassAndImmediateGameObjectDestructionIsRefused)
{
    AnimationEvent dropOwner = MakeEvent(0.05f, "DropOwner");
    AnimationEvent dropClip = MakeEvent(0.1f, "DropClip");
    dropClip.objectReferenceParameter = PPtr<Object>(clip);
    // DropOwner has to come first, since DropClip ends the pass. The Mark at 0.2 lies within the
    // step and proves by its absence that the pass ended.
    AddEvents({ dropOwner, dropClip, MakeEvent(0.2f, "Mark", "0.2") });
    Play(2);
    LogCapture log;
    EXPECT_EQ(Lines({ "EventReceiver.DropOwner", "EventReceiver.DropClip" }), Step(0.3));
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact or animation "
                             "event callbacks. You must use Destroy instead."));
    EXPECT_EQ(go, Object::IDToPointer(go->GetInstanceID())) << "the game object outlives its callback";
    EXPECT_EQ(nullptr, state.GetClip()) << "the destroyed clip left the state";
    EXPECT_FALSE(GetDisableImmediateDestruction()) << "restored after the callbacks";
    // Both pointers dangle once the callback has destroyed the clip, so they are cleared before
    // the state is updated again.
    s_ProbeClip = nullptr;
    clip = nullptr;
    EXPECT_EQ(Lines(), Step(0.6)) << "a state without clip fires nothing";
}

TEST_F(AnimationEventTest, AComponentCallInACallbackDestroysStatesAfterTheWalkAndDropsTheirQueueEntries)
{
    // The firing state's own clip is removed, re-added or stopped by its callback while the
    // component's update walks its states; a queued copy of the same clip waits in the queue.
    for (const char* call : { "RemoveClip", "RemoveByName", "AddClip", "Stop" })
    {
        SCOPED_TRACE(call);
        Vorna::GameObject* owner = world.MakeGameObject("Owner");
        world.AddBehaviour(*owner, world.MakeScript("EventReceiver"));
        Animation* animation = static_cast<Animation*>(Object::Produce(CLASS_Animation));
        animation->Reset();
        animation->SetPlayAutomatically(false);
        owner->AddComponentInternal(animation);
        animation->SetEnabled(true);
        AnimationClip* walk = CreateObjectFromCode<AnimationClip>();
        walk->SetName("Walk");
        world.objects.push_back(walk->GetInstanceID());
        walk->GetFloatCurves().push_back(clip->GetFloatCurves()[0]);
        // The event's text names the component call that the receiver passes on to
        // AnimationProbe_ComponentCall.
        walk->AddEvent(MakeEvent(0.1f, "OnComponent", call));
        walk->AddEvent(MakeEvent(0.2f, "Mark", "after"));
        walk->NotifyModified();
        AnimationClip* run = CreateObjectFromCode<AnimationClip>();
        run->SetName("Run");
        world.objects.push_back(run->GetInstanceID());
        animation->AddClip(*walk);
        animation->AddClip(*run);
        s_ProbeAnimation = animation;
        s_ProbeClip = walk;
        animation->Play(EngineString("Walk"), Animation::kStopSameLayer);
        ASSERT_NE(nullptr, animation->QueueCrossFade(EngineString("Walk"), 0.0f, Animation::kCompleteOthers,
                                                     Animation::kStopSameLayer));
        // Walk, Run and the queued copy of Walk, which is a state of its own.
        ASSERT_EQ(3, animation->GetStateCount());
        ScriptLog().clear();
        // Reaches the event at 0.1 but not the one at 0.2, so the component call is the only line
        // expected.
        animation->UpdateAnimation(0.15);
        EXPECT_EQ(Lines({ std::string("EventReceiver.OnComponent ") + call }), ScriptLog());
        const std::string what = call;
        // RemoveClip leaves only Run; RemoveByName leaves Run and the copy; AddClip replaces the
        // Walk state and ends with three again; Stop destroys no state.
        const int expectedStates = what == "Stop" ? 3 : what == "RemoveByName" ? 2 : what == "AddClip" ? 3 : 1;
        EXPECT_EQ(expectedStates, animation->GetStateCount());
        // Removing the clip takes the queued copy and its entry too and Stop empties the queue; by
        // name and re-adding keep the copy (its name is not the clip's), which then starts.
        EXPECT_TRUE(animation->GetQueuedAnimations().empty());
        EXPECT_EQ(what == "RemoveByName" || what == "AddClip", animation->IsPlaying(EngineString("Walk")));
        for (const Animation::QueuedAnimation& q : animation->GetQueuedAnimations())
        {
            const Animation::AnimationStates& states = animation->GetAnimationStates();
            EXPECT_NE(states.end(), std::find(states.begin(), states.end(), q.state));
        }
        ScriptLog().clear();
        // No log is expected here: the updates walk the remaining states once more, where a
        // pointer left to a destroyed state would be used. The probes stay set until afterwards
        // because the surviving copy plays the same clip and its events may call them again.
        animation->UpdateAnimation(0.5);
        animation->UpdateAnimation(1.5);
        s_ProbeAnimation = nullptr;
        s_ProbeClip = nullptr;
        // Allowed here because no callback is running; each round then starts with a component of
        // its own.
        DestroyObjectImmediate(owner);
    }
}
