# Time manager: Sync jitter at 60 frames per second against a clock_nanosleep pacer.
vorna_benchmark(InputBenchmarks FILES Benchmarks/Input/TimeManagerBenchmarks.cpp LIBS input)
# Input manager: GetAxis by name over 15 and 200 axes against an std::unordered_map index.
vorna_benchmark(InputManagerBenchmarks FILES Benchmarks/Input/InputManagerBenchmarks.cpp LIBS input)
# The key-message path from SDL key events to SetKeyState against a bare SDL_PollEvent loop.
vorna_benchmark(InputMessageBenchmarks FILES Benchmarks/PlatformDependent/InputMessageBenchmarks.cpp LIBS input)
# The reproduction log: one recorded frame against fprintf of its tokens; playback of frames
# through the owners' readers against plain std::istream token extraction.
vorna_benchmark(ReproductionLogBenchmarks FILES Benchmarks/Misc/ReproductionLogBenchmarks.cpp LIBS input)
# Joysticks: one parsed HID report against SDL's reads of the same state; one backend update with
# 11 joysticks against SDL's joystick update and the reads of all 11 (SDL virtual joysticks).
vorna_benchmark(RawInputBenchmarks FILES Benchmarks/PlatformDependent/Win/RawInputBenchmarks.cpp LIBS input)
