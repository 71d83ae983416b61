/*
 * Checks FrameSleep on two sides: the early wake it works out from recorded lateness, fed by hand,
 * and the real sleeping, timed against the monotonic clock. The table test never sleeps, so its
 * numbers do not depend on the machine. The timing test sets only a lower bound on each sleep's
 * length, because a busy system may wake a thread late.
 */
#include <time.h>
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Input/FrameSleep.h"

namespace
{
struct EarlyWakeCase
{
    const char* name;
    std::vector<double> lateness;  // recorded in this order
    double early;                  // the early wake after the last one
};

// Gives the lateness count times, then the samples in after, so nested calls read in recording
// order.
std::vector<double> Repeat(double seconds, int count, std::vector<double> after = {})
{
    std::vector<double> samples(size_t(count), seconds);
    samples.insert(samples.end(), after.begin(), after.end());
    return samples;
}

double MonotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}

TEST(FrameSleep, EarlyWakeCoversNearlyEveryRecentLateness)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected value is the second largest of the recent readings plus 20 us, held between the
    // minimum and the maximum: of 30, 90, 70, 120 and 50 us the second largest is 90, giving 110
    // us. Sixteen newer readings are enough to push old ones out.
    const EarlyWakeCase cases[] = {
        { "nothing recorded yet", {}, FrameSleep::kMinimumEarlySeconds },
        { "steady lateness of 95 us", Repeat(95e-6, 16), 115e-6 },
        { "one held-up sleep among them is not covered", Repeat(95e-6, 15, { 5e-3 }), 115e-6 },
        { "two held-up sleeps are, up to the maximum", Repeat(95e-6, 14, { 5e-3, 4e-3 }), FrameSleep::kMaximumEarlySeconds },
        { "held-up sleeps pass out of the window", Repeat(95e-6, 14, Repeat(5e-3, 2, Repeat(60e-6, 16))), 80e-6 },
        { "rising lateness is followed", Repeat(40e-6, 16, Repeat(150e-6, 15)), 170e-6 },
        { "small lateness keeps the minimum", Repeat(10e-6, 16), FrameSleep::kMinimumEarlySeconds },
        { "the largest but one of mixed lateness", { 30e-6, 90e-6, 70e-6, 120e-6, 50e-6 }, 110e-6 },
        { "negative and not-a-number readings count as none", Repeat(95e-6, 14, { -1.0, nan }), 115e-6 },
        { "a day-long stall counts as one second", Repeat(1e5, 16), FrameSleep::kMaximumEarlySeconds },
    };
    for (const EarlyWakeCase& c : cases)
    {
        FrameSleep sleep;
        for (double lateness : c.lateness)
            sleep.RecordLateness(lateness);
        EXPECT_NEAR(c.early, sleep.GetEarlySeconds(), 1e-9) << c.name;
    }
}

TEST(FrameSleep, SleepsTheTimeAskedLessAtMostItsEarlyWake)
{
    FrameSleep sleep;
    for (int i = 0; i < 5; ++i)
    {
        // Read before sleeping, since the sleep may record its own lateness and change the value
        // that bounded it.
        const double early = sleep.GetEarlySeconds();
        const double start = MonotonicSeconds();
        sleep.Sleep(0.002);
        EXPECT_GE(MonotonicSeconds() - start, 0.002 - early - 1e-6) << "sleep " << i;
        EXPECT_GE(sleep.GetEarlySeconds(), FrameSleep::kMinimumEarlySeconds);
        EXPECT_LE(sleep.GetEarlySeconds(), FrameSleep::kMaximumEarlySeconds);
    }
    // Less than the early wake: no sleep, and nothing learnt from it.
    sleep.RecordLateness(150e-6);
    // A second reading is needed because the largest one alone is left out of the early wake.
    sleep.RecordLateness(150e-6);
    const double early = sleep.GetEarlySeconds();
    for (double seconds : { 0.0, -1.0, early * 0.5, early })
        sleep.Sleep(seconds);
    EXPECT_EQ(early, sleep.GetEarlySeconds());
}
