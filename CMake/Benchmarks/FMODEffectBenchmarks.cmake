# The sound kit's six built-in effects against sox (a command-line peer; the case is skipped
# without it) on the same stereo signal.
vorna_benchmark(FMODEffectBenchmarks FILES Benchmarks/Audio/FMODEffectBenchmarks.cpp LIBS fmod)
