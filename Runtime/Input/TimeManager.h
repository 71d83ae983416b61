#pragma once
// TimeManager: the game's clocks. The frame clock advances by the scaled real
// time of each frame (capped per frame), the fixed clock runs the fixed steps
// of physics and FixedUpdate, the active clock is what "now" means (the fixed
// clock inside a fixed step, else the frame clock). Also the frame-rate limiter
// and the real time since start-up. Global manager of context slot 7, class 5.
// Main thread only. Times in seconds.
#include <iosfwd>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Input/FrameSleep.h"

// The record of one clock.
struct TimeHolder
{
    double m_CurFrameTime = 0.0;
    double m_LastFrameTime = 0.0;
    float m_DeltaTime = 0.0f;          // current - last
    float m_SmoothDeltaTime = 0.0f;    // exponentially smoothed delta
    float m_SmoothingWeight = 0.0f;    // 0 to 1, grows toward 1 with every smoothing step
    float m_InvDeltaTime = 0.0f;       // 1 / delta, or 1 for tiny deltas
};

class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
public:
    // The real-time clock and the sleep the limiter uses; tests inject their own.
    typedef double ClockFunction();
    typedef void SleepFunction(double seconds);

    TimeManager(MemLabelId label, ObjectCreationMode mode);

    // The meta flag of each of the three serialized values.
    enum { kSerializedFieldMetaFlags = 2048 };
    // The serialized form: "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"
    // (floats, in this order; the base classes add no fields). The transfer function
    // provides Transfer(value, name, metaFlags).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the fixed timestep to [0.0001, 10]; the maximum timestep is at least the fixed timestep.
    void CheckConsistency() override;
    // Advances the frame clock; once per frame after Sync.
    virtual void Update();

    // Frame clock back to 0, first-frame flags set, frame counts and capture rate cleared.
    void ResetTime();
    // True while another fixed step is due; the caller runs one step per true.
    bool StepFixedTime();
    // The frame-rate limiter: waits until 1/rate - 0.0001 s passed since the last mark.
    // A rate of 0 or less only records the time.
    void Sync(float targetFrameRate);
    // The next Update advances by 0.02 x time scale (the argument is not used).
    void SetPause(bool paused);
    // The next Update does not advance; the level time restarts at 0.
    void DidLoadLevel();

    // Accepted below 100 (0 and negative values too); 100 and above or NaN log an error and keep the old scale.
    void SetTimeScale(float scale);
    // Clamped to [0.0001, 10]; raises the maximum timestep when that is smaller.
    void SetFixedDeltaTime(float fixedDeltaTime);
    // Never below the fixed timestep.
    void SetMaximumDeltaTime(float maximumDeltaTime);
    // When above 0, every frame advances by exactly 1/rate x time scale.
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }

    // The real time since the last ResetTime. While a reproduction log records, every call
    // writes a "RealTime" entry; while one plays back, every call reads one (a missing entry
    // logs an error and answers the frame's real time, as do logs of versions 1 and 2).
    double GetRealtime();
    // The reproduction log's "Time" record of the frame clock. Writing replaces each live
    // value by its quantised form; reading a frame without the record ends playback.
    void WriteReproductionTime(std::ostream& out);
    void ReadReproductionTime(std::istream& in);

    // Values the scripts read.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_LevelLoadOffset + m_ActiveTime.m_CurFrameTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }

    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    double GetZeroTime() const { return m_ZeroTime; }
    // This frame's real-clock reading, taken once at the frame's start (no new reading, so no
    // entry in a reproduction log being recorded).
    double GetRealtimeStartOfFrame() const { return m_RealtimeStartOfFrame; }
    double GetLastSyncTime() const { return m_LastSyncTime; }

    // Replaces the real clock (GetTimeSinceStartup) and the limiter's own sleep; null restores them.
    void SetClock(ClockFunction* clock, SleepFunction* sleep);

private:
    void SetTime(double time);
    static void UpdateSmoothing(TimeHolder& holder);
    double Now() const { return m_Clock(); }

    TimeHolder m_FixedTime;    // its delta is the fixed timestep
    TimeHolder m_DynamicTime;  // the frame clock
    TimeHolder m_ActiveTime;
    bool m_FirstFrame;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CaptureFramerate;
    double m_ZeroTime;          // real time at which the frame clock would read 0
    double m_StartTime;         // real time of the last ResetTime
    double m_LevelLoadOffset;   // minus the frame time at the last level load
    double m_RealtimeStartOfFrame;  // this frame's real-clock reading against the zero time
    bool m_InsideFixedStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LastSyncTime;      // the limiter's last mark
    double m_LastSyncReading;   // the clock as the limiter last read it (NaN before the first read)
    ClockFunction* m_Clock;
    SleepFunction* m_Sleep;     // null: m_FrameSleep
    FrameSleep m_FrameSleep;
};

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_TimeScale, "m_TimeScale", int(kSerializedFieldMetaFlags));
}

// The manager of context slot 7; GetTimeManagerPtr is null while none (or a placeholder) is loaded.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();

// Replaces the placeholder of class 5 with this class; before RegisterAllClasses.
void RegisterTimeManagerClass();
// Installs the time manager's player-loop and level-loading services (start-up, main thread).
// Also installs the clock of the delayed calls.
void InstallTimeManagerPlayerLoopServices();
