# The OpenGL ES 2.0 device on Mesa's surfaceless EGL (strict ES 2.0): the per-draw set-up of a
# known fixed-function key against the same program and uniforms sent straight to the driver,
# and the generated-program cache's ordered map against a hash map keyed by the key's bytes.
vorna_benchmark(OpenGLES20Benchmarks FILES Benchmarks/GfxDevice/GLES20Benchmark.cpp
                Tests/GfxDevice/gles20/GLES20TestContext.cpp
                LIBS gfx gfxtestsupport ${CMAKE_DL_LIBS} benchmark::benchmark_main)
