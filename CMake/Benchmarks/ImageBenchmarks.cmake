# Images: DXT decoding against libsquish, copy and converting blits against memcpy and a
# plain loop, mip chains against stb_image_resize.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_library(VORNA_SQUISH_LIBRARY squish REQUIRED)
find_path(VORNA_SQUISH_INCLUDE squish.h REQUIRED)
vorna_benchmark(ImageBenchmarks FILES Benchmarks/Graphics/ImageBenchmarks.cpp Tests/Graphics/ImageTestSupport.cpp
                LIBS gfx PkgConfig::STB ${VORNA_SQUISH_LIBRARY} benchmark::benchmark_main)
target_include_directories(ImageBenchmarks PRIVATE ${VORNA_SQUISH_INCLUDE})
