# Per-particle curve, random and gradient evaluation against the key curve, std::mt19937 and
# the gradient's own evaluation.
vorna_benchmark(ParticleSystemBenchmarks FILES Benchmarks/Graphics/ParticleSystem/ParticleCurveBenchmarks.cpp LIBS particles)
