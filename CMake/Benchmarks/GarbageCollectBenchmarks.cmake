# Unloading unused assets: one pass over 100,000 live objects against one
# enumeration of the same instance-ID map.
vorna_benchmark(GarbageCollectBenchmarks FILES Benchmarks/Misc/GarbageCollectSharedAssetsBenchmarks.cpp LIBS serialize)
