#pragma once
// Time and processor queries of the platform layer.

// Seconds since the first call (monotonic clock).
double GetTimeSinceStartup();
// Processors this process may run on; 1 when the query fails.
int GetProcessorCount();
