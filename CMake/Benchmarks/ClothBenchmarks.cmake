# The kit cloth against Bullet's soft body, and eight cloth scenes on the job scheduler against a serial loop.
vorna_benchmark(ClothBenchmarks FILES Benchmarks/PhysX/KitClothBenchmarks.cpp LIBS physx core)
