# Subsystem 23: the profiler (markers, frames, samples, GPU samples, trace hook).
vorna_test(ProfilerTests DIRS Tests/Profiler FILES Tests/Utilities/LogCapture.cpp LIBS profiler gfxtestsupport)
