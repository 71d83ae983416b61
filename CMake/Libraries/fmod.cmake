# fmod: the sound kit, our own (Platform/FMOD): the system object with its software mixer,
# voices, channel groups, DSPs, 3D levels of listener 0, decoders (WAV and AIFF readers of our
# own, Ogg Vorbis through libvorbisfile, raw PCM, user PCM callbacks) and the outputs: the
# sound device through SDL2 audio, no sound, and the non-real-time WAV writer. Recording
# through SDL2's capture devices. Subsystem 1.6 over core.
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
pkg_check_modules(FMODVORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
vorna_library(fmod SUBSYSTEM 1.6 DIRS Platform/FMOD DEPS core PUBLIC_LIBS SDL2::SDL2 PkgConfig::FMODVORBISFILE)
