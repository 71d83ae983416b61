# Intermediate renderers through their pool against glibc malloc and mimalloc; the camera's
# world-to-screen conversion against glm (libglm-dev). The scene's culling pass against a plain plane
# loop, and the renderer update list against a vector walk.
vorna_benchmark(CameraBenchmarks FILES Benchmarks/Camera/CameraBenchmarks.cpp Benchmarks/Camera/SceneCullingBenchmarks.cpp LIBS camera mimalloc)
