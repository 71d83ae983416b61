#pragma once
// Waiting in tests for something another thread or process does: the wait ends when it has
// happened, however loaded the machine is. The limit only turns a fault (it never happens) into
// a failed check instead of a hung test; it is far beyond any slowness.
#include <chrono>
#include <thread>

constexpr double kPollLimitSeconds = 300.0;

// Runs step, then checks done, until done() holds (true) or the limit has passed (false).
template <class Done, class Step>
bool PollUntil(Done done, Step step, double limitSeconds = kPollLimitSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

// Checks done every millisecond until it holds (true) or the limit has passed (false).
template <class Done>
bool PollUntil(Done done, double limitSeconds = kPollLimitSeconds)
{
    return PollUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, limitSeconds);
}
