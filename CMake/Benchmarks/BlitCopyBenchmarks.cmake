# On llvmpipe: a full-screen BlitCopy of 1920 x 1080 through the built-in copy material against a raw
# glBlitFramebuffer of the same size.
vorna_benchmark(BlitCopyBenchmarks FILES Benchmarks/Camera/BlitCopyBenchmarks.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
                Tools/DataFolderBuilder/InternalShaderFiller.cpp ${VORNA_DIFFUSE_SHADER_SOURCES} LIBS camera)
