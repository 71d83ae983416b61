#include "Runtime/Input/FrameSleep.h"

#include <errno.h>
#include <time.h>
#include <algorithm>
#include <cmath>

namespace
{
// The early wake covers the second-largest lateness of the recent sleeps, so
// that one sleep held up by the system does not make the next frames spin.
const int kCoveredRank = FrameSleep::kLatenessSamples - 2;

long long MonotonicNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}
}

FrameSleep::FrameSleep()
    : m_NextSample(0),
      m_EarlySeconds(kMinimumEarlySeconds)
{
    std::fill(m_Lateness, m_Lateness + kLatenessSamples, 0.0f);
}

void FrameSleep::Sleep(double seconds)
{
    if (!(seconds > m_EarlySeconds))
        return;
    const double capped = seconds < 1e6 ? seconds : 1e6;
    const long long wake = MonotonicNanoseconds() + (long long)((capped - m_EarlySeconds) * 1e9);
    timespec deadline;
    deadline.tv_sec = time_t(wake / 1000000000LL);
    deadline.tv_nsec = long(wake % 1000000000LL);
    // An absolute deadline: an interrupted sleep resumes without stretching.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
    RecordLateness(double(MonotonicNanoseconds() - wake) * 1e-9);
}

void FrameSleep::RecordLateness(double seconds)
{
    m_Lateness[m_NextSample] = std::isfinite(seconds) && seconds > 0.0 ? float(std::min(seconds, 1.0)) : 0.0f;
    m_NextSample = (m_NextSample + 1) % kLatenessSamples;
    float sorted[kLatenessSamples];
    std::copy(m_Lateness, m_Lateness + kLatenessSamples, sorted);
    std::nth_element(sorted, sorted + kCoveredRank, sorted + kLatenessSamples);
    const double covered = double(sorted[kCoveredRank]) + kEarlyHeadroomSeconds;
    m_EarlySeconds = std::min(std::max(covered, kMinimumEarlySeconds), kMaximumEarlySeconds);
}
