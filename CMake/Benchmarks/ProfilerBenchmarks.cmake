# Profiler sample pairs (inactive and recording) against clock_gettime.
vorna_benchmark(ProfilerBenchmarks FILES Benchmarks/Profiler/ProfilerBenchmark.cpp LIBS profiler)
