# Object model: instance-ID lookup, class test, produce + destroy.
vorna_benchmark(ObjectsBenchmarks FILES Benchmarks/BaseClasses/ObjectBenchmarks.cpp LIBS objects)
