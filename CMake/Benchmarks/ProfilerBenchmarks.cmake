# Profiler sample pairs (inactive and recording) against clock_gettime; the frame-data
# hand-over and the frame record against memcpy of the samples; the engine
# allocator with the memory profiler off and on against glibc malloc and mimalloc.
vorna_benchmark(ProfilerBenchmarks FILES Benchmarks/Profiler/ProfilerBenchmark.cpp Benchmarks/Profiler/ProfilerFrameDataBenchmark.cpp
                LIBS profiler)
vorna_benchmark(MemoryProfilerBenchmarks FILES Benchmarks/Profiler/MemoryProfilerBenchmark.cpp LIBS profiler mimalloc)
