# The OpenGL ES 1.1 device on Mesa's surfaceless EGL: material state changes through its caches
# against the same changes sent straight to the driver, and immediate-mode quads against one
# client-array draw of the same triangles.
vorna_benchmark(OpenGLES11Benchmarks FILES Benchmarks/GfxDevice/GLES11Benchmark.cpp
                Tests/GfxDevice/gles11/GLES11TestContext.cpp
                LIBS gfx gfxtestsupport ${CMAKE_DL_LIBS} benchmark::benchmark_main)
