#pragma once
// The high-resolution tick counter (monotonic clock).
#include <cstdint>

// The current tick count.
uint64_t GetHighResolutionTicks();
// Now minus start, in ticks.
uint64_t GetHighResolutionTicksSince(uint64_t start);
// Ticks per second of the counter.
uint64_t GetHighResolutionTicksFrequency();
// ticks x 10^9 / frequency, with a 128-bit intermediate so that large counts do not wrap.
uint64_t TicksToNanoseconds(uint64_t ticks);
