# Built-in parameter lookup against a hash map; PrepareValues against a memcpy of its bytes; the
# fill-rate table's search against a hash map.
vorna_benchmark(GfxDeviceBenchmarks FILES Benchmarks/GfxDevice/BuiltinShaderParamsBenchmark.cpp
                Benchmarks/GfxDevice/GpuProgramParamListBenchmark.cpp
                Benchmarks/GfxDevice/GraphicsPixelFillrateBenchmark.cpp LIBS gfx benchmark::benchmark_main)
