/*
 * Turns a real-time clock into scaled game time, paces frames, and records or replays time in the
 * reproduction log. Each update advances the dynamic time; the fixed time then follows it in equal
 * steps until it has caught up. The active time is a copy of whichever of the two is current, so
 * it has to be refreshed after every change to its source. The zero time ties the clock to the
 * dynamic time and is moved whenever game time departs from real time. The free functions at the
 * end connect the manager to the player loop, level loading, delayed calls and the log.
 */
#include "Runtime/Input/TimeManager.h"
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(TimeManager)

namespace
{
const float kDefaultFixedTimestep = 0.02f;
const float kMinimumFixedTimestep = 0.0001f;
const float kMaximumFixedTimestep = 10.0f;
const float kFrameAfterPauseStep = 0.02f;
const double kMinimumFrameStep = 0.00001;
const float kSmoothingFactor = 0.2f;
// Clock reads of the limiter's wait between two checks that the clock still moves.
const int kSyncReadsPerStallCheck = 1000;

// Gives 1 for zero, tiny, negative or NaN input, so a frame in which time stands still has a
// finite inverse.
float SafeReciprocal(float x) { return x > 0.00001f ? 1.0f / x : 1.0f; }
}

// The last clock reading starts as NaN, which equals nothing, so the first Sync cannot mistake its
// own reading for a clock that stands still.
TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_FirstFrame(true),
      m_FirstFrameAfterPause(true),
      m_FirstFixedFrameAfterReset(true),
      m_FrameCount(0),
      m_RenderFrameCount(0),
      m_CaptureFramerate(0),
      m_ZeroTime(0.0),
      m_StartTime(0.0),
      m_LevelLoadOffset(0.0),
      m_RealtimeStartOfFrame(0.0),
      m_InsideFixedStep(false),
      m_TimeScale(1.0f),
      m_MaximumTimestep(1.0f / 3.0f),
      m_LastSyncTime(0.0),
      m_LastSyncReading(std::numeric_limits<double>::quiet_NaN()),
      m_Clock(&GetTimeSinceStartup),
      m_Sleep(nullptr)
{
    // Has to be set before ResetTime, which keeps the fixed timestep and divides by it.
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    ResetTime();
}

// A null clock selects GetTimeSinceStartup; a null sleep function makes Sync use its own frame
// sleeper. The times already measured are not converted, so readings of the old and new clock mix
// until ResetTime is called.
void TimeManager::SetClock(ClockFunction* clock, SleepFunction* sleep)
{
    m_Clock = clock != nullptr ? clock : &GetTimeSinceStartup;
    m_Sleep = sleep;
}

// Restarts game time at 0 but keeps the fixed timestep, the maximum timestep and the time scale.
// While the world plays, the first frame already reports a delta of 0.02 and an inverse of 50;
// otherwise both are 0.
void TimeManager::ResetTime()
{
    const bool playing = IsWorldPlaying();
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_DeltaTime = playing ? kDefaultFixedTimestep : 0.0f;
    m_DynamicTime.m_InvDeltaTime = playing ? 1.0f / kDefaultFixedTimestep : 0.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;
    m_ActiveTime = m_DynamicTime;

    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_FirstFrame = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;

    // Both marks start equal. SetTime later moves the zero time, while the start time stays put
    // until the next reset, so GetRealtime is unaffected by scaling and capped frames.
    m_ZeroTime = m_StartTime = Now();
    m_LevelLoadOffset = 0.0;
    m_RealtimeStartOfFrame = 0.0;
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // The inverse and the smoothed value are derived from the timestep, so they are computed again
    // after loading.
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    float& fixedStep = m_FixedTime.m_DeltaTime;
    if (!(fixedStep >= kMinimumFixedTimestep))  // NaN from a file also becomes the minimum
        fixedStep = kMinimumFixedTimestep;
    else if (fixedStep > kMaximumFixedTimestep)
        fixedStep = kMaximumFixedTimestep;
    // The negated test also replaces NaN. A maximum below the fixed timestep is raised to it, so
    // that one capped frame at scale 1 still covers a full fixed step.
    if (!(m_MaximumTimestep >= fixedStep))
        m_MaximumTimestep = fixedStep;
}

// Clamps to 0.0001-10 seconds (NaN becomes the minimum) and keeps the derived values and the
// maximum timestep in line. With the default maximum of 1/3, a value of 0.5 gives an inverse of 2
// and raises the maximum to 0.5.
void TimeManager::SetFixedDeltaTime(float fixedDeltaTime)
{
    if (!(fixedDeltaTime >= kMinimumFixedTimestep))
        fixedDeltaTime = kMinimumFixedTimestep;
    else if (fixedDeltaTime > kMaximumFixedTimestep)
        fixedDeltaTime = kMaximumFixedTimestep;
    m_FixedTime.m_DeltaTime = fixedDeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / fixedDeltaTime;
    m_FixedTime.m_SmoothDeltaTime = fixedDeltaTime;
    if (m_MaximumTimestep < fixedDeltaTime)
        m_MaximumTimestep = fixedDeltaTime;
}

void TimeManager::SetMaximumDeltaTime(float maximumDeltaTime)
{
    // A value below the fixed timestep, or NaN, fails the comparison and yields the fixed
    // timestep.
    m_MaximumTimestep = maximumDeltaTime > m_FixedTime.m_DeltaTime ? maximumDeltaTime : m_FixedTime.m_DeltaTime;
}

void TimeManager::SetTimeScale(float scale)
{
    // For 100 and above, or NaN, the error is logged and the previous scale stays in force.
    if (scale < 100.0f)
        m_TimeScale = scale;
    else
        DebugStringToFile("Time.timeScale is out of range. Needs to be between 0.01 and 100.", 0,
                          "Runtime/Input/TimeManager", 355, kError);
}

// Pausing and resuming both arm the constant step in Update, so the time spent paused is not
// measured as one long frame.
void TimeManager::SetPause(bool) { m_FirstFrameAfterPause = true; }

// With no capture rate set, the next Update leaves the time as it is and the one after takes the
// constant 0.02 step, so loading time does not enter game time. The offset is chosen so that it
// and the current frame time add up to 0 at this moment.
void TimeManager::DidLoadLevel()
{
    m_FirstFrame = true;
    m_FirstFrameAfterPause = true;
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
}

void TimeManager::UpdateSmoothing(TimeHolder& holder)
{
    holder.m_SmoothingWeight = holder.m_SmoothingWeight * (1.0f - kSmoothingFactor) + kSmoothingFactor;
    const float k = kSmoothingFactor / holder.m_SmoothingWeight;
    holder.m_SmoothDeltaTime = (1.0f - k) * holder.m_SmoothDeltaTime + k * holder.m_DeltaTime;
}

// Moves the dynamic time to the given value and derives the delta from the step. The old time must
// be saved before it is overwritten, and the active copy is taken last so that it includes the
// smoothing.
void TimeManager::SetTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    m_DynamicTime.m_DeltaTime = float(time - m_DynamicTime.m_LastFrameTime);
    m_DynamicTime.m_InvDeltaTime = SafeReciprocal(m_DynamicTime.m_DeltaTime);
    UpdateSmoothing(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    // The next frame measures its elapsed time from now.
    m_ZeroTime = Now() - m_DynamicTime.m_CurFrameTime;
}

// Advances the dynamic time by one frame. The cases are tested in order of priority: capture rate,
// first frame, first frame after a pause, then measured time with its upper and lower limits. Both
// frame counters rise in every case, even when the time does not move.
void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    if (m_CaptureFramerate > 0)
    {
        // Ignores the clock: a capture rate of 50 at scale 0.5 advances 0.01 seconds however long
        // the frame took.
        SetTime(m_DynamicTime.m_CurFrameTime + m_TimeScale * (1.0f / float(m_CaptureFramerate)));
        return;
    }
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(m_DynamicTime.m_CurFrameTime + m_TimeScale * kFrameAfterPauseStep);
        // SetTime has already copied the holder, so both copies are cleared. With weight 0 the
        // next measured delta replaces the smoothed value instead of blending with this artificial
        // step.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
        m_ActiveTime.m_SmoothingWeight = 0.0f;
        return;
    }

    // Real time on the scale of the frame clock. With a clock at 12.5 and a zero time of 2.5 this
    // is 10.0; if the last frame stood at 9.98, then 0.02 seconds have elapsed, still unscaled.
    m_RealtimeStartOfFrame = Now() - m_ZeroTime;
    const double elapsed = m_RealtimeStartOfFrame - m_DynamicTime.m_CurFrameTime;
    // The excess of a long frame is dropped, because SetTime moves the zero time. With the
    // defaults a stall of 2 seconds advances only 1/3, which bounds the fixed steps that follow to
    // about 17. The limit applies before the scale: at scale 2 the frame advances 2/3.
    if (elapsed > m_MaximumTimestep)
    {
        SetTime(m_DynamicTime.m_CurFrameTime + m_MaximumTimestep * m_TimeScale);
        return;
    }
    // Also catches a clock that went backwards, so at a positive scale time still moves forward.
    if (elapsed < kMinimumFrameStep)
    {
        SetTime(m_DynamicTime.m_CurFrameTime + kMinimumFrameStep * m_TimeScale);
        return;
    }
    if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
    {
        // At scale 1 the frame clock follows the real clock exactly; the zero time
        // stays, so no rounding accumulates.
        m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
        m_DynamicTime.m_CurFrameTime = m_RealtimeStartOfFrame;
        m_DynamicTime.m_DeltaTime = float(m_DynamicTime.m_CurFrameTime - m_DynamicTime.m_LastFrameTime);
        m_DynamicTime.m_InvDeltaTime = SafeReciprocal(m_DynamicTime.m_DeltaTime);
        UpdateSmoothing(m_DynamicTime);
        m_ActiveTime = m_DynamicTime;
        return;
    }
    // At scale 0.5 an elapsed 0.02 advances 0.01. At scale 0 the time stands still, with a delta
    // of 0 and an inverse of 1.
    SetTime(m_DynamicTime.m_CurFrameTime + float(elapsed) * m_TimeScale);
}

// Returns true for each fixed step that is due, with the active time switched to the fixed time.
// Call it until it returns false, since only that branch switches back to the dynamic time. After
// a reset, with a step of 0.02 and the dynamic time at 0.05, the steps run at 0, 0.02 and 0.04;
// 0.06 is refused and the remaining 0.01 counts towards the next frame.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_InsideFixedStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    // The first step after a reset runs at time 0 without advancing, even if the dynamic time has
    // not moved yet.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_InsideFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

// Holds the caller until one frame time has passed since the last mark. It sleeps first and then
// reads the clock in a loop, so a sleep that ends early does not shorten the frame.
void TimeManager::Sync(float targetFrameRate)
{
    double now = Now();
    const double previousReading = m_LastSyncReading;
    m_LastSyncReading = now;
    if (targetFrameRate <= 0.0f)
    {
        // Without a limit the mark still follows the clock, so a limit set later counts from the
        // latest frame.
        m_LastSyncTime = now;
        return;
    }
    // Aims 0.1 ms short of the full period: 60 frames per second gives about 16.57 ms instead of
    // 16.67.
    const double frameTime = 1.0 / targetFrameRate - 0.0001;
    // A clock that stands still since the last frame is given up on at once.
    // Only the very same reading counts: the mark itself is a deadline a light
    // frame re-enters right after, and comparing with it (or with a tolerance)
    // would switch pacing off for every later frame.
    if (now == previousReading)
    {
        m_LastSyncTime = now;
        return;
    }
    const double elapsed = now - m_LastSyncTime;
    // A late frame restarts the schedule from now, so the following frames are not rushed to make
    // up for it.
    if (elapsed >= frameTime)
    {
        m_LastSyncTime = now;
        return;
    }
    if (m_Sleep != nullptr)
        m_Sleep(frameTime - elapsed);
    else
        m_FrameSleep.Sleep(frameTime - elapsed);
    double lastCheck = now;
    int reads = 0;
    for (;;)
    {
        now = Now();
        m_LastSyncReading = now;
        if (now - m_LastSyncTime >= frameTime)
            break;
        if (++reads == kSyncReadsPerStallCheck)
        {
            reads = 0;
            if (now == lastCheck)
            {
                // The clock stands still: waiting longer would never end.
                m_LastSyncTime = now;
                return;
            }
            lastCheck = now;
        }
    }
    // Keeps the schedule's phase instead of drifting by each frame's overshoot.
    m_LastSyncTime += frameTime;
}

// Real seconds since the last reset, independent of the time scale. While recording, each call
// writes its own record, and playback consumes one per call, so replayed code has to make the same
// calls in the same order.
double TimeManager::GetRealtime()
{
    const int version = GetReproductionVersion();
    // Logs of versions 1 and 2 use the frame's start time, without a record per call.
    if (IsReproductionLogActive() && (version == 1 || version == 2))
        return m_RealtimeStartOfFrame;
    if (GetReproductionMode() != kReproductionPlayback)
    {
        double now = Now() - m_StartTime;
        if (std::ostream* out = GetReproductionOutStream())
        {
            *out << "RealTime ";
            WriteReproductionRealtime(*out, now);
            *out << '\n';
        }
        return now;
    }
    // After the end of the log there is nothing left to read: the frame's real time.
    std::istream* in = GetReproductionInStream();
    if (in == nullptr)
        return m_RealtimeStartOfFrame;
    double recorded = 0.0;
    if (ReadReproductionTag("RealTime", *in))
    {
        if (ReadReproductionRealtime(*in, recorded))
            return recorded;
        AbortReproduction("Error reading reproduce log");
        return m_RealtimeStartOfFrame;
    }
    // A missing tag is only reported, whereas an unreadable number after the tag ends playback.
    // Both fall back to the frame's start time.
    ErrorString("Grabbing realtime but there are no realtime calls recorded");
    return m_RealtimeStartOfFrame;
}

// The order of the six values must match ReadReproductionTime. They are written through a
// reference to the live holder and copied to the active time afterwards, so the two agree even if
// a write helper adjusts its argument.
void TimeManager::WriteReproductionTime(std::ostream& out)
{
    TimeHolder& t = m_DynamicTime;
    out << '\n' << "Time" << '\n';
    WriteReproductionDouble(out, t.m_CurFrameTime);
    out << ' ';
    WriteReproductionDouble(out, t.m_LastFrameTime);
    out << ' ';
    WriteReproductionFloat(out, t.m_DeltaTime);
    out << ' ';
    WriteReproductionFloat(out, t.m_SmoothDeltaTime);
    out << ' ';
    WriteReproductionFloat(out, t.m_InvDeltaTime);
    out << ' ';
    WriteReproductionDouble(out, m_RealtimeStartOfFrame);
    out << '\n';
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::ReadReproductionTime(std::istream& in)
{
    // Reads into a copy and commits only when every value was read, so a damaged record leaves the
    // current time untouched. The smoothing weight is not in the record and keeps its present
    // value.
    TimeHolder t = m_DynamicTime;
    double realtime = 0.0;
    if (!ReadReproductionTag("Time", in) || !ReadReproductionDouble(in, t.m_CurFrameTime) ||
        !ReadReproductionDouble(in, t.m_LastFrameTime) || !ReadReproductionFloat(in, t.m_DeltaTime) ||
        !ReadReproductionFloat(in, t.m_SmoothDeltaTime) || !ReadReproductionFloat(in, t.m_InvDeltaTime) ||
        !ReadReproductionDouble(in, realtime))
    {
        AbortReproduction("Error reading reproduce log");
        return;
    }
    m_DynamicTime = t;
    m_RealtimeStartOfFrame = realtime;
    m_ActiveTime = m_DynamicTime;
}

TimeManager* GetTimeManagerPtr()
{
    // The cast gives null when the slot is empty or holds an object of another class.
    return dynamic_cast<TimeManager*>(GetManagerFromContext(ManagerContext::kTimeManager));
}

TimeManager& GetTimeManager()
{
    TimeManager* manager = GetTimeManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

INSTANTIATE_TEMPLATE_TRANSFER(TimeManager)

void RegisterTimeManagerClass()
{
    SetClassRegistrationWithTransferSlots<TimeManager>();
}

namespace
{
// These adapters look the manager up on every call instead of keeping a pointer, so they follow a
// change of the slot. Without a manager they do nothing or return a neutral value.
void PlayerLoopSync(float rate)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->Sync(rate);
}
void PlayerLoopUpdate()
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->Update();
}
bool PlayerLoopStepFixedTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    // False without a manager, which tells the caller that no fixed step is due.
    return manager != nullptr && manager->StepFixedTime();
}
float PlayerLoopTimeScale()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? manager->GetTimeScale() : 1.0f;
}
float PlayerLoopDeltaTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? manager->GetDeltaTime() : 0.0f;
}
float PlayerLoopFixedDeltaTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? manager->GetFixedDeltaTime() : 0.0f;
}
double DelayedCallTime()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? manager->GetCurTime() : 0.0;
}
int DelayedCallFrameCount()
{
    TimeManager* manager = GetTimeManagerPtr();
    return manager != nullptr ? manager->GetFrameCount() : 0;
}
void WriteTimeRecord(std::ostream& out)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->WriteReproductionTime(out);
}
void ReadTimeRecord(std::istream& in)
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->ReadReproductionTime(in);
}
}

void LevelResetTime()
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->ResetTime();
}
void LevelDidLoad()
{
    if (TimeManager* manager = GetTimeManagerPtr())
        manager->DidLoadLevel();
}

// Connects the time manager to its users. The level and log tables are fetched, extended and
// stored back, which keeps the entries other subsystems have put there.
void InstallTimeManagerPlayerLoopServices()
{
    // Level loads restart the clock (the first scene) or note the load (single loads).
    LevelLoadingServices levels = GetLevelLoadingServices();
    levels.resetTime = &LevelResetTime;
    levels.didLoadLevel = &LevelDidLoad;
    levels.getCurrentTime = &DelayedCallTime;
    levels.getFrameCount = &DelayedCallFrameCount;
    SetLevelLoadingServices(levels);

    // The delayed calls run from the frame loop and read this clock.
    DelayedCallTimeServices clock;
    clock.getCurTime = &DelayedCallTime;
    clock.getFrameCount = &DelayedCallFrameCount;
    SetDelayedCallTimeServices(clock);

    ReproductionLogServices reproduction = GetReproductionLogServices();
    reproduction.writeTime = &WriteTimeRecord;
    reproduction.readTime = &ReadTimeRecord;
    SetReproductionLogServices(reproduction);

    // Unlike the level and log tables, this one is built from scratch, so all of its time
    // callbacks are set here.
    PlayerLoopTimeServices services;
    services.sync = &PlayerLoopSync;
    services.update = &PlayerLoopUpdate;
    services.stepFixedTime = &PlayerLoopStepFixedTime;
    services.getTimeScale = &PlayerLoopTimeScale;
    services.getDeltaTime = &PlayerLoopDeltaTime;
    services.getFixedDeltaTime = &PlayerLoopFixedDeltaTime;
    SetPlayerLoopServices(services);
}
