# Channel copies between stream layouts against memcpy; strip triangles against meshoptimizer; vertex welding
# against an std::unordered_map weld and meshoptimizer's remap; unpacking packed bit vectors against memcpy;
# the strip builder against meshoptimizer's stripify and the rank radix sort against std::stable_sort.
# The cooking stream against std::vector and the cooking path against a plain Bullet triangle-mesh shape;
# combining 1,000 quads against memcpy of their vertex bytes.
vorna_benchmark(MeshBenchmarks FILES Benchmarks/Filters/Mesh/MeshBenchmarks.cpp Benchmarks/Filters/Mesh/MergeEqualVerticesBenchmarks.cpp
                Benchmarks/Filters/Mesh/PackedBitVectorBenchmarks.cpp Benchmarks/Filters/Mesh/StripBuilderBenchmarks.cpp
                Benchmarks/Filters/Mesh/CookingBenchmarks.cpp Benchmarks/Filters/Mesh/MeshCombinerBenchmarks.cpp LIBS meshes meshoptimizer)
