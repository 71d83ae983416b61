# The threaded device's command ring (payloads to the graphics worker) against a lock-free
# single-producer single-consumer queue (boost, headers only) and memcpy.
find_package(Boost REQUIRED)
vorna_benchmark(ThreadedGfxDeviceBenchmarks FILES Benchmarks/GfxDevice/threaded/GfxCommandStreamBenchmark.cpp
                LIBS gfx Boost::headers)
