# Screenshots and the development console: the super-size interleave against memcpy, AddEntry
# from four threads against a mutex-guarded deque. (The PNG write against libpng at the same
# level is ImageCodecBenchmarks' pair.)
vorna_benchmark(ScreenshotBenchmarks FILES Benchmarks/Misc/ScreenshotBenchmarks.cpp LIBS graphics benchmark::benchmark_main)
vorna_benchmark(DeveloperConsoleBenchmarks FILES Benchmarks/Misc/DeveloperConsoleBenchmarks.cpp LIBS scripting benchmark::benchmark_main)
