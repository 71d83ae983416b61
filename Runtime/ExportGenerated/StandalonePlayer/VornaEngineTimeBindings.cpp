// The bodies of VornaEngine.Time's internal calls: the time manager's values as they
// are now (inside a fixed step the active clock is the fixed clock).
#include "VornaEngineTimeBindings.gen.h"

float Time_get_time() { return float(GetTimeManager().GetCurTime()); }
float Time_get_timeSinceLevelLoad() { return float(GetTimeManager().GetTimeSinceLevelLoad()); }
float Time_get_deltaTime() { return GetTimeManager().GetDeltaTime(); }
float Time_get_fixedTime() { return float(GetTimeManager().GetFixedTime()); }
float Time_get_fixedDeltaTime() { return GetTimeManager().GetFixedDeltaTime(); }
void Time_set_fixedDeltaTime(float value) { GetTimeManager().SetFixedDeltaTime(value); }
float Time_get_maximumDeltaTime() { return GetTimeManager().GetMaximumDeltaTime(); }
void Time_set_maximumDeltaTime(float value) { GetTimeManager().SetMaximumDeltaTime(value); }
float Time_get_smoothDeltaTime() { return GetTimeManager().GetSmoothDeltaTime(); }
float Time_get_timeScale() { return GetTimeManager().GetTimeScale(); }
void Time_set_timeScale(float value) { GetTimeManager().SetTimeScale(value); }
int32_t Time_get_frameCount() { return GetTimeManager().GetFrameCount(); }
int32_t Time_get_renderedFrameCount() { return GetTimeManager().GetRenderFrameCount(); }
float Time_get_realtimeSinceStartup() { return float(GetTimeManager().GetRealtime()); }
int32_t Time_get_captureFramerate() { return GetTimeManager().GetCaptureFramerate(); }
void Time_set_captureFramerate(int32_t value) { GetTimeManager().SetCaptureFramerate(value); }
