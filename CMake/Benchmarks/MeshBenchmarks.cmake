# Channel copies between stream layouts against memcpy; strip triangles against meshoptimizer.
vorna_benchmark(MeshBenchmarks FILES Benchmarks/Filters/Mesh/MeshBenchmarks.cpp LIBS meshes meshoptimizer)
