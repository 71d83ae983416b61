# Subsystem 18: the audio manager and audio clips over the sound kit, on its no-sound output and
# on the WAV writer of a reproduction run (read back with libsndfile); fixtures are written by
# the tests (WAV and Ogg Vorbis from libvorbis's encoder, movies from the movie tests' Theora and
# Vorbis encoding, serialized files from the data-folder writer); downloads come from a server the
# test runs on 127.0.0.1. The scripts' audio settings are called as the bindings define them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(AUDIOTESTSNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(AUDIOTESTVORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(AUDIOTESTTHEORAENC REQUIRED IMPORTED_TARGET theoraenc)
vorna_test(AudioTests DIRS Tests/Audio
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp Tests/Misc/ReproductionLogTestSupport.cpp
                 Tests/Graphics/Movie/MovieFixtures.cpp
           LIBS audio scripting input datafolderbuilder PkgConfig::AUDIOTESTSNDFILE PkgConfig::AUDIOTESTVORBISENC PkgConfig::AUDIOTESTTHEORAENC
           ENV SDL_AUDIODRIVER=dummy)
target_include_directories(AudioTests PRIVATE ${VORNA_GENERATED_DIR})
