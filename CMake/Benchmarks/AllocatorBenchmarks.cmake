# Engine allocator against glibc malloc and mimalloc (called directly, not as an override).
vorna_benchmark(AllocatorBenchmarks FILES Benchmarks/Allocator/AllocatorBenchmarks.cpp LIBS core mimalloc)
