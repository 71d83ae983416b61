# Built-in parameter lookup against a hash map; PrepareValues against a memcpy of its bytes.
vorna_benchmark(GfxDeviceBenchmarks FILES Benchmarks/GfxDevice/BuiltinShaderParamsBenchmark.cpp
                Benchmarks/GfxDevice/GpuProgramParamListBenchmark.cpp LIBS gfx benchmark::benchmark_main)
