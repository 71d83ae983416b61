/*
 * Checks that engine threads run with an alternate signal stack and known stack bounds, and that
 * both can be set up and released by hand. The facts are read on the thread itself, since
 * sigaltstack reports for the calling thread, and are checked by the parent once WaitForExit has
 * returned.
 */
#include "Runtime/Threads/AlternateSignalStack.h"
#include "Runtime/Threads/Thread.h"
#include <gtest/gtest.h>
#include <signal.h>

namespace
{
struct StackFacts
{
    bool alternateEnabled = false;
    bool boundsKnown = false;
    bool localInsideBounds = false;
};

void ReadStackFacts(StackFacts& facts)
{
    stack_t current = {};
    // With a null first argument sigaltstack only reads the current setting. A stack smaller than
    // 64 KiB counts as none.
    facts.alternateEnabled = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
                             current.ss_size >= 64 * 1024;
    uintptr_t low = 0, high = 0;
    facts.boundsKnown = GetCurrentThreadStackBounds(low, high);
    const int local = 0;
    // A local variable lies on the running stack, so its address tests the bounds; low is included
    // and high is not.
    facts.localInsideBounds = uintptr_t(&local) >= low && uintptr_t(&local) < high;
}

void* ReadFactsOnEngineThread(void* userData)
{
    ReadStackFacts(*static_cast<StackFacts*>(userData));
    return nullptr;
}
}

TEST(AlternateSignalStack, EveryEngineThreadRunsWithOne)
{
    StackFacts facts;
    Thread thread;
    thread.Run(&ReadFactsOnEngineThread, &facts);
    thread.WaitForExit();
    EXPECT_TRUE(facts.alternateEnabled);
    EXPECT_TRUE(facts.boundsKnown);
    EXPECT_TRUE(facts.localInsideBounds);
}

TEST(AlternateSignalStack, SetUpOnceAndReleased)
{
    Thread thread;
    StackFacts facts[3];
    struct Steps
    {
        StackFacts* facts;
    } steps = {facts};
    thread.Run(
        [](void* p) -> void* {
            StackFacts* f = static_cast<Steps*>(p)->facts;
            ReleaseAlternateSignalStack(); // what the thread start set up
            ReadStackFacts(f[0]);
            EXPECT_TRUE(SetupAlternateSignalStack());
            EXPECT_TRUE(SetupAlternateSignalStack()); // a second call keeps the first stack
            ReadStackFacts(f[1]);
            ReleaseAlternateSignalStack();
            ReadStackFacts(f[2]);
            return nullptr;
        },
        &steps);
    thread.WaitForExit();
    EXPECT_FALSE(facts[0].alternateEnabled);
    EXPECT_FALSE(facts[0].boundsKnown);
    EXPECT_TRUE(facts[1].alternateEnabled);
    EXPECT_TRUE(facts[1].localInsideBounds);
    // One release undoes two setups: the calls are not counted.
    EXPECT_FALSE(facts[2].alternateEnabled);
    EXPECT_FALSE(facts[2].boundsKnown);
}
