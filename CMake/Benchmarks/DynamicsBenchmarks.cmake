# The physics components against plain Bullet: static colliders created and destroyed, and the
# fixed step with pose write-back of awake bodies.
vorna_benchmark(DynamicsBenchmarks FILES Benchmarks/Dynamics/PhysicsBenchmarks.cpp LIBS physics)
