# The sound kit's mixer (100 stereo voices through the WAV writer) against OpenAL Soft's
# loopback device, and its Ogg Vorbis decoding against libvorbisfile's ov_read_float.
find_package(OpenAL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FMODBENCHVORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbisfile vorbis ogg)
vorna_benchmark(FMODMixBenchmarks FILES Benchmarks/Audio/FMODMixBenchmarks.cpp Tests/Audio/AudioTestFixtures.cpp
                LIBS fmod OpenAL::OpenAL PkgConfig::FMODBENCHVORBIS)
# 64 voices placed in 3D with a custom rolloff curve (the curves library's evaluation) against
# OpenAL Soft's loopback device with 64 placed sources.
vorna_benchmark(FMODRolloffBenchmarks FILES Benchmarks/Audio/FMODRolloffBenchmarks.cpp Tests/Audio/AudioTestFixtures.cpp
                LIBS fmod curves OpenAL::OpenAL PkgConfig::FMODBENCHVORBIS)
