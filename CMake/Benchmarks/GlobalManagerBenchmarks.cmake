# Global managers loaded from an in-memory mainData against a bare read of the same objects.
vorna_benchmark(GlobalManagerBenchmarks FILES Benchmarks/Misc/GlobalManagerBenchmarks.cpp LIBS player)
