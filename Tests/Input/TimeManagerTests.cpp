#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ObjectPlayerLoopServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
class InputEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterTimeManagerClass();
        RegisterInputManagerClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new InputEnvironment);

// The injected clock: reads return s_Now (advanced by s_AdvancePerRead after
// each read); a sleep moves it on by the time slept plus s_SleepOvershoot.
double s_Now = 0.0;
double s_AdvancePerRead = 0.0;
double s_SleepOvershoot = 0.0;
bool s_SleepAdvancesClock = true;
double s_Slept = 0.0;
int s_SleepCalls = 0;
long s_Reads = 0;

double FakeClock()
{
    ++s_Reads;
    const double now = s_Now;
    s_Now += s_AdvancePerRead;
    return now;
}
void FakeSleep(double seconds)
{
    ++s_SleepCalls;
    s_Slept += seconds;
    if (s_SleepAdvancesClock)
        s_Now += seconds + s_SleepOvershoot;
}

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100.0;
        s_AdvancePerRead = s_SleepOvershoot = s_Slept = 0.0;
        s_SleepAdvancesClock = true;
        s_SleepCalls = 0;
        s_Reads = 0;
        time.SetClock(&FakeClock, &FakeSleep);
        time.ResetTime();
    }
    // The real clock moves by realSeconds, then one frame update.
    void Frame(double realSeconds)
    {
        s_Now += realSeconds;
        time.Update();
    }
    int FixedSteps()
    {
        int steps = 0;
        while (time.StepFixedTime())
            ++steps;
        return steps;
    }
    // The two frames after a reset: the first does not move, the second moves by 0.02 x scale.
    void PastStartFrames()
    {
        Frame(0.5);
        FixedSteps();
        Frame(0.5);
        FixedSteps();
    }

    TimeManager time{MemLabelId(kMemManagerId), kCreateObjectDefault};
};

const float kOneThird = 1.0f / 3.0f;
}

TEST_F(TimeManagerTest, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ(0.02f, time.GetFixedDeltaTime());
    EXPECT_EQ(50.0f, time.GetFixedTimeHolder().m_InvDeltaTime);
    EXPECT_EQ(0.333333343f, time.GetMaximumDeltaTime());
    EXPECT_EQ(1.0f, time.GetTimeScale());
    // The world is playing: the frame clock starts with a delta of 0.02.
    EXPECT_EQ(0.02f, time.GetDynamicTime().m_DeltaTime);
    EXPECT_EQ(50.0f, time.GetDynamicTime().m_InvDeltaTime);
    EXPECT_EQ(0.0, time.GetCurTime());
    EXPECT_EQ(0, time.GetFrameCount());
    EXPECT_EQ(0, time.GetCaptureFramerate());
    EXPECT_EQ(100.0, time.GetZeroTime());
    s_Now += 1.5;
    EXPECT_DOUBLE_EQ(1.5, time.GetRealtime());
}

TEST_F(TimeManagerTest, FirstFrameStandsSecondMovesByTheFixedStepThenRealTime)
{
    Frame(0.5);
    EXPECT_EQ(0.0, time.GetCurTime());
    EXPECT_EQ(1, time.GetFrameCount());
    EXPECT_EQ(1, time.GetRenderFrameCount());
    EXPECT_EQ(1, FixedSteps());  // the first step runs at fixed time 0
    EXPECT_EQ(0.0, time.GetFixedTime());

    Frame(0.5);
    EXPECT_EQ(double(0.02f), time.GetCurTime());
    EXPECT_EQ(0.02f, time.GetDeltaTime());
    EXPECT_EQ(0.02f, time.GetSmoothDeltaTime());
    EXPECT_DOUBLE_EQ(s_Now - double(0.02f), time.GetZeroTime());

    // Scale 1 follows the real clock against the zero time, which stays put.
    const double zero = time.GetZeroTime();
    Frame(0.016);
    EXPECT_EQ(zero, time.GetZeroTime());
    EXPECT_DOUBLE_EQ(s_Now - zero, time.GetCurTime());
    EXPECT_NEAR(0.016, time.GetDeltaTime(), 1e-6);
    EXPECT_NEAR(1.0 / 0.016, time.GetInvDeltaTime(), 1e-2);
    // The weight restarted after the pause frame: the first smoothing takes the delta whole.
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), time.GetSmoothDeltaTime());
    // Next weight 0.36, k = 0.2 / 0.36.
    Frame(0.032);
    const double k = 0.2 / 0.36;
    EXPECT_NEAR((1 - k) * 0.016 + k * 0.032, time.GetSmoothDeltaTime(), 1e-6);
}

TEST_F(TimeManagerTest, HitchIsCappedAndTheFixedLoopCatchesUp)
{
    struct Case
    {
        float scale;
        double lag;  // real time of an extra frame before the hitch
        float expectedDelta;
        int stepsAfterPauseFrame;
        int expectedSteps;
    };
    // Fixed time at the hitch: 0.02 (scale 1) or 0.04 (scale 2, whose pause frame ends
    // exactly on the second step). Steps = whole 0.02 steps up to the capped frame time.
    const Case cases[] = {
        {1.0f, 0.0, kOneThird, 1, 16},            // 0.02 + 1/3 = 0.3533: steps to 0.34
        {1.0f, 0.015, kOneThird, 1, 17},          // 0.035 + 1/3 = 0.3683: steps to 0.36
        {2.0f, 0.0, 2.0f * kOneThird, 2, 33},     // 0.04 + 2/3 = 0.7067: steps to 0.70
    };
    for (const Case& c : cases)
    {
        SetUp();
        time.SetTimeScale(c.scale);
        Frame(0.0);
        EXPECT_EQ(1, FixedSteps());
        Frame(0.1);
        EXPECT_EQ(c.stepsAfterPauseFrame, FixedSteps()) << c.scale;
        if (c.lag > 0.0)
        {
            Frame(c.lag);
            EXPECT_EQ(0, FixedSteps());
        }
        const double before = time.GetCurTime();
        Frame(2.0);
        EXPECT_FLOAT_EQ(c.expectedDelta, time.GetDeltaTime()) << c.scale << " " << c.lag;
        EXPECT_NEAR(before + c.expectedDelta, time.GetCurTime(), 1e-9);
        EXPECT_EQ(c.expectedSteps, FixedSteps()) << c.scale << " " << c.lag;
    }
}

TEST_F(TimeManagerTest, ZeroTimeScaleStopsTheClocks)
{
    time.SetTimeScale(0.0f);
    int steps = 0;
    for (int i = 0; i < 10; ++i)
    {
        Frame(0.016);
        steps += FixedSteps();
        EXPECT_EQ(0.0, time.GetCurTime());
    }
    EXPECT_EQ(1, steps);
    EXPECT_EQ(0.0f, time.GetDeltaTime());
    EXPECT_EQ(1.0f, time.GetInvDeltaTime());
    // A frame with no real time passing stays at 0 too (the minimum step is scaled).
    Frame(0.0);
    EXPECT_EQ(0.0, time.GetCurTime());
}

TEST_F(TimeManagerTest, ScaledTimeRunsFasterAndMovesTheZeroTime)
{
    time.SetTimeScale(2.0f);
    PastStartFrames();
    EXPECT_EQ(double(0.04f), time.GetCurTime());
    for (int i = 0; i < 5; ++i)
    {
        const double before = time.GetCurTime();
        Frame(0.01);
        EXPECT_NEAR(0.02, time.GetDeltaTime(), 1e-6);
        EXPECT_NEAR(before + 0.02, time.GetCurTime(), 1e-6);
        EXPECT_DOUBLE_EQ(s_Now - time.GetCurTime(), time.GetZeroTime());
    }
}

TEST_F(TimeManagerTest, FrameWithoutElapsedRealTimeMovesByTheMinimumStep)
{
    PastStartFrames();
    const double before = time.GetCurTime();
    Frame(0.0);
    EXPECT_NEAR(before + 0.00001, time.GetCurTime(), 1e-12);
    EXPECT_NEAR(0.00001, time.GetDeltaTime(), 1e-9);
    EXPECT_EQ(1.0f, time.GetInvDeltaTime());  // 1 / delta only above 0.00001
}

TEST_F(TimeManagerTest, CaptureFrameRateAdvancesByExactlyOneFrameWhateverTheRealTime)
{
    time.SetCaptureFramerate(25);
    const double realSteps[] = {0.5, 0.0, 3.0, 0.001, 0.04};
    for (int i = 0; i < 25; ++i)
    {
        Frame(realSteps[i % 5]);
        EXPECT_NEAR(0.04, time.GetDeltaTime(), 1e-8) << i;
    }
    EXPECT_NEAR(1.0, time.GetCurTime(), 1e-6);
    time.SetTimeScale(0.5f);
    Frame(1.0);
    EXPECT_NEAR(0.02, time.GetDeltaTime(), 1e-8);
    // A reset clears the capture rate.
    time.ResetTime();
    EXPECT_EQ(0, time.GetCaptureFramerate());
}

TEST_F(TimeManagerTest, TimeScaleOutOfRangeLogsAndKeepsTheOldScale)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    const Case cases[] = {{99.9f, true},  {-1.0f, true},   {0.0f, true},   {0.001f, true},
                          {100.0f, false}, {1000.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const Case& c : cases)
    {
        time.SetTimeScale(0.5f);
        LogCapture log;
        time.SetTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(c.scale, time.GetTimeScale());
            EXPECT_TRUE(log.Lines().empty());
        }
        else
        {
            EXPECT_EQ(0.5f, time.GetTimeScale());
            ASSERT_EQ(1u, log.Lines().size()) << c.scale;
            EXPECT_EQ(kLogTypeError, log.Lines()[0].type);
            EXPECT_TRUE(log.Contains("Time.timeScale is out of range. Needs to be between 0.01 and 100."));
            EXPECT_TRUE(log.Contains("Runtime/Input/TimeManager Line: 355"));
        }
    }
}

TEST_F(TimeManagerTest, FixedAndMaximumTimestepsAreClamped)
{
    struct Case
    {
        float set;
        float fixed;
        float maximum;
    };
    const Case cases[] = {{0.0f, 0.0001f, kOneThird},  {-3.0f, 0.0001f, kOneThird}, {0.01f, 0.01f, kOneThird},
                          {0.5f, 0.5f, 0.5f},         {20.0f, 10.0f, 10.0f}};
    for (const Case& c : cases)
    {
        time.SetMaximumDeltaTime(kOneThird);
        time.SetFixedDeltaTime(c.set);
        EXPECT_EQ(c.fixed, time.GetFixedDeltaTime()) << c.set;
        EXPECT_EQ(1.0f / c.fixed, time.GetFixedTimeHolder().m_InvDeltaTime);
        EXPECT_EQ(c.fixed, time.GetFixedTimeHolder().m_SmoothDeltaTime);
        EXPECT_EQ(c.maximum, time.GetMaximumDeltaTime()) << c.set;
    }
    time.SetFixedDeltaTime(0.02f);
    time.SetMaximumDeltaTime(0.01f);
    EXPECT_EQ(0.02f, time.GetMaximumDeltaTime());
    time.SetMaximumDeltaTime(0.1f);
    EXPECT_EQ(0.1f, time.GetMaximumDeltaTime());
}

namespace
{
// The smallest transfer function: visits (value, name, meta flags).
struct RecordingTransfer
{
    std::vector<std::string> names;
    std::vector<int> flags;
    std::vector<float> values;
    void Transfer(float& value, const char* name, int metaFlags)
    {
        names.push_back(name);
        flags.push_back(metaFlags);
        values.push_back(value);
    }
};
// Stores its values into the fields in visiting order.
struct StoringTransfer
{
    std::vector<float> values;
    size_t next = 0;
    void Transfer(float& value, const char*, int) { value = values[next++]; }
};
}

TEST_F(TimeManagerTest, TransferVisitsTheThreeSerializedFieldsInOrder)
{
    RecordingTransfer transfer;
    time.Transfer(transfer);
    const std::vector<std::string> names = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    EXPECT_EQ(names, transfer.names);
    EXPECT_EQ(std::vector<int>(3, 2048), transfer.flags);
    EXPECT_EQ((std::vector<float>{0.02f, kOneThird, 1.0f}), transfer.values);

    // Read values are made consistent and awoken.
    struct Case
    {
        float fixed, maximum;
        float expectedFixed, expectedMaximum;
    };
    const Case cases[] = {{0.05f, 0.25f, 0.05f, 0.25f},
                          {0.0f, 0.0f, 0.0001f, 0.0001f},
                          {50.0f, 1.0f, 10.0f, 10.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.0001f, 0.2f},
                          {0.02f, std::numeric_limits<float>::quiet_NaN(), 0.02f, 0.02f}};
    for (const Case& c : cases)
    {
        StoringTransfer read;
        read.values = {c.fixed, c.maximum, 1.5f};
        time.Transfer(read);
        time.CheckConsistency();
        time.AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(c.expectedFixed, time.GetFixedDeltaTime()) << c.fixed;
        EXPECT_EQ(c.expectedMaximum, time.GetMaximumDeltaTime()) << c.maximum;
        EXPECT_EQ(1.0f / c.expectedFixed, time.GetFixedTimeHolder().m_InvDeltaTime);
        EXPECT_EQ(c.expectedFixed, time.GetFixedTimeHolder().m_SmoothDeltaTime);
        EXPECT_EQ(1.5f, time.GetTimeScale());
    }
}

TEST_F(TimeManagerTest, LevelLoadAndPauseRestartTheFrameClock)
{
    PastStartFrames();
    Frame(0.1);
    const double atLoad = time.GetCurTime();
    time.DidLoadLevel();
    EXPECT_EQ(0.0, time.GetTimeSinceLevelLoad());
    Frame(0.7);
    EXPECT_EQ(atLoad, time.GetCurTime());  // the first frame after a load does not advance
    Frame(0.7);
    EXPECT_NEAR(atLoad + 0.02, time.GetCurTime(), 1e-9);
    EXPECT_NEAR(0.02, time.GetTimeSinceLevelLoad(), 1e-9);

    time.SetTimeScale(3.0f);
    Frame(0.1);
    time.SetPause(true);
    const double atPause = time.GetCurTime();
    Frame(5.0);
    EXPECT_NEAR(atPause + 0.06, time.GetCurTime(), 1e-7);
    // The pause restarts the smoothing: the frame after it takes its delta whole.
    EXPECT_EQ(0.0f, time.GetDynamicTime().m_SmoothingWeight);
    EXPECT_EQ(0.0f, time.GetActiveTime().m_SmoothingWeight);
    Frame(0.01);
    EXPECT_FLOAT_EQ(time.GetDeltaTime(), time.GetSmoothDeltaTime());
}

TEST_F(TimeManagerTest, FixedStepMakesTheFixedClockActive)
{
    PastStartFrames();
    Frame(0.05);  // frame clock 0.07, fixed clock 0.02
    ASSERT_TRUE(time.StepFixedTime());
    EXPECT_TRUE(time.IsInsideFixedStep());
    EXPECT_NEAR(0.04, time.GetCurTime(), 1e-7);
    EXPECT_EQ(0.02f, time.GetDeltaTime());
    ASSERT_TRUE(time.StepFixedTime());
    EXPECT_NEAR(0.06, time.GetCurTime(), 1e-7);
    EXPECT_NEAR(0.04, time.GetFixedTimeHolder().m_LastFrameTime, 1e-7);
    EXPECT_FALSE(time.StepFixedTime());
    EXPECT_FALSE(time.IsInsideFixedStep());
    EXPECT_EQ(time.GetDynamicTime().m_CurFrameTime, time.GetCurTime());
}

TEST_F(TimeManagerTest, SyncWaitsOutTheFrameAndKeepsItsPhase)
{
    time.Sync(0.0f);  // records only
    EXPECT_EQ(100.0, time.GetLastSyncTime());
    EXPECT_EQ(0, s_SleepCalls);

    // 0.001 s passed: more than a frame at 1000 (0.0009), no wait.
    s_Now += 0.001;
    time.Sync(1000.0f);
    EXPECT_DOUBLE_EQ(100.001, time.GetLastSyncTime());
    EXPECT_EQ(0, s_SleepCalls);

    // 0.0005 s passed: sleeps the remaining 0.0004, the mark moves by exactly one frame.
    s_Now += 0.0005;
    time.Sync(1000.0f);
    EXPECT_EQ(1, s_SleepCalls);
    EXPECT_NEAR(0.0004, s_Slept, 1e-12);
    EXPECT_NEAR(100.0019, time.GetLastSyncTime(), 1e-12);

    // The sleep overshoots by 3 ms: the mark still moves by one frame, not to now.
    s_SleepOvershoot = 0.003;
    const double mark = time.GetLastSyncTime();
    s_Now = mark + 0.01;
    time.Sync(60.0f);
    EXPECT_NEAR(mark + 1.0 / 60.0 - 0.0001, time.GetLastSyncTime(), 1e-9);
    EXPECT_NEAR(1.0 / 60.0 - 0.0001 - 0.01, s_Slept - 0.0004, 1e-9);

    // Readings that crawl: the loop reads until a whole frame has passed.
    s_SleepAdvancesClock = false;
    s_SleepOvershoot = 0.0;
    time.Sync(0.0f);
    const double start = time.GetLastSyncTime();
    s_Now += 0.0002;
    s_AdvancePerRead = 0.0001;
    time.Sync(100.0f);
    EXPECT_NEAR(start + 0.0099, time.GetLastSyncTime(), 1e-9);
}

TEST_F(TimeManagerTest, SyncGivesUpWhenTheClockStandsStill)
{
    time.Sync(0.0f);
    s_Now += 0.001;
    s_SleepAdvancesClock = false;
    s_Reads = 0;
    time.Sync(30.0f);
    EXPECT_EQ(1, s_SleepCalls);
    EXPECT_DOUBLE_EQ(100.001, time.GetLastSyncTime());
    EXPECT_GE(s_Reads, 1000);
    EXPECT_LE(s_Reads, 1002);

    // The next frame reads the very same time: no wait at all.
    time.Sync(30.0f);
    EXPECT_EQ(1, s_SleepCalls);
    EXPECT_EQ(s_Now, time.GetLastSyncTime());
}

TEST_F(TimeManagerTest, SyncStillWaitsAfterHoursOfUptime)
{
    // Six hours in, readings 0.5 ms apart are the same number in single precision
    // (its step there is about 2 ms); the limiter must still wait.
    s_Now = 6 * 3600.0;
    time.Sync(0.0f);
    s_Now += 0.0005;
    time.Sync(60.0f);
    EXPECT_EQ(1, s_SleepCalls);
    EXPECT_NEAR(1.0 / 60.0 - 0.0001 - 0.0005, s_Slept, 1e-9);
}

TEST(TimeManagerSystemClock, SyncKeepsTheFramePeriodWithTheRealSleep)
{
    // The system clock and the limiter's own sleep: every frame lasts at least
    // one period after its mark, and a mark never comes early.
    TimeManager time(MemLabelId(kMemManagerId), kCreateObjectDefault);
    const float rate = 400.0f;
    const double period = 1.0 / rate - 0.0001;
    time.Sync(0.0f);
    const double first = time.GetLastSyncTime();
    double mark = first;
    const int frames = 20;
    for (int i = 0; i < frames; ++i)
    {
        time.Sync(rate);
        const double next = time.GetLastSyncTime();
        EXPECT_GE(next - mark, period - 1e-9) << "frame " << i;
        EXPECT_GE(GetTimeSinceStartup(), next) << "frame " << i;
        mark = next;
    }
    EXPECT_GE(GetTimeSinceStartup() - first, frames * period);
}

TEST(TimeManagerClass, RegisteredAsClassFiveInSlotSeven)
{
    EXPECT_EQ("TimeManager", std::string(Object::ClassIDToString(CLASS_TimeManager).c_str()));
    EXPECT_EQ(CLASS_GlobalGameManager, Object::GetSuperClassID(CLASS_TimeManager));
    EXPECT_EQ(ManagerContext::kTimeManager, 7);
    EXPECT_EQ(CLASS_TimeManager, GetManagerContext().m_ManagerClassIDs[ManagerContext::kTimeManager]);

    Object* object = Object::Produce(CLASS_TimeManager);
    ASSERT_NE(nullptr, object);
    TimeManager* manager = dynamic_cast<TimeManager*>(object);
    ASSERT_NE(nullptr, manager);
    EXPECT_STREQ("TimeManager", manager->GetName());
    EXPECT_TRUE(manager->IsDerivedFrom(CLASS_GlobalGameManager));
    EXPECT_EQ(nullptr, GetTimeManagerPtr());
    SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
    EXPECT_EQ(manager, GetTimeManagerPtr());
    EXPECT_EQ(manager, &GetTimeManager());
    DestroySingleObject(manager);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());

    // Another class in the slot is not taken for the time manager.
    Object* other = Object::Produce(CLASS_AudioManager);
    SetManagerPtrInContext(ManagerContext::kTimeManager, other);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());
    DestroySingleObject(other);
}

namespace
{
// The time manager in slot 7 driving the player loop through its services.
class TimeManagerInLoop
{
public:
    TimeManagerInLoop()
    {
        manager = static_cast<TimeManager*>(Object::Produce(CLASS_TimeManager));
        SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
        ResetPlayerLoopServices();
        InstallTimeManagerPlayerLoopServices();
    }
    ~TimeManagerInLoop()
    {
        ResetPlayerLoopServices();
        SetApplicationTargetFrameRate(-1);
        DestroySingleObject(manager);
    }
    TimeManager* manager;
};
}

TEST(TimeManagerPlayerLoop, LoopSyncsUpdatesAndConsumesTheFixedSteps)
{
    TimeManagerInLoop loop;
    // Each clock read takes 10 microseconds of the fake clock.
    s_Now = 50.0;
    s_AdvancePerRead = 1e-5;
    s_SleepOvershoot = 0.0;
    s_SleepAdvancesClock = true;
    s_SleepCalls = 0;
    loop.manager->SetClock(&FakeClock, &FakeSleep);
    loop.manager->ResetTime();
    SetApplicationTargetFrameRate(50);

    PlayerLoop(true, false);
    const double firstMark = loop.manager->GetLastSyncTime();
    EXPECT_EQ(0, s_SleepCalls);
    for (int i = 0; i < 11; ++i)
        PlayerLoop(true, false);
    // The limiter paced every later frame to 1/50 - 0.0001 s, keeping its phase.
    EXPECT_EQ(11, s_SleepCalls);
    EXPECT_NEAR(11 * (0.02 - 0.0001), loop.manager->GetLastSyncTime() - firstMark, 1e-9);
    EXPECT_EQ(12, loop.manager->GetFrameCount());
    // Every due fixed step ran: the fixed clock is less than one step behind.
    const double behind = loop.manager->GetDynamicTime().m_CurFrameTime - loop.manager->GetFixedTime();
    EXPECT_GE(behind, 0.0);
    EXPECT_LT(behind, 0.02);
    EXPECT_FALSE(loop.manager->IsInsideFixedStep());
}

TEST(TimeManagerPlayerLoop, LightFramesArePacedFromTheFirstFrame)
{
    // A fresh player whose frames cost almost nothing (100 ns of clock per read):
    // 120 frames at a target of 30 take 119 paced frames, each 1/30 - 0.0001 s.
    TimeManagerInLoop loop;
    s_Now = 0.25;
    s_AdvancePerRead = 1e-7;
    s_SleepOvershoot = 0.0;
    s_SleepAdvancesClock = true;
    s_SleepCalls = 0;
    loop.manager->SetClock(&FakeClock, &FakeSleep);
    loop.manager->ResetTime();
    SetApplicationTargetFrameRate(30);
    const double start = s_Now;
    for (int i = 0; i < 120; ++i)
        PlayerLoop(true, false);
    EXPECT_EQ(119, s_SleepCalls);
    EXPECT_NEAR(119 * (1.0 / 30.0 - 0.0001), s_Now - start, 1e-4);
}

namespace
{
double s_DelayedCallRanAt = -1.0;
int s_DelayedCallFrame = -1;
void RecordDelayedCall(Object*, void*)
{
    s_DelayedCallRanAt = GetTimeManager().GetCurTime();
    s_DelayedCallFrame = GetTimeManager().GetFrameCount();
}
}

TEST(TimeManagerPlayerLoop, DelayedCallsRunInTheLoopOnTheTimeManagersClock)
{
    TimeManagerInLoop loop;
    InstallObjectPlayerLoopServices();
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(Object::Produce(CLASS_DelayedCallManager));
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    s_Now = 10.0;
    s_AdvancePerRead = 0.0;
    s_SleepAdvancesClock = true;
    loop.manager->SetClock(&FakeClock, &FakeSleep);
    loop.manager->ResetTime();
    SetApplicationTargetFrameRate(50);
    PlayerLoop(true, false);

    const double due = loop.manager->GetCurTime() + 0.5;
    const int scheduledFrame = loop.manager->GetFrameCount();
    s_DelayedCallRanAt = -1.0;
    calls->CallDelayed(&RecordDelayedCall, calls->GetInstanceID(), 0.5f, nullptr, 0.0f, nullptr, 10);
    int frames = 0;
    while (s_DelayedCallRanAt < 0.0 && frames < 100)
    {
        s_Now += 0.02;  // the real time of one frame
        PlayerLoop(true, false);
        ++frames;
    }
    EXPECT_GE(s_DelayedCallRanAt, due - 1e-6);
    EXPECT_LT(s_DelayedCallRanAt, due + 0.05);
    EXPECT_GT(s_DelayedCallFrame, scheduledFrame);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    DestroySingleObject(calls);
}
