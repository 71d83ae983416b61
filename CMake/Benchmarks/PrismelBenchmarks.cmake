# Prismel: parse and runtime build of a generated 100 KB shader on the null device, against the
# flex scanner alone over the same text.
vorna_benchmark(PrismelBenchmarks FILES Benchmarks/Prismel/PrismelBenchmarks.cpp
                LIBS shaders graphics benchmark::benchmark_main)
