# Procedural textures: Update's integration of finished requests against bare device uploads,
# and a request's trip through the worker against a bare condition-variable hand-over.
vorna_benchmark(ProceduralBenchmarks FILES Benchmarks/Graphics/SubstanceSystemBenchmarks.cpp LIBS procedural shaders graphics)
