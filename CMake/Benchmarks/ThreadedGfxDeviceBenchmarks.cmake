# The threaded device's command ring (payloads to the graphics worker) against a lock-free
# single-producer single-consumer queue (boost, headers only) and memcpy; the main-thread time of
# a 5,000-draw frame on OpenGL (Mesa, surfaceless EGL) through the threaded client against direct.
find_package(Boost REQUIRED)
vorna_benchmark(ThreadedGfxDeviceBenchmarks FILES Benchmarks/GfxDevice/threaded/GfxCommandStreamBenchmark.cpp
                      Benchmarks/GfxDevice/threaded/ThreadedDrawFrameBenchmark.cpp
                LIBS gfx Boost::headers)
