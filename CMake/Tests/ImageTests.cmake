# Subsystem 10's formats and CPU images (compiled into gfx) and the conversion kit below
# them. DXT blocks come from the stb compressor and are checked against libsquish's decoder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Debian's libsquish.pc has an empty prefix, so the library is found directly.
find_library(VORNA_SQUISH_LIBRARY squish REQUIRED)
find_path(VORNA_SQUISH_INCLUDE squish.h REQUIRED)
vorna_test(ImageTests DIRS Tests/Graphics Tests/Platform/Prophecy
           EXCLUDE Tests/Graphics/TransformTests.cpp Tests/Graphics/TextureTestEnvironment.cpp
                   Tests/Graphics/TextureTests.cpp Tests/Graphics/Texture2DTests.cpp Tests/Graphics/Texture3DTests.cpp
                   Tests/Graphics/CubemapTests.cpp Tests/Graphics/TextureAtlasTests.cpp Tests/Graphics/TextureReaderFuzzTests.cpp Tests/Graphics/StoredTextureFuzzTests.cpp
                   Tests/Graphics/BuiltinTexturesTests.cpp Tests/Graphics/RenderTextureTests.cpp
                   Tests/Graphics/RenderBufferManagerTests.cpp Tests/Graphics/RenderTextureGLTests.cpp
                   Tests/Graphics/SoftwareCursorTests.cpp
                   Tests/Graphics/ImageCodecTests.cpp Tests/Graphics/ImageCodecFixtures.cpp Tests/Graphics/DXTCompressionTests.cpp
                   Tests/Graphics/Texture2DPixelAccessTests.cpp Tests/Graphics/Texture2DReadPixelsGLTests.cpp
                   Tests/Graphics/LightmapSettingsTests.cpp
                   Tests/Graphics/Fuzz/ImageDecoderFuzzTarget.cpp
           FILES Tests/Utilities/LogCapture.cpp
           LIBS gfx prophecy core PkgConfig::STB ${VORNA_SQUISH_LIBRARY})
target_include_directories(ImageTests PRIVATE ${VORNA_SQUISH_INCLUDE})
