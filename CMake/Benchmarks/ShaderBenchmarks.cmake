# Interning known property names and vector lookups through sheet, global sheet and built-ins,
# each against std::unordered_map.
vorna_benchmark(ShaderBenchmarks FILES Benchmarks/Shaders/PropertyLookupBenchmark.cpp
                LIBS gfx benchmark::benchmark_main)
# Program-variant selection among 64 variants, cached and uncached, against std::unordered_map.
vorna_benchmark(ProgramVariantsBenchmarks FILES Benchmarks/Shaders/ProgramVariantsBenchmark.cpp
                LIBS shaders benchmark::benchmark_main)
# Material::SetPass on the null device and replayed from its pass cache on a recording device,
# against applying the same pass directly on each.
vorna_benchmark(MaterialBenchmarks FILES Benchmarks/Shaders/MaterialSetPassBenchmark.cpp
                LIBS shaders graphics)
