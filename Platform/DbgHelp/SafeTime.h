#pragma once
// Local time for crash reports without the C library's time-zone machinery (which takes locks):
// the zone's offset is captured once beforehand, and the calendar is computed by hand. Signal-safe.
#include <cstddef>
#include <cstdint>

// Captures the local zone's current offset from UTC (not signal-safe; call at start-up).
void CaptureLocalTimeOffset();
// The captured offset in seconds east of UTC (0 before CaptureLocalTimeOffset).
long GetCapturedLocalTimeOffset();
// The current time, seconds since the epoch (UTC).
int64_t GetSafeCurrentTime();
// secondsSinceEpoch (UTC) shifted by offsetSeconds, as "%d-%02d-%02d_%02d%02d%02d" (year, month,
// day, hour, minute, second). Returns the length written.
size_t FormatReportTime(int64_t secondsSinceEpoch, long offsetSeconds, char* out, size_t size);
