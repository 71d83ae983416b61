/*
 * Exercises the registry that runs paired initialise and clean-up functions. Most tests fill a
 * local registry with small functions that append a token to one shared string, then compare that
 * string with the expected sequence. One test uses the process-wide registry instead, reached by a
 * registration made before main.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Shared by the tests, so it is cleared before each run whose order is checked.
std::string s_Calls;
void InitA() { s_Calls += "iA "; }
void InitB() { s_Calls += "iB "; }
void InitC() { s_Calls += "iC "; }
void CleanA() { s_Calls += "cA "; }
void CleanC() { s_Calls += "cC "; }
void Nothing() {}

int s_StaticInitRuns = 0;
void CountStaticInit() { ++s_StaticInitRuns; }
// Entered while static initialisers run, like every module's registration.
RegisterRuntimeInitializeAndCleanup s_TestRegistration(CountStaticInit, nullptr);
}

TEST(RegisterRuntimeInitializeAndCleanup, InitialisationsInOrderCleanupsReversedNullsSkipped)
{
    RuntimeInitializeRegistry registry{};
    registry.Register(InitA, CleanA);
    registry.Register(InitB, nullptr);
    registry.Register(nullptr, nullptr);
    registry.Register(InitC, CleanC);
    EXPECT_EQ(4, registry.GetCount());
    s_Calls.clear();
    EXPECT_TRUE(registry.ExecuteInitializations());
    EXPECT_EQ("iA iB iC ", s_Calls);
    s_Calls.clear();
    registry.ExecuteCleanup();
    EXPECT_EQ("cC cA ", s_Calls);
}

TEST(RegisterRuntimeInitializeAndCleanup, FortyFirstRegistrationFailsStartUpWithMessage)
{
    // Forty pairs fit. The next one is counted as rejected and not stored, so the count stays at
    // 40.
    RuntimeInitializeRegistry registry{};
    for (int i = 0; i < 40; ++i)
        registry.Register(Nothing, Nothing);
    EXPECT_EQ(0, registry.GetRejectedCount());
    registry.Register(InitA, CleanA);
    EXPECT_EQ(40, registry.GetCount());
    EXPECT_EQ(1, registry.GetRejectedCount());
    // Created after the rejected registration and emptied on construction, so the message found
    // below was printed by ExecuteInitializations and not by Register.
    LogCapture capture;
    s_Calls.clear();
    EXPECT_FALSE(registry.ExecuteInitializations());
    EXPECT_EQ("", s_Calls);
    EXPECT_TRUE(capture.Contains("41 registered, at most 40"));
}

TEST(RegisterRuntimeInitializeAndCleanup, StaticRegistrationReachesProcessRegistry)
{
    RuntimeInitializeRegistry& registry = RegisterRuntimeInitializeAndCleanup::GetRegistry();
    EXPECT_GE(registry.GetCount(), 1);
    // Reset because the process registry may have been run before in this process; the count of 1
    // is for this run alone.
    s_StaticInitRuns = 0;
    EXPECT_TRUE(RegisterRuntimeInitializeAndCleanup::ExecuteInitializations());
    EXPECT_EQ(1, s_StaticInitRuns);
}

// Registration arrives in link order; the pairs run in the engine list's order whatever it was.
TEST(RegisterRuntimeInitializeAndCleanup, ListedPairsRunInListOrderWhateverTheArrival)
{
    RuntimeInitializeRegistry registry{};
    // Arrival is C, B, A, then a pair with only a clean-up. Sorted by order they become A (4), the
    // clean-up-only pair (8), B (11) and C last.
    registry.Register(InitC, CleanC);                                     // unlisted: after the list
    registry.Register(InitB, nullptr, kRuntimeOrderMemoryPools);          // 11
    registry.Register(InitA, CleanA, kRuntimeOrderTags);                  // 4
    registry.Register(nullptr, CleanC, kRuntimeOrderResourceManager);     // 8
    ASSERT_EQ(4, registry.GetCount());
    const int expectedOrders[] = {kRuntimeOrderTags, kRuntimeOrderResourceManager, kRuntimeOrderMemoryPools,
                                  kRuntimeOrderUnlisted};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedOrders[i], registry.GetOrder(i));
    EXPECT_TRUE(registry.HasOrder(kRuntimeOrderResourceManager));
    EXPECT_FALSE(registry.HasOrder(kRuntimeOrderAnimationBinder));
    s_Calls.clear();
    EXPECT_TRUE(registry.ExecuteInitializations());
    EXPECT_EQ("iA iB iC ", s_Calls);
    s_Calls.clear();
    registry.ExecuteCleanup();
    // Reverse order: the first "cC" is the unlisted pair's, the second the resource manager's. B
    // has no clean-up and leaves no token between them.
    EXPECT_EQ("cC cC cA ", s_Calls);
}
