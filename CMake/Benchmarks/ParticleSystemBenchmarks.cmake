# Per-particle curve, random and gradient evaluation against the key curve, std::mt19937 and
# the gradient's own evaluation; one frame of 100 system updates on the job workers against one
# thread and against TBB's parallel_for; billboard writing against memcpy and the depth sort against
# std::sort; a frame of a legacy emitter of 16,250 particles against a particle system of as many,
# the same legacy frame bouncing its particles off a Bullet floor, and the legacy renderer's gnome
# sort against std::stable_sort.
find_package(TBB REQUIRED)
vorna_benchmark(ParticleSystemBenchmarks FILES Benchmarks/Graphics/ParticleSystem/ParticleCurveBenchmarks.cpp
                Benchmarks/Graphics/ParticleSystem/ParticleUpdateBenchmarks.cpp
                Benchmarks/Graphics/ParticleSystem/ParticleGeometryBenchmarks.cpp
                Benchmarks/Filters/Particles/LegacyParticleBenchmarks.cpp
                Benchmarks/Filters/Particles/LegacyParticleCollisionBenchmarks.cpp
                Benchmarks/Dynamics/PhysicsBenchmarkEngine.cpp LIBS particles TBB::tbb)
