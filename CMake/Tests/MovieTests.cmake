# Movie playback and movie textures against the recording device, on Ogg files the tests encode
# themselves (libtheora's and libvorbis's encoders); libvorbisfile decodes the sound for comparison.
# The frames are also read back from the desktop OpenGL device on Mesa (surfaceless EGL).
find_package(PkgConfig REQUIRED)
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbisfile)
vorna_test(MovieTests DIRS Tests/Graphics/Movie
           FILES Tests/Graphics/Movie/Fuzz/MovieDataFuzzTarget.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
           LIBS graphics audio gfxtestsupport PkgConfig::THEORAENC PkgConfig::VORBISENC
           ENV LP_NUM_THREADS=1)
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of movie data (seeds: files the tests write):
#   build-fuzz/MovieDataFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(MovieDataFuzzer Tests/Graphics/Movie/Fuzz/MovieDataFuzzTarget.cpp)
  target_compile_definitions(MovieDataFuzzer PRIVATE VORNA_MOVIE_DATA_FUZZER=1)
  target_compile_options(MovieDataFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(MovieDataFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(MovieDataFuzzer PRIVATE graphics audio)
endif()
