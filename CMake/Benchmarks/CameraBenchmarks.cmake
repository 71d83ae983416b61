# Intermediate renderers through their pool against glibc malloc and mimalloc; the camera's
# world-to-screen conversion against glm (libglm-dev).
vorna_benchmark(CameraBenchmarks FILES Benchmarks/Camera/CameraBenchmarks.cpp LIBS camera mimalloc)
