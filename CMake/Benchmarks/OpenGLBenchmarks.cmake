# Material state changes through the desktop OpenGL device's caches against the same changes
# sent straight to OpenGL, on Mesa's surfaceless EGL (calls counted by the test interceptor).
vorna_benchmark(OpenGLBenchmarks FILES Benchmarks/GfxDevice/GLStateCacheBenchmark.cpp
                LIBS gfx gfxtestsupport benchmark::benchmark_main)
