# Channel copies between stream layouts against memcpy; strip triangles against meshoptimizer.; vertex welding against an std::unordered_map weld.
vorna_benchmark(MeshBenchmarks FILES Benchmarks/Filters/Mesh/MeshBenchmarks.cpp Benchmarks/Filters/Mesh/MergeEqualVerticesBenchmarks.cpp LIBS meshes meshoptimizer)
