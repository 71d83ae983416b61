# Time manager: Sync jitter at 60 frames per second against a clock_nanosleep pacer.
vorna_benchmark(InputBenchmarks FILES Benchmarks/Input/TimeManagerBenchmarks.cpp LIBS input)
