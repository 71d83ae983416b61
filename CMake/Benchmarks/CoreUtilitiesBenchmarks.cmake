# Formatting and logging against the C runtime.
vorna_benchmark(CoreUtilitiesBenchmarks
  FILES Benchmarks/Utilities/FormatBenchmark.cpp Benchmarks/Utilities/LogAssertBenchmark.cpp
  LIBS core)
