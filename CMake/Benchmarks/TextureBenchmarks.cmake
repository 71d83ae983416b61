# Texture assets: the scaled and padded upload images against stb_image_resize and memcpy.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
vorna_benchmark(TextureBenchmarks FILES Benchmarks/Graphics/TextureUploadBenchmarks.cpp LIBS graphics PkgConfig::STB)
# The temporary render-texture pool against creating and destroying render textures.
vorna_benchmark(RenderTextureBenchmarks FILES Benchmarks/Graphics/RenderTextureBenchmarks.cpp LIBS graphics)
# The post-load release of 100 render textures on Mesa against deleting their OpenGL objects directly.
vorna_benchmark(RenderTextureReleaseGLBenchmarks FILES Benchmarks/Graphics/RenderTextureReleaseGLBenchmarks.cpp
                Benchmarks/GfxDevice/GLBenchmarkDevice.cpp LIBS graphics gfx)
# Image codecs: PNG encoding against libpng, JPEG decoding against TurboJPEG, DXT compression
# against the bare block encoder.
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
vorna_benchmark(ImageCodecBenchmarks FILES Benchmarks/Graphics/ImageCodecBenchmarks.cpp Tests/Graphics/ImageCodecFixtures.cpp
                LIBS graphics PkgConfig::TURBOJPEG)
