# The line renderer's ribbon builder over 10,000 points against a memcpy of its 20,000 vertices.
vorna_benchmark(LineRendererBenchmarks FILES Benchmarks/Filters/LineBuilderBenchmark.cpp LIBS camera benchmark::benchmark_main)
