# Movie textures: the YUV conversion against libswscale, Update over a movie against the bare
# libtheora decode loop. The movie is encoded by the test fixture writer at start-up.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MOVIEBENCH REQUIRED IMPORTED_TARGET libswscale theoraenc vorbisenc)
vorna_benchmark(MovieBenchmarks FILES Benchmarks/Graphics/MovieBenchmarks.cpp Tests/Graphics/Movie/MovieFixtures.cpp
                LIBS graphics PkgConfig::MOVIEBENCH)
