# Built-in parameter lookup against a hash map; PrepareValues against a memcpy of its bytes;
# the batching vertex transform against memcpy; the upload conversion against pixman; the
# fill-rate table's search against a hash map; the skinning kernels against Eigen and a memcpy;
# the frame's used-texture sum against a hash map of the same sizes.
find_package(PkgConfig REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
vorna_benchmark(GfxDeviceBenchmarks FILES Benchmarks/GfxDevice/BuiltinShaderParamsBenchmark.cpp
                Benchmarks/GfxDevice/GpuProgramParamListBenchmark.cpp
                Benchmarks/GfxDevice/TransformBatchVerticesBenchmark.cpp
                Benchmarks/GfxDevice/ConvertTextureLevelBenchmark.cpp
                Benchmarks/GfxDevice/GraphicsPixelFillrateBenchmark.cpp
                Benchmarks/GfxDevice/SkinningBenchmark.cpp
                Benchmarks/GfxDevice/GfxFrameStatisticsBenchmark.cpp
                LIBS gfx PkgConfig::PIXMAN Eigen3::Eigen benchmark::benchmark_main)
