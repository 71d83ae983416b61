# A 2,000-object level through the background loader against its synchronous load.
vorna_benchmark(LevelLoadingBenchmarks FILES Benchmarks/Misc/LevelLoadingBenchmarks.cpp LIBS datafolderbuilder player serialize)
