# Material state changes through the desktop OpenGL device's caches against the same changes
# sent straight to OpenGL (calls counted by the test interceptor), and texture uploads and
# read-back through the device against raw OpenGL calls, and 1,000 mesh draws through GLBufferVBO
# against a raw glDrawElements loop, and SetShaders of an unchanged GLSL program against raw
# glUseProgramObjectARB calls, on Mesa's surfaceless EGL.
vorna_benchmark(OpenGLBenchmarks FILES Benchmarks/GfxDevice/GLStateCacheBenchmark.cpp
                Benchmarks/GfxDevice/GLTextureUploadBenchmark.cpp Benchmarks/GfxDevice/GLDrawVBOBenchmark.cpp
                Benchmarks/GfxDevice/GLSetShadersBenchmark.cpp
                Benchmarks/GfxDevice/GLBenchmarkDevice.cpp
                LIBS gfx gfxtestsupport benchmark::benchmark_main)
