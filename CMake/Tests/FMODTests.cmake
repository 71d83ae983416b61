# The sound kit (Platform/FMOD) on its WAV writer: output read back with libsndfile, fixtures
# written by the tests (WAV, AIFF, and Ogg Vorbis from libvorbis's encoder).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FMODTESTSNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FMODTESTVORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
vorna_test(FMODTests DIRS Tests/Platform/FMOD FILES Tests/Audio/AudioTestFixtures.cpp
           LIBS fmod PkgConfig::FMODTESTSNDFILE PkgConfig::FMODTESTVORBISENC
           ENV SDL_AUDIODRIVER=dummy)
