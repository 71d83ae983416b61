# The download cache's start-up over a thousand cached downloads, against the same steps done
# through paths, over the same folders in one run.
vorna_benchmark(CachingManagerBenchmarks FILES Benchmarks/Misc/CachingManagerBenchmarks.cpp LIBS serialize)
