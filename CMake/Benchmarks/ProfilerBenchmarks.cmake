# Profiler sample pairs (inactive and recording) against clock_gettime; the engine
# allocator with the memory profiler off and on against glibc malloc and mimalloc.
vorna_benchmark(ProfilerBenchmarks FILES Benchmarks/Profiler/ProfilerBenchmark.cpp LIBS profiler)
vorna_benchmark(MemoryProfilerBenchmarks FILES Benchmarks/Profiler/MemoryProfilerBenchmark.cpp LIBS profiler mimalloc)
