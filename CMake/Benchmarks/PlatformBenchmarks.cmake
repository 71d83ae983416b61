# File reads against pread, UTF-8 to UTF-16 against iconv.
vorna_benchmark(PlatformFileBenchmarks FILES Benchmarks/PlatformDependent/Win/FileBenchmark.cpp LIBS core)
vorna_benchmark(PlatformUTF8Benchmarks FILES Benchmarks/Misc/UTF8Benchmark.cpp LIBS core)
