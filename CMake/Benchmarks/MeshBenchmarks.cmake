# Unpacking packed bit vectors against memcpy of the unpacked bytes.
vorna_benchmark(MeshBenchmarks FILES Benchmarks/Filters/Mesh/PackedBitVectorBenchmarks.cpp LIBS meshes)
