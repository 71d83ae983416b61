#pragma once
// The timer-query suites' fixture for a backend over its recording layer, whose time-stamp counter
// the test advances: a device whose GPU clock ticks at 1 MHz (1000 ns per tick), with the steps
// that begin a frame and measure queries at given GPU times.
#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include "Runtime/GfxDevice/GfxTimerQuery.h"

template<class Environment, class Device>
struct TimerQueryTestDevice
{
    Environment env;
    Device* device = nullptr;
    TimerQueryTestDevice()
    {
        env.layer.timestampFrequency = 1000000;
        device = static_cast<Device*>(env.CreateDevice());
    }
    // Measures q at GPU time ticks.
    void MeasureAt(GfxTimerQuery& q, uint64_t ticks)
    {
        env.layer.gpuTimestamp = ticks;
        q.Measure();
    }
    // Begins the frame's timer queries at GPU time ticks.
    void BeginAt(uint64_t ticks)
    {
        env.layer.gpuTimestamp = ticks;
        device->BeginTimerQueries();
    }
    // Begins the frame at beginTicks and measures each query at its time, in order (not ended).
    void BeginAndMeasure(uint64_t beginTicks, std::initializer_list<std::pair<GfxTimerQuery*, uint64_t>> measures)
    {
        BeginAt(beginTicks);
        for (const auto& measure : measures)
            MeasureAt(*measure.first, measure.second);
    }
    // The frame of the waiting cases: begun at 10 ticks, the three queries measured at 12, 15 and
    // 20 while every time stamp answers busy twice after its issue, then ended.
    void MeasureBusyFrame(GfxTimerQuery* const (&queries)[3])
    {
        env.layer.queryBusyAnswers = 2;
        BeginAndMeasure(10, {{queries[0], 12}, {queries[1], 15}, {queries[2], 20}});
        env.layer.queryBusyAnswers = 0;
        device->EndTimerQueries();
    }
    // A frame whose two reads fail with failure: both answer 0 (the chain starts again).
    template<class Result>
    void ExpectFailedReadsAnswerZero(GfxTimerQuery* const (&queries)[3], Result failure)
    {
        BeginAndMeasure(30, {{queries[0], 31}, {queries[1], 33}});
        device->EndTimerQueries();
        env.layer.queryDataResults = {failure, failure};
        EXPECT_EQ(0u, queries[0]->GetElapsed(1));
        EXPECT_EQ(0u, queries[1]->GetElapsed(1));
    }
};

// What GetElapsed answers for a query that has not resolved.
const UInt64 kTimerQueryNotReady = GfxTimerQuery::kInvalidTime;
