# Object lifecycle: cloning a 1000-object hierarchy against building it from code.
vorna_benchmark(LifecycleBenchmarks FILES Benchmarks/GameCode/CloneObjectBenchmarks.cpp LIBS serialize)
