# Movie playback and movie textures against the recording device, on Ogg files the tests encode
# themselves (libtheora's and libvorbis's encoders); libvorbisfile decodes the sound for comparison.
# The frames are also read back from the desktop OpenGL device on Mesa (surfaceless EGL).
find_package(PkgConfig REQUIRED)
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbisfile)
vorna_test(MovieTests DIRS Tests/Graphics/Movie
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
           LIBS graphics audio gfxtestsupport PkgConfig::THEORAENC PkgConfig::VORBISENC
           ENV LP_NUM_THREADS=1)
