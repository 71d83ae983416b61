# The physics kit layer against plain Bullet: stepping boxes, rays, layer filtering.
vorna_benchmark(PhysXBenchmarks FILES Benchmarks/PhysX/KitBenchmarks.cpp LIBS physx)
