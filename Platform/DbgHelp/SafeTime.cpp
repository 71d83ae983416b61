/*
 * Keeps the zone's offset in one static variable, set ahead of time by CaptureLocalTimeOffset, so
 * that making a report time later needs only the clock and the arithmetic in FormatReportTime. A
 * change of the offset, such as daylight saving, shows only after another capture.
 */
#include "Platform/DbgHelp/SafeTime.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include <ctime>

namespace
{
long s_LocalTimeOffset = 0;
}

void CaptureLocalTimeOffset()
{
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr)
        s_LocalTimeOffset = local.tm_gmtoff;
}

long GetCapturedLocalTimeOffset()
{
    return s_LocalTimeOffset;
}

int64_t GetSafeCurrentTime()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec);
}

size_t FormatReportTime(int64_t secondsSinceEpoch, long offsetSeconds, char* out, size_t size)
{
    const int64_t local = secondsSinceEpoch + offsetSeconds;
    int64_t days = local / 86400;
    int64_t seconds = local % 86400;
    // Division truncates toward zero, so times before 1970 need a floor: -3600 gives day 0 and
    // -3600 s, corrected to day -1 and 82800 s, 23:00 on 1969-12-31.
    if (seconds < 0)
    {
        seconds += 86400;
        --days;
    }
    // Civil date from a day count (days since 1970-01-01), in 400-year eras that start on March 1.
    const int64_t shifted = days + 719468;
    // Also a floor, so dayOfEra stays within 0 to 146096.
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 is March
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February end a year that began in March, so they count to the next one:
    // 1970-01-01 has era 4 and yearOfEra 369, which make 1969 before the 1 is added.
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return SafeFormat(out, size, "%d-%02d-%02d_%02d%02d%02d", year, month, day, int(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
}
