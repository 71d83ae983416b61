# Built-in parameter lookup against a hash map; PrepareValues against a memcpy of its bytes;
# the batching vertex transform against memcpy; the upload conversion against pixman; the
# fill-rate table's search against a hash map.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
vorna_benchmark(GfxDeviceBenchmarks FILES Benchmarks/GfxDevice/BuiltinShaderParamsBenchmark.cpp
                Benchmarks/GfxDevice/GpuProgramParamListBenchmark.cpp
                Benchmarks/GfxDevice/TransformBatchVerticesBenchmark.cpp
                Benchmarks/GfxDevice/ConvertTextureLevelBenchmark.cpp
                Benchmarks/GfxDevice/GraphicsPixelFillrateBenchmark.cpp
                LIBS gfx PkgConfig::PIXMAN benchmark::benchmark_main)
