# Intermediate renderers through their pool against glibc malloc and mimalloc; the camera's
# world-to-screen conversion against glm (libglm-dev). The scene's culling pass against a plain plane
# loop, the renderer update list against a vector walk, and the LOD selection of 10,000 groups
# against a plain squared-distance loop.
vorna_benchmark(CameraBenchmarks FILES Benchmarks/Camera/CameraBenchmarks.cpp Benchmarks/Camera/SceneCullingBenchmarks.cpp
                Benchmarks/Camera/LODGroupManagerBenchmarks.cpp LIBS camera mimalloc)
# Building render-queue entries against pushing precomputed ones; an empty camera render on the
# null device against a bare clear; the forward loop over 10,000 objects against straight draws, and
# the sort of 20,000 forward pass records against a radix sort of packed keys (the object model
# started as the camera tests start it).
vorna_benchmark(CameraRenderBenchmarks FILES Benchmarks/Camera/CameraRenderBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp LIBS camera GTest::gtest)
# The forward light choice of 10,000 objects against a brute-force partial_sort scorer; the light
# culling of 1,000 lights at once against the job form.
vorna_benchmark(LightManagerBenchmarks FILES Benchmarks/Camera/LightManagerBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp LIBS camera GTest::gtest)
# The halos of one chunk against a memcpy of their vertices; 100 flares of 8 elements against
# writing the same quads straight into the dynamic buffer (null device).
vorna_benchmark(HaloFlareBenchmarks FILES Benchmarks/Camera/HaloFlareBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/BaseClasses/SceneTestSupport.cpp
                LIBS camera GTest::gtest)
# Light-probe lookups along a coherent path (each search starting at the previous cell) against
# a start from cell 0 every time.
vorna_benchmark(LightProbeBenchmarks FILES Benchmarks/Camera/LightProbeBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp LIBS camera GTest::gtest)
