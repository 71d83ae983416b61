# A Direct3D 9 frame through the device object with its fence against the layer's bare calls.
vorna_benchmark(Direct3D9Benchmarks FILES Benchmarks/GfxDevice/d3d/D3D9FrameBenchmark.cpp
                Tests/GfxDevice/d3d/D3D9TypicalAdapter.cpp
                LIBS gfxd3d d3d9 gfx benchmark::benchmark_main)
