#pragma once

// The frame-rate limiter's own sleep. It sleeps on the monotonic clock until
// shortly before the end of the time asked, leaving the limiter's clock loop
// the rest to spin, and learns how late this thread's sleeps end: it wakes
// early by a little more than the lateness of nearly every recent sleep (never
// less than kMinimumEarlySeconds, never more than kMaximumEarlySeconds), so the
// spin ends the frame on time and lasts only the few tens of microseconds by
// which that lateness varies.
class FrameSleep
{
public:
    static const int kLatenessSamples = 16;
    static constexpr double kMinimumEarlySeconds = 0.00005;
    static constexpr double kMaximumEarlySeconds = 0.0002;
    // Added to the lateness the early wake covers, for its variation.
    static constexpr double kEarlyHeadroomSeconds = 0.00002;

    FrameSleep();

    // Sleeps about `seconds`, ending up to GetEarlySeconds() before that.
    // Nothing happens when that leaves no sleep at all.
    void Sleep(double seconds);

    // Takes in the lateness of one sleep (seconds past the time it was to end).
    void RecordLateness(double seconds);
    double GetEarlySeconds() const { return m_EarlySeconds; }

private:
    float m_Lateness[kLatenessSamples];  // the most recent ones, in seconds
    int m_NextSample;
    double m_EarlySeconds;
};
