#include "PlatformDependent/Win/SystemServices.h"
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace
{
double MonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
}

double GetTimeSinceStartup()
{
    static const double start = MonotonicSeconds();
    return MonotonicSeconds() - start;
}

int GetProcessorCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}
