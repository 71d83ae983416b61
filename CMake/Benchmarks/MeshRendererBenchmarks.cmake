# On llvmpipe: 1,000 small meshes drawn by the mesh renderer as one dynamic batch against drawn singly.
vorna_benchmark(MeshRendererBenchmarks FILES Benchmarks/Filters/MeshRendererBenchmarks.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
                LIBS camera)
