# Procedural textures: Update's integration of finished requests against bare device uploads,
# and a request's trip through the worker against a bare condition-variable hand-over.
vorna_benchmark(ProceduralBenchmarks FILES Benchmarks/Graphics/SubstanceSystemBenchmarks.cpp LIBS procedural shaders graphics)
# The output cache's read of four 512 x 512 outputs against regenerating them with the stand-in
# and against File::Read of the same bytes; PackSubstances of 20 materials against a bare link.
vorna_benchmark(ProceduralCacheBenchmarks FILES Benchmarks/Graphics/ProceduralCacheBenchmarks.cpp LIBS procedural shaders graphics)
