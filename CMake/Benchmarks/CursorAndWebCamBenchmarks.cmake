# Hardware cursors from textures against SDL's own colour cursor, and the webcam texture's
# per-frame copy and upload against memcpy of the frame.
vorna_benchmark(CursorAndWebCamBenchmarks FILES Benchmarks/PlatformDependent/Win/CursorAndWebCamBenchmarks.cpp LIBS graphics)
