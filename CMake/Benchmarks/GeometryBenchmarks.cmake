# The particle collision plane cache against std::unordered_map.
vorna_benchmark(GeometryBenchmarks FILES Benchmarks/Geometry/CollisionPlaneCacheBenchmarks.cpp LIBS core)
