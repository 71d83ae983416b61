// Invoke and InvokeRepeating over player-loop frames, through the script bindings.
#include <gtest/gtest.h>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/InvokeDelayed.h"
#include "Tests/Mono/CoroutineTestSupport.h"

namespace
{
// Each test starts an "Invoker" script, calls its methods to schedule or cancel delayed calls, and
// then steps whole frames. The script's log is the evidence: Take() hands over the entries
// gathered so far, so a later Take() sees just what came after it. The order of entries shows
// where in a frame a delayed call ran.
class InvokeDelayedTest : public FrameClockTest
{
protected:
    // The rate crosses as a boxed Single because the call takes its argument as an object. Boxing
    // copies the float, so the address of the parameter is enough.
    static void TryRepeat(MonoBehaviour* behaviour, float rate)
    {
        MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_single_class(), &rate);
        behaviour->CallMethodOrCoroutine(behaviour->FindMethod("TryRepeat"), boxed);
    }
};

TEST_F(InvokeDelayedTest, RepeatRatesAtOrBelowTheLimitRaiseAndZeroCallsOnce)
{
    struct Case
    {
        float rate;
        Log logged;
        int calls;
    };
    const Case cases[] = {
        { 0.00001f, { "VornaException: Invoke repeat rate has to be larger than 0.00001F)" }, 0 },
        { -1.0f, { "VornaException: Invoke repeat rate has to be larger than 0.00001F)" }, 0 },
        { 0.0f, { "scheduled" }, 1 },
        // Due at once, then every second: the first frame (t = 2) catches up the calls due at
        // 0, 1 and 2 in its three passes of mask 1 or 2; then one call per frame (t = 3, 4).
        { 1.0f, { "scheduled" }, 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        MonoBehaviour* behaviour = StartedBehaviour("Invoker");
        TryRepeat(behaviour, c.rate);
        // Taking the log here also keeps the scheduling entry or the exception out of the pings
        // counted below.
        EXPECT_EQ(Take(), c.logged);
        Frame();
        Frame();
        Frame();
        int pings = 0;
        for (const std::string& entry : Take())
            pings += entry == "Ping";
        EXPECT_EQ(pings, c.calls);
        // Drops a call that still repeats along with its behaviour, so one case cannot ping into
        // the next.
        world.DestroyAll();
    }
}

TEST_F(InvokeDelayedTest, TimeZeroRunsInTheNextPassOfTheSameFrame)
{
    MonoBehaviour* behaviour = StartedBehaviour("Invoker");
    behaviour->CallMethodByName("InvokeInNextUpdate");
    Frame();
    // Ping must stand between Update and LateUpdate: a zero delay does not wait for another frame.
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "@2", "Ping", "LateUpdate" }));
}

TEST_F(InvokeDelayedTest, AMissingMethodIsConsumedSilently)
{
    MonoBehaviour* behaviour = StartedBehaviour("Invoker");
    behaviour->CallMethodByName("Missing");
    // A name without a method is accepted when scheduled and stays pending until its frame.
    EXPECT_TRUE(IsInvoking(behaviour));
    Frame();
    EXPECT_FALSE(IsInvoking(behaviour));
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "LateUpdate" }));
}

TEST_F(InvokeDelayedTest, ADisabledBehaviourStillGetsItsInvokes)
{
    MonoBehaviour* behaviour = StartedBehaviour("Invoker");
    behaviour->CallMethodByName("PingLater");
    behaviour->SetEnabled(false);
    // The missing Update entries show that the behaviour is off while its call still runs.
    Frame();
    // Due half a second on: in the first pass of mask 1 of the next frame (the fixed step).
    EXPECT_EQ(Take(), (Log{ "@1", "Ping" }));
}

TEST_F(InvokeDelayedTest, DestroyingTheBehaviourDropsItsInvokesUncalled)
{
    MonoBehaviour* behaviour = StartedBehaviour("Invoker");
    behaviour->CallMethodByName("PingAndPong");
    DestroyObjectImmediate(behaviour);
    Take();
    Frame();
    Frame();
    EXPECT_EQ(Take(), Log{});
    // The entries are gone from the manager, not merely skipped when due.
    EXPECT_EQ(GetDelayedCallManager().GetCallCount(), 0u);
}

TEST_F(InvokeDelayedTest, CancelAndIsInvokingByNameAndForAll)
{
    MonoBehaviour* behaviour = StartedBehaviour("Invoker");
    behaviour->CallMethodByName("PingAndPong");
    behaviour->CallMethodByName("Report");
    behaviour->CallMethodByName("CancelPing");
    behaviour->CallMethodByName("Report");
    // With Ping cancelled, the query without a name stays True because Pong is still pending.
    EXPECT_EQ(Take(), (Log{ "IsInvoking True Ping True Pong True", "IsInvoking True Ping False Pong True" }));
    behaviour->CallMethodByName("CancelAll");
    behaviour->CallMethodByName("Report");
    EXPECT_EQ(Take(), Log{ "IsInvoking False Ping False Pong False" });

    behaviour->CallMethodByName("PingAndPong");
    behaviour->CallMethodByName("CancelPing");
    Frame();
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "@1", "Pong", "Update", "LateUpdate" }));
}
}
