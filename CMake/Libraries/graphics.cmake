# graphics: subsystem 10 (the texture assets). Its formats and CPU images are compiled
# into gfx, and Transform in Runtime/Graphics is objects', so the files are listed. The texture
# atlas packer lies with the geometry helpers but works on Texture2D. The software cursor
# draws a texture for the frame loop (player) at the end of each rendered frame; the cursor
# manager turns textures into the stand-in's (win32) hardware cursors; webcam textures capture
# through the capture kit's stand-in (videoinput) once the user authorized them (scripting). The image
# codecs sit on libjpeg, libpng and the stb block encoder; movie textures on libogg, libtheora's
# decoder (opened when the first movie loads, so only its headers are used here) and libvorbis, with the time manager (input) for their clock and downloads (serialize).
# The frame loop's screenshots (Runtime/Misc) read the device and change texture settings, so
# they sit here too; cameras reach them through their own seam.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(THEORADEC REQUIRED IMPORTED_TARGET theoradec)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
vorna_library(graphics SUBSYSTEM 10
  FILES Runtime/Graphics/TextureSettings.h Runtime/Graphics/TextureSettings.cpp
        Runtime/Graphics/Texture.h Runtime/Graphics/Texture.cpp
        Runtime/Graphics/Texture2D.h Runtime/Graphics/Texture2D.cpp
        Runtime/Graphics/Texture3D.h Runtime/Graphics/Texture3D.cpp
        Runtime/Graphics/Cubemap.h Runtime/Graphics/Cubemap.cpp
        Runtime/Graphics/CubemapEdgeFixup.h Runtime/Graphics/CubemapEdgeFixup.cpp
        Runtime/Graphics/RegisterTextureClasses.h Runtime/Graphics/RegisterTextureClasses.cpp
        Runtime/Geometry/TextureAtlas.h Runtime/Geometry/TextureAtlas.cpp
        Runtime/Graphics/BuiltinTextures.h Runtime/Graphics/BuiltinTextures.cpp
        Runtime/Graphics/RenderTexture.h Runtime/Graphics/RenderTexture.cpp Runtime/Graphics/RenderTextureServices.h
        Runtime/Graphics/RenderBufferManager.h Runtime/Graphics/RenderBufferManager.cpp
        Runtime/Graphics/SoftwareCursor.h Runtime/Graphics/SoftwareCursor.cpp
        Runtime/Graphics/DXTCompression.h Runtime/Graphics/DXTCompression.cpp
        Runtime/Graphics/ImageCodecs.h Runtime/Graphics/ImageCodecs.cpp Runtime/Graphics/ImageDecodeDestination.h
        Runtime/Graphics/JPEGDecoder.cpp Runtime/Graphics/PNGCodec.cpp
        Runtime/Graphics/Texture2DPixelAccess.cpp
        Runtime/Graphics/LightmapSettings.h Runtime/Graphics/LightmapSettings.cpp
        Runtime/Graphics/LightProbeGroup.h Runtime/Graphics/LightProbeGroup.cpp
        Runtime/Graphics/MovieAudio.h Runtime/Graphics/MoviePlayback.h Runtime/Graphics/MoviePlayback.cpp
        Runtime/Graphics/TheoraLibrary.h Runtime/Graphics/TheoraLibrary.cpp
        Runtime/Graphics/BaseVideoTexture.h Runtime/Graphics/BaseVideoTexture.cpp
        Runtime/Graphics/MovieTexture.h Runtime/Graphics/MovieTexture.cpp
        Runtime/Misc/CaptureScreenshot.h Runtime/Misc/CaptureScreenshot.cpp
        PlatformDependent/Win/Cursor.h PlatformDependent/Win/Cursor.cpp
        PlatformDependent/Win/WebCamTexture.h PlatformDependent/Win/WebCamTexture.cpp
  DEPS gfx scripting input serialize player objects win32 videoinput core
  PUBLIC_LIBS PkgConfig::STB PNG::PNG JPEG::JPEG PkgConfig::OGG PkgConfig::VORBIS ${CMAKE_DL_LIBS})
target_include_directories(graphics SYSTEM PUBLIC ${THEORADEC_INCLUDE_DIRS})
