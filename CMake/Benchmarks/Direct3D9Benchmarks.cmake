# A Direct3D 9 frame through the device object with its fence against the layer's bare calls;
# dynamic chunks against memcpy, the render-state cache's calls, binding the current state; the
# shader-constant cache against whole-stage uploads, a fog variant lookup against mode 0; a
# 1080p screenshot against memcpy; the texture uploads' pixel blits against pixman and memcpy;
# the per-draw fixed-function set-up against a program draw writing the same registers.
# Direct3D 11: constant writes against memcpy, an unchanged upload-and-bind pass against a loop
# over the slots, a blend-state lookup against an unordered map; the container checksum against
# OpenSSL's MD5, a pixel fog patch against a copy, an input-layout lookup against a std::map;
# dynamic chunks and static uploads against memcpy, the per-draw set-up unchanged against an
# empty call and with a changed texture against the layer's call alone; the texture table against
# an unordered map, the RGBA32 conversion against pixman and memcpy, a staging upload and a
# 1080p screenshot against memcpy; a fixed-function pair's constants against SetByIndex alone,
# its cache lookup against a std::map of the record bytes, immediate vertices through the ring
# against memcpy.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::PIXMAN)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
endif()
vorna_benchmark(Direct3D9Benchmarks FILES Benchmarks/GfxDevice/d3d/D3D9BenchmarkDevice.cpp
                Benchmarks/GfxDevice/d3d/D3D9FrameBenchmark.cpp
                Benchmarks/GfxDevice/d3d/D3D9StateBenchmark.cpp
                Benchmarks/GfxDevice/d3d/D3D9ShaderConstantBenchmark.cpp
                Benchmarks/GfxDevice/d3d/D3D9ReadbackBenchmark.cpp
                Benchmarks/GfxDevice/d3d/D3D9TextureBlitBenchmark.cpp
                Benchmarks/GfxDevice/d3d11/D3D11StateBenchmark.cpp
                Benchmarks/GfxDevice/d3d11/D3D11BuffersBenchmark.cpp
                Benchmarks/GfxDevice/d3d11/D3D11ShaderBenchmark.cpp
                Benchmarks/GfxDevice/d3d11/D3D11FixedFunctionBenchmark.cpp
                Benchmarks/GfxDevice/d3d11/D3D11TexturesBenchmark.cpp
                Benchmarks/GfxDevice/d3d/D3D9FixedFunctionBenchmark.cpp
                Tests/GfxDevice/d3d/D3D9TypicalAdapter.cpp
                LIBS gfxd3d d3d9 gfx PkgConfig::PIXMAN OpenSSL::Crypto benchmark::benchmark_main)
