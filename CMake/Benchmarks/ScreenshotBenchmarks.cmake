# Screenshots and the development console: the super-size interleave against memcpy, AddEntry
# from four threads against a mutex-guarded deque. (The PNG write against libpng at the same
# level is ImageCodecBenchmarks' pair.)
vorna_benchmark(ScreenshotBenchmarks FILES Benchmarks/Misc/ScreenshotBenchmarks.cpp LIBS graphics benchmark::benchmark_main)
vorna_benchmark(DeveloperConsoleBenchmarks FILES Benchmarks/Misc/DeveloperConsoleBenchmarks.cpp LIBS scripting benchmark::benchmark_main)
# The windowed reproduction tests' comparison of two 640 x 480 PNG screenshots (both decoded
# with libpng) against memcmp of the decoded rows.
vorna_benchmark(ReproductionImageBenchmarks FILES Benchmarks/Misc/ReproductionImageBenchmarks.cpp
                Tests/GfxDevice/OpenGLWindow/PngPicture.cpp LIBS core PNG::PNG benchmark::benchmark_main)
