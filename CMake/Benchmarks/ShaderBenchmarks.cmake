# Interning known property names and vector lookups through sheet, global sheet and built-ins,
# each against std::unordered_map.
vorna_benchmark(ShaderBenchmarks FILES Benchmarks/Shaders/PropertyLookupBenchmark.cpp
                LIBS gfx benchmark::benchmark_main)
