# Subsystem 10: the texture assets against the recording device, with files from the data-folder writer.
vorna_test(TextureTests FILES Tests/Graphics/TextureTestEnvironment.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Graphics/TextureTests.cpp
           Tests/Graphics/Texture2DTests.cpp Tests/Graphics/Texture3DTests.cpp
           Tests/Graphics/CubemapTests.cpp Tests/Graphics/TextureAtlasTests.cpp Tests/Graphics/TextureReaderFuzzTests.cpp Tests/Graphics/StoredTextureFuzzTests.cpp
           Tests/Graphics/BuiltinTexturesTests.cpp Tests/Graphics/RenderTextureTests.cpp
           Tests/Graphics/RenderBufferManagerTests.cpp Tests/Graphics/SoftwareCursorTests.cpp Tests/Graphics/ImageCodecTests.cpp Tests/Graphics/ImageCodecFixtures.cpp
           Tests/PlatformDependent/Win/CursorTests.cpp Tests/PlatformDependent/Win/WebCamTextureTests.cpp Tests/Graphics/DXTCompressionTests.cpp Tests/Graphics/Texture2DPixelAccessTests.cpp Tests/Graphics/LightmapSettingsTests.cpp Tests/Graphics/Fuzz/ImageDecoderFuzzTarget.cpp
           Tests/Utilities/LogCapture.cpp Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS graphics datafolderbuilder gfxtestsupport)
# Render textures on the desktop OpenGL device (Mesa's surfaceless EGL platform, no display needed).
vorna_test(RenderTextureGLTests FILES Tests/Graphics/RenderTextureGLTests.cpp Tests/Graphics/Texture2DReadPixelsGLTests.cpp Tests/Utilities/LogCapture.cpp Tests/Graphics/TextureTestEnvironment.cpp
           Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
           LIBS graphics gfxtestsupport
           ENV LP_NUM_THREADS=1)
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of the image decoders:
#   build-fuzz/ImageDecoderFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(ImageDecoderFuzzer Tests/Graphics/Fuzz/ImageDecoderFuzzTarget.cpp)
  target_compile_definitions(ImageDecoderFuzzer PRIVATE VORNA_IMAGE_DECODER_FUZZER=1)
  target_compile_options(ImageDecoderFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(ImageDecoderFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(ImageDecoderFuzzer PRIVATE graphics)
endif()
