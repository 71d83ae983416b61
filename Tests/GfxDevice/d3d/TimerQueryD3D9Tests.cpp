// Direct3D 9 timer queries over the recording layer, whose time-stamp counter the tests advance:
// the chain of deltas in measuring order, waiting and not waiting, the frame's tick scale,
// failures that restart the chain, re-measuring, deletion and a device reset.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/GfxDevice/Support/TimerQueryTestDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
typedef TimerQueryTestDevice<D3D9TestEnvironment, D3D9GfxDevice> TimerQueryDevice;
}  // namespace

TEST(D3D9TimerQueries, ElapsedTimesChainInMeasuringOrder)
{
    TimerQueryDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    ASSERT_TRUE(gGraphicsCaps.hasTimerQuery);
    GfxTimerQuery* first = fixture.device->CreateTimerQuery();
    GfxTimerQuery* second = fixture.device->CreateTimerQuery();
    fixture.BeginAndMeasure(100, {{first, 101}, {second, 104}});
    // Not ended: nothing to resolve yet, waiting or not.
    EXPECT_EQ(kTimerQueryNotReady, second->GetElapsed(0));
    EXPECT_EQ(kTimerQueryNotReady, first->GetElapsed(1));
    fixture.device->EndTimerQueries();
    // The ring query opens the chain (from no previous time stamp: 0), then one tick, then three.
    EXPECT_EQ(3000u, second->GetElapsed(0));
    EXPECT_EQ(1000u, first->GetElapsed(0));

    // The next frame's ring query absorbs the gap since the last resolved time stamp.
    fixture.BeginAndMeasure(500, {{first, 502}});
    fixture.device->EndTimerQueries();
    EXPECT_EQ(2000u, first->GetElapsed(0));
    fixture.device->DeleteTimerQuery(first);
    fixture.device->DeleteTimerQuery(second);
}

TEST(D3D9TimerQueries, WaitingResolvesEveryEarlierQueryAndFailuresRestartTheChain)
{
    TimerQueryDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    GfxTimerQuery* queries[3];
    for (GfxTimerQuery*& q : queries)
        q = fixture.device->CreateTimerQuery();
    fixture.MeasureBusyFrame(queries);
    // The GPU has not passed the ring query yet: without waiting, nothing.
    EXPECT_EQ(kTimerQueryNotReady, queries[1]->GetElapsed(0));
    // Waiting for the second resolves the ring query and the first on the way.
    EXPECT_EQ(3000u, queries[1]->GetElapsed(1));
    EXPECT_EQ(2000u, queries[0]->GetElapsed(0));
    EXPECT_EQ(kTimerQueryNotReady, queries[2]->GetElapsed(0));
    EXPECT_EQ(5000u, queries[2]->GetElapsed(1));

    // A lost device answers 0 and restarts the chain: the next delta starts from nothing.
    fixture.ExpectFailedReadsAnswerZero(queries, D3DERR_DEVICELOST);
    for (GfxTimerQuery* q : queries)
        fixture.device->DeleteTimerQuery(q);
}

TEST(D3D9TimerQueries, RemeasuringResolvesTheEarlierMeasurementFirst)
{
    TimerQueryDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    GfxTimerQuery* q = fixture.device->CreateTimerQuery();
    GfxTimerQuery* other = fixture.device->CreateTimerQuery();
    // Each time stamp is busy once after its issue.
    layer.queryBusyAnswers = 1;
    fixture.BeginAndMeasure(1, {{q, 3}, {other, 4}});
    fixture.device->EndTimerQueries();
    // Still busy at the next frame's start: the non-waiting pass resolves nothing.
    fixture.BeginAt(9);
    EXPECT_EQ(kTimerQueryNotReady, q->GetElapsed(0));
    layer.calls.clear();
    // Measuring again waits for the earlier measurement first (a flushing GetData), then issues.
    fixture.MeasureAt(*q, 12);
    const std::vector<D3D9Call> reads = layer.CallsNamed("GetData");
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ(int64_t(D3DGETDATA_FLUSH), reads[0].args[2]);
    EXPECT_EQ("GetData Issue", layer.CallNames());
    // The other query, measured after q's first measurement, stays pending until asked.
    EXPECT_EQ(kTimerQueryNotReady, other->GetElapsed(0));
    EXPECT_EQ(1000u, other->GetElapsed(1));
    // q's new measurement belongs to a frame that has not ended.
    EXPECT_EQ(kTimerQueryNotReady, q->GetElapsed(1));
    fixture.device->DeleteTimerQuery(q);
    fixture.device->DeleteTimerQuery(other);
}

TEST(D3D9TimerQueries, DeletionAndResetLeaveTheChainUsable)
{
    TimerQueryDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = fixture.env.layer;
    GfxTimerQuery* kept = fixture.device->CreateTimerQuery();
    GfxTimerQuery* dropped = fixture.device->CreateTimerQuery();
    fixture.BeginAndMeasure(100, {{dropped, 150}, {kept, 160}});
    fixture.device->EndTimerQueries();
    // A pending query deleted before it resolves leaves the chain.
    fixture.device->DeleteTimerQuery(dropped);
    EXPECT_EQ(60000u, kept->GetElapsed(1));  // 60 ticks since the ring query

    // Measured, then the device resets before it resolves: it answers 0 and has a new query.
    fixture.BeginAndMeasure(200, {{kept, 210}});
    fixture.device->EndTimerQueries();
    const int liveBefore = layer.liveObjects;
    ASSERT_TRUE(ResetD3DDevice());
    EXPECT_EQ(0u, kept->GetElapsed(1));
    EXPECT_TRUE(static_cast<TimerQueryD3D9*>(kept)->HasQuery());
    EXPECT_EQ(1, fixture.device->GetTimerQueries().CountQueries(TimerQuerySetD3D9::kIdle));
    // The frequency query and the ring queries were released; only kept's query was made again.
    EXPECT_LT(layer.liveObjects, liveBefore);
    fixture.BeginAndMeasure(300, {{kept, 304}});
    fixture.device->EndTimerQueries();
    EXPECT_EQ(4000u, kept->GetElapsed(1));
    fixture.device->DeleteTimerQuery(kept);
}
