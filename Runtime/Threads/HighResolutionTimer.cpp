/*
 * Reads the monotonic clock as a single 64-bit count, so elapsed time is a plain subtraction of
 * two readings.
 */
#include "Runtime/Threads/HighResolutionTimer.h"
#include <ctime>

// The monotonic clock counts nanoseconds, so one tick is one nanosecond.
static const uint64_t kTicksPerSecond = 1000000000ULL;

uint64_t GetHighResolutionTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * kTicksPerSecond + uint64_t(ts.tv_nsec);
}

uint64_t GetHighResolutionTicksSince(uint64_t start) { return GetHighResolutionTicks() - start; }

uint64_t GetHighResolutionTicksFrequency() { return kTicksPerSecond; }

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    // In 64 bits the product would already wrap at about 18.4 seconds' worth of ticks.
    return uint64_t((unsigned __int128)ticks * 1000000000ULL / GetHighResolutionTicksFrequency());
}
