# Threads, job scheduler and command stream buffer against std, TBB and memcpy.
find_package(TBB REQUIRED)
vorna_benchmark(CoreThreadsBenchmarks
  FILES Benchmarks/Threads/MutexBenchmark.cpp Benchmarks/Threads/JobSchedulerBenchmark.cpp
        Benchmarks/Threads/CommandStreamBufferBenchmark.cpp
  LIBS core TBB::tbb)
