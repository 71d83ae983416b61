# File reads against pread, UTF-8 to UTF-16 against iconv, registry reads against read().
vorna_benchmark(PlatformFileBenchmarks FILES Benchmarks/PlatformDependent/Win/FileBenchmark.cpp LIBS core)
vorna_benchmark(PlatformUTF8Benchmarks FILES Benchmarks/Misc/UTF8Benchmark.cpp LIBS core)
# A registry read from a 60,000-value store (cached, and re-read after a change) against read().
vorna_benchmark(PlatformRegistryBenchmarks FILES Benchmarks/Platform/Win32/RegistryBenchmark.cpp LIBS win32 core)
# The first device identifier on a fixture root against reading the files and hashing with OpenSSL.
vorna_benchmark(PlatformDeviceIdentifierBenchmarks FILES Benchmarks/PlatformDependent/Win/DeviceIdentifierBenchmark.cpp
                LIBS platform OpenSSL::Crypto)
# A game-pad state read through the loader against the SDL calls it makes.
vorna_benchmark(PlatformXInputBenchmarks FILES Benchmarks/PlatformDependent/Win/XInputBenchmark.cpp LIBS platform)
