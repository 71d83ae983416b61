# The physics components against plain Bullet: static colliders created and destroyed, and the
# fixed step with pose write-back of awake bodies, the particle collision query against a rayTest loop;
# the heightmap's SetHeights against a plain
# conversion loop.
vorna_benchmark(DynamicsBenchmarks FILES Benchmarks/Dynamics/PhysicsBenchmarks.cpp Benchmarks/Dynamics/PhysicsBenchmarkEngine.cpp
  Benchmarks/Graphics/Heightmap/HeightmapBenchmarks.cpp LIBS physics)
